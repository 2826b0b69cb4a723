/*
 * Makes property calls through the audio library on the headset's chosen playback and capture
 * endpoints. Each call goes through Call, which fills the channel buffer from a Channel, picks the
 * endpoint and passes both buffers to PropertyControl. Read turns the value buffer back into
 * bounded wide text, and the write methods put an int32 or float at the buffer's start. Nothing
 * reaches a property until Start succeeds; Start finds the devices, chooses the endpoints, reads
 * their feature text and then has Seed write 0 to each listed property that cannot be read.
 */
#include "panels/audio/audio_link.h"

#include <cstring>
#include <vector>

#include "panels/audio/audio_values.h"
#include "platform/trace/trace.h"

namespace halvorn::headset_audio {

// Each call declares fresh zeroed buffers. The 8-byte alignment keeps the numbers written at the
// start aligned.
struct AudioLink::Buffers {
    alignas(8) std::array<char, audio::kAudioConfValueBytes> value{};
    alignas(8) std::array<char, audio::kAudioConfValueBytes> channel{};
};

namespace {

// Writes the channel argument at the start of a zeroed buffer. kAll is the single int32 -1, and
// kSurround is three int32 values (12 bytes). kFirst leaves the buffer zero, so it passes a 0,
// while Call drops the kNone buffer entirely.
void PutChannel(std::array<char, audio::kAudioConfValueBytes>& buffer, Channel channel) {
    const std::array<int32_t, 3> surround{4, -1, 0};
    switch (channel) {
        case Channel::kAll: {
            const int32_t all = -1;
            std::memcpy(buffer.data(), &all, sizeof all);
            break;
        }
        case Channel::kSurround:
            std::memcpy(buffer.data(), surround.data(), sizeof surround);
            break;
        case Channel::kFirst:
        case Channel::kNone:
            break;
    }
}

}  // namespace

int32_t AudioLink::Call(Endpoint endpoint, const wchar_t* name, Buffers& buffers, Channel channel,
                        int32_t operation) {
    // Before a successful Start this returns -1 without calling the library, so every Read gives
    // none and every write gives false.
    if (library_ == nullptr || !ready_) return -1;
    PutChannel(buffers.channel, channel);
    void* value = buffers.value.data();
    void* channelBuffer = buffers.channel.data();
    const AudioConfDevice& device = endpoint == Endpoint::kOutput ? output_ : input_;
    // The library gets the address of each buffer pointer, not the buffer itself; with kNone the
    // channel argument is null.
    return library_->PropertyControl(
        device, name, &value, channel == Channel::kNone ? nullptr : &channelBuffer, operation);
}

std::optional<std::wstring> AudioLink::Read(Endpoint endpoint, const wchar_t* name,
                                            Channel channel) {
    Buffers buffers;
    // Any nonzero status counts as no value, including the -1 that Call returns itself.
    if (Call(endpoint, name, buffers, channel, audio::kOperationRead) != 0) return std::nullopt;
    // The text ends at its terminator or at the buffer's end, whichever
    // comes first.
    std::array<wchar_t, audio::kAudioConfValueBytes / sizeof(wchar_t)> text{};
    // Copying the bytes into wchar_t storage reinterprets them: 1024 bytes hold 512 characters
    // with a 2-byte wchar_t. Without a terminator, wcsnlen stops at the array's end.
    std::memcpy(text.data(), buffers.value.data(), buffers.value.size());
    const std::size_t length = wcsnlen(text.data(), text.size());
    return std::wstring(text.data(), length);
}

bool AudioLink::WriteInt(Endpoint endpoint, const wchar_t* name, int32_t value, Channel channel) {
    Buffers buffers;
    std::memcpy(buffers.value.data(), &value, sizeof value);
    return Call(endpoint, name, buffers, channel, audio::kOperationWrite) == 0;
}

bool AudioLink::WriteScalar(Endpoint endpoint, const wchar_t* name, float value, Channel channel) {
    Buffers buffers;
    std::memcpy(buffers.value.data(), &value, sizeof value);
    return Call(endpoint, name, buffers, channel, audio::kOperationWrite) == 0;
}

// Only Start calls this, and it does so while ready_ is still false. It therefore calls the
// library directly instead of through Call, with no channel. A failed call gives none without a
// trace; text with fewer than seven pieces is traced and also gives none.
std::optional<std::array<int32_t, 3>> AudioLink::ReadFeatures(const AudioConfDevice& device) {
    Buffers buffers;
    void* value = buffers.value.data();
    if (library_->PropertyControl(device, L"GetSupportFeature", &value, nullptr,
                                  audio::kOperationRead) != 0) {
        return std::nullopt;
    }
    std::array<wchar_t, audio::kAudioConfValueBytes / sizeof(wchar_t)> text{};
    std::memcpy(text.data(), buffers.value.data(), buffers.value.size());
    const auto features =
        FeaturesFromText(std::wstring_view(text.data(), wcsnlen(text.data(), text.size())));
    if (!features) Trace("UpdateAPOAvailable failed!");
    return features;
}

bool AudioLink::Start() {
    // Cleared first, so a failed restart leaves every call failing instead of reaching endpoints
    // chosen before.
    ready_ = false;
    if (library_ == nullptr) return false;
    // A failed Init is only traced; the device list is still built and searched.
    if (library_->Init() != 0) Trace("ConfLibInit called failed!");
    library_->CreateDeviceList();
    int32_t count = 0;
    // A failed playback count or no playback device ends Start. The capture count's status is
    // ignored, and an empty capture list fails later in ChooseCapture.
    if (library_->GetDeviceCount(audio::kFlowPlayback, &count) != 0 || count <= 0) return false;
    std::vector<AudioConfDevice> playback;
    for (int32_t i = 0; i < count; ++i) {
        AudioConfDevice device{};
        // Devices the library will not return are skipped, so a position in playback need not
        // equal the library's id.
        if (library_->GetDeviceById(audio::kFlowPlayback, i, &device) == 0) {
            playback.push_back(device);
        }
    }
    count = 0;
    library_->GetDeviceCount(audio::kFlowCapture, &count);
    std::vector<AudioConfDevice> capture;
    for (int32_t i = 0; i < count; ++i) {
        AudioConfDevice device{};
        if (library_->GetDeviceById(audio::kFlowCapture, i, &device) == 0) {
            capture.push_back(device);
        }
    }
    const auto out = ChoosePlayback(playback);
    const auto in = ChooseCapture(capture);
    if (!out || !in) return false;
    output_ = playback[*out];
    input_ = capture[*in];
    // A failed feature read keeps the earlier features, which are zero after construction.
    if (const auto features = ReadFeatures(input_)) inputFeatures_ = *features;
    if (const auto features = ReadFeatures(output_)) outputFeatures_ = *features;
    ready_ = true;
    // Seed must run after ready_ is set, because its reads and writes go through Call.
    Seed();
    return true;
}

// Each listed property is read with its read channel, and only when that read fails is 0 written
// with its write channel. The two channels can differ: Enable_ENC_LFX is read with kFirst but
// written with kNone.
void AudioLink::Seed() {
    struct Seeded {
        Endpoint endpoint;
        const wchar_t* name;
        Channel read;
        Channel write;
    };
    // The list is built once, on first use, and its order is the order of the calls.
    static const std::vector<Seeded> kSeeded = [] {
        std::vector<Seeded> list{
            {Endpoint::kOutput, L"VirtualSurroundEffectControl", Channel::kSurround,
             Channel::kSurround},
            {Endpoint::kInput, L"Enable_ENC_LFX", Channel::kFirst, Channel::kNone},
            {Endpoint::kInput, L"VolumeControl", Channel::kAll, Channel::kAll},
            {Endpoint::kOutput, L"Enable_EQ_GFX", Channel::kNone, Channel::kNone},
        };
        static const std::array<const wchar_t*, kBandCount> kBands{
            L"EQ_Slider1", L"EQ_Slider2", L"EQ_Slider3", L"EQ_Slider4", L"EQ_Slider5",
            L"EQ_Slider6", L"EQ_Slider7", L"EQ_Slider8", L"EQ_Slider9", L"EQ_Slider10"};
        for (const wchar_t* band : kBands) {
            list.push_back({Endpoint::kOutput, band, Channel::kNone, Channel::kNone});
        }
        for (const wchar_t* name : {L"Enable_RFX_GFX", L"RFX_ENVIRONMENT", L"RFX_ROOMSIZE"}) {
            list.push_back({Endpoint::kOutput, name, Channel::kNone, Channel::kNone});
        }
        list.insert(list.end(),
                    {{Endpoint::kInput, L"MuteControl", Channel::kNone, Channel::kNone},
                     {Endpoint::kInput, L"VolumeScalarControl", Channel::kAll, Channel::kAll},
                     {Endpoint::kInput, L"AAVolumeControl", Channel::kFirst, Channel::kFirst},
                     {Endpoint::kInput, L"AAMuteControl", Channel::kNone, Channel::kNone},
                     {Endpoint::kInput, L"AAVolumeScalarControl", Channel::kFirst, Channel::kFirst},
                     {Endpoint::kInput, L"Enable_MAGICVOICE", Channel::kNone, Channel::kNone},
                     {Endpoint::kInput, L"MagicVoice_Selection", Channel::kNone, Channel::kNone}});
        return list;
    }();
    // Write results are ignored, so a property that can be neither read nor written stays as it
    // was.
    for (const Seeded& property : kSeeded) {
        if (!Read(property.endpoint, property.name, property.read)) {
            WriteInt(property.endpoint, property.name, 0, property.write);
        }
    }
}

}  // namespace halvorn::headset_audio
