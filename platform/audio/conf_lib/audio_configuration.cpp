/*
 * Finds the headset's sink and source on the PulseAudio server by vendor and product id, and
 * answers property reads and writes for them by name. Some properties live only in the store.
 * Others load and unload server modules: an equaliser chain of LADSPA sinks, a loopback that
 * monitors the microphone on the headset, and a voice chain of null sink, remapped source, effect
 * sinks and loopback. lock_ guards the server and node state. A worker thread sleeps on wake_
 * under eventsLock_ until OnRemoved reports the headset gone or a band write asks for a reload.
 * Init must succeed before the other calls reach the server, and CreateDeviceList must find both
 * endpoints before filters are restored.
 */
#include "platform/audio/conf_lib/audio_configuration.h"

#include <pulse/volume.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>

namespace halvorn::audio::conf {

namespace {

using namespace std::chrono_literals;

// Every refusal returns -1, and success returns 0.
constexpr int32_t kFail = -1;
// Band writes outside -24..24 are refused, and stored bands are clamped to this range when read in
// StoredBands.
constexpr int32_t kBandMin = -24;
constexpr int32_t kBandMax = 24;
constexpr double kDefaultMonitorLevel = 0.5;
// How long band changes settle before the equaliser is reloaded.
constexpr auto kBandSettle = 40ms;

// Fixed names for the voice chain's nodes. VoiceOff recognises its own microphone as the default
// source by the name kVoiceMicrophone.
constexpr const char* kVoiceSink = "halvorn_voice";
constexpr const char* kVoiceEffectSink = "halvorn_voice_effect";
constexpr const char* kVoiceEchoSink = "halvorn_voice_echo";
constexpr const char* kVoiceMicrophone = "halvorn_voice_microphone";

// Both ids are lower-cased and compared with the constants as they stand, so only lower-case
// constants can ever match.
bool IsHeadset(const Node& node) {
    const auto vendor = node.properties.find("device.vendor.id");
    const auto product = node.properties.find("device.product.id");
    if (vendor == node.properties.end() || product == node.properties.end()) return false;
    auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    return lower(vendor->second) == kHeadsetVendor && lower(product->second) == kHeadsetProduct;
}

std::optional<Node> FindHeadset(const std::vector<Node>& nodes) {
    for (const Node& node : nodes) {
        // Skips monitor nodes, whose monitorOf is set. The first headset node in the server's
        // order wins.
        if (node.monitorOf == UINT32_MAX && IsHeadset(node)) return node;
    }
    return std::nullopt;
}

// The band number of "EQ_Slider1".."EQ_Slider10", else 0.
int BandOf(const std::string& name) {
    static constexpr std::string_view kPrefix = "EQ_Slider";
    // Something must follow the prefix: "EQ_Slider" alone gives 0.
    if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0) return 0;
    const std::string digits = name.substr(kPrefix.size());
    // Only 1..9 and 10 pass, so "EQ_Slider01" or "EQ_Slider11" give 0 and stoi never sees bad
    // text.
    if (digits != "10" && (digits.size() != 1 || digits[0] < '1' || digits[0] > '9')) return 0;
    return std::stoi(digits);
}

// Names whose writes only set a stored integer and whose reads only return it; no server state is
// touched for them.
bool Stored(bool output, const std::string& name) {
    static const std::set<std::string> kPlayback{"VirtualSurroundEffectControl", "Enable_RFX_GFX",
                                                 "RFX_ENVIRONMENT", "RFX_ROOMSIZE"};
    static const std::set<std::string> kCapture{"Enable_ENC_LFX", "VolumeControl",
                                                "AAVolumeControl"};
    return output ? kPlayback.contains(name) : kCapture.contains(name);
}

// Key(true, "EQ_Slider3") is "playback.EQ_Slider3", so playback and capture keep the same name
// apart.
std::string Key(bool output, const std::string& name) {
    return (output ? "playback." : "capture.") + name;
}

int32_t IntAt(const void* value) {
    int32_t v = 0;
    std::memcpy(&v, value, sizeof v);
    return v;
}

// The value's four bytes are read as a float. NaN, infinities and anything outside 0..1 are
// refused.
std::optional<double> LevelAt(const void* value) {
    float v = 0;
    std::memcpy(&v, value, sizeof v);
    if (!std::isfinite(v) || v < 0.0F || v > 1.0F) return std::nullopt;
    return v;
}

// PA_VOLUME_NORM is full volume, so 0.5 gives half of it, rounded to the nearest integer.
uint32_t PaVolume(double level) {
    return static_cast<uint32_t>(std::lround(level * PA_VOLUME_NORM));
}

// The reverse of PaVolume, printed with six decimals: PA_VOLUME_NORM gives "1.000000".
std::string LevelText(uint32_t volume) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(volume) / PA_VOLUME_NORM);
    return text;
}

// Signal 0 only probes. EPERM means the process exists under another user, so only ESRCH counts as
// gone.
bool ProcessAlive(int pid) { return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH); }

}  // namespace

// pid_ is passed to every module's argument builder and compared in SweepLeftovers.
AudioConfiguration::AudioConfiguration(std::filesystem::path storePath)
    : store_(std::move(storePath)), pid_(static_cast<int>(getpid())) {}

AudioConfiguration::~AudioConfiguration() { Shutdown(); }

// Returns at once while connected, and replaces a dropped connection. Modules left by this process
// or by dead ones are swept before the worker is started, and the worker is started only once.
int32_t AudioConfiguration::Init() {
    std::lock_guard lock(lock_);
    if (server_ && server_->Connected()) return 0;
    server_.reset();
    auto server = std::make_unique<PulseServer>();
    if (!server->Connect(
            [this](PulseServer::Kind kind, uint32_t index) { OnRemoved(kind, index); }))
        return kFail;
    server_ = std::move(server);
    SweepLeftovers();
    if (!worker_.joinable()) worker_ = std::jthread([this](std::stop_token stop) { Work(stop); });
    return 0;
}

// The worker is stopped before lock_ is taken, because Work takes lock_ after waking; joining it
// while holding lock_ could wait forever.
void AudioConfiguration::Shutdown() {
    if (worker_.joinable()) {
        worker_.request_stop();
        wake_.notify_all();
        worker_.join();
    }
    std::lock_guard lock(lock_);
    // Filters are unloaded while the server is still there. The indices are reset so that late
    // OnRemoved calls match nothing.
    if (server_) DropFilters();
    sink_.reset();
    source_.reset();
    sinkIndex_ = UINT32_MAX;
    sourceIndex_ = UINT32_MAX;
    server_.reset();
}

// When both endpoints come back with the same indices, the filters stay. Any other result drops
// every filter, and the stored ones are rebuilt only if both ends exist.
int32_t AudioConfiguration::CreateDeviceList() {
    std::lock_guard lock(lock_);
    if (!server_ || !server_->Connected()) return kFail;
    const std::optional<Node> sink = FindHeadset(server_->Sinks());
    const std::optional<Node> source = FindHeadset(server_->Sources());
    const bool same = sink && source && sink_ && source_ && sink->index == sink_->index &&
                      source->index == source_->index;
    sink_ = sink;
    source_ = source;
    sinkIndex_ = sink ? sink->index : UINT32_MAX;
    sourceIndex_ = source ? source->index : UINT32_MAX;
    if (same) return 0;
    DropFilters();
    if (sink_ && source_) RestoreFromStore();
    return 0;
}

// Only one headset endpoint per direction is tracked, so the count is 0 or 1.
int32_t AudioConfiguration::Count(int32_t flow, int32_t* count) {
    if (count == nullptr) return kFail;
    std::lock_guard lock(lock_);
    if (flow == kFlowPlayback)
        *count = sink_ ? 1 : 0;
    else if (flow == kFlowCapture)
        *count = source_ ? 1 : 0;
    else
        return kFail;
    return 0;
}

// Only index 0 exists. The id given out is the server's node index, which Property later checks
// against.
int32_t AudioConfiguration::ById(int32_t flow, int32_t index, AudioConfDevice* device) {
    if (device == nullptr || index != 0) return kFail;
    std::lock_guard lock(lock_);
    const std::optional<Node>& node = flow == kFlowPlayback ? sink_ : source_;
    if ((flow != kFlowPlayback && flow != kFlowCapture) || !node) return kFail;
    device->id = static_cast<int32_t>(node->index);
    device->type = flow == kFlowPlayback ? kTypeHeadsetPlayback : kTypeHeadsetMicrophone;
    device->card = node->card == UINT32_MAX ? -1 : static_cast<int32_t>(node->card);
    device->state = 1;
    return 0;
}

// Both value and *value must be non-null: *value is the int or float source for writes and the
// wide-character buffer for reads.
int32_t AudioConfiguration::Property(const AudioConfDevice& device, const std::string& name,
                                     void** value, void** channel, int32_t operation) {
    (void)channel;  // every property here is the endpoint's as a whole
    if (value == nullptr || *value == nullptr) return kFail;
    std::lock_guard lock(lock_);
    if (!server_) return kFail;
    const bool output = device.type == kTypeHeadsetPlayback;
    const std::optional<Node>& node = output ? sink_ : source_;
    // A device handed out by ById before the headset was replaced or removed no longer matches and
    // is refused.
    if (!node || static_cast<uint32_t>(device.id) != node->index) return kFail;
    if (operation == kOperationWrite) return Write(output, name, *value);
    if (operation != kOperationRead) return kFail;
    std::string text;
    const int32_t result = Read(output, name, text);
    if (result != 0) return result;
    // Wide text, cut to the buffer and always terminated.
    constexpr std::size_t kMax = kAudioConfValueBytes / sizeof(wchar_t) - 1;
    auto* out = static_cast<wchar_t*>(*value);
    const std::size_t length = std::min(text.size(), kMax);
    // Each byte widens to one wchar_t, so "0.500000" becomes L"0.500000". Text longer than kMax is
    // cut.
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(text[i]);
    out[length] = L'\0';
    return 0;
}

int32_t AudioConfiguration::Read(bool output, const std::string& name, std::string& text) {
    if (name == "GetSupportFeature") {
        const int32_t features = output ? 0 : kFeatureVoiceReadBack;
        // Seven comma-separated fields, of which only the first carries features:
        // kFeatureVoiceReadBack for capture, 0 for playback.
        text = std::to_string(features) + ",0,0,0,0,0,0";
        return 0;
    }
    if (Stored(output, name)) {
        text = std::to_string(store_.GetOr(Key(output, name), 0));
        return 0;
    }
    if (output) {
        if (name == "Enable_EQ_GFX") {
            // Reports whether the equaliser is loaded now, not the stored flag.
            text = equaliser_ ? "1" : "0";
            return 0;
        }
        if (const int band = BandOf(name); band != 0) {
            // Band 1..10 maps to index 0..9 and is read from the store, clamped, not from the
            // loaded chain.
            text = std::to_string(StoredBands()[static_cast<std::size_t>(band - 1)]);
            return 0;
        }
        return kFail;
    }
    if (name == "MuteControl" || name == "VolumeScalarControl") {
        // Mute and volume are asked of the server each time. A source that has vanished reads as a
        // failure.
        const std::optional<Node> now = server_->Source(source_->index);
        if (!now) return kFail;
        text = name == "MuteControl" ? (now->muted ? "1" : "0") : LevelText(now->volume);
        return 0;
    }
    if (name == "GetAAMaxVol") {
        text = "100";
        return 0;
    }
    if (name == "AAMuteControl") {
        // The mute is inverted: it reads 1 when no monitor loopback is loaded.
        text = monitor_ ? "0" : "1";
        return 0;
    }
    if (name == "AAVolumeScalarControl") {
        // The stored real goes through PaVolume and back, so the text shows the same rounding the
        // server gets.
        text = LevelText(PaVolume(store_.GetReal(Key(false, name)).value_or(kDefaultMonitorLevel)));
        return 0;
    }
    if (name == "Enable_MAGICVOICE") {
        text = voice_ ? "1" : "0";
        return 0;
    }
    if (name == "MagicVoice_Selection" || name == "Enable_MICECHO") {
        text = std::to_string(store_.GetOr(Key(false, name), 0));
        return 0;
    }
    return kFail;
}

// Store-only names are handled first, so they never reach the server. IntAt reads the first four
// bytes whatever the property's type.
int32_t AudioConfiguration::Write(bool output, const std::string& name, const void* value) {
    if (Stored(output, name)) {
        store_.Set(Key(output, name), IntAt(value));
        return 0;
    }
    return output ? WritePlayback(name, IntAt(value)) : WriteCapture(name, value);
}

int32_t AudioConfiguration::WritePlayback(const std::string& name, int32_t value) {
    if (name == "Enable_EQ_GFX") {
        if (value != 0 && value != 1) return kFail;
        // A write that matches the current state succeeds without touching the store. A failed
        // load leaves the stored flag as it was.
        if ((value == 1) == equaliser_.has_value()) return 0;
        if (value == 1 && !EqualiserOn()) return kFail;
        if (value == 0) EqualiserOff();
        store_.Set(Key(true, name), value);
        return 0;
    }
    const int band = BandOf(name);
    // Bands are stored even while the equaliser is off; EqualiserOn reads them when it next builds
    // the chain.
    if (band == 0 || value < kBandMin || value > kBandMax) return kFail;
    store_.Set(Key(true, name), value);
    if (equaliser_) {
        // The flag is set under eventsLock_, the lock Work waits with, so the wake-up cannot slip
        // between its check and its sleep.
        std::lock_guard events(eventsLock_);
        bandsChanged_ = true;
        wake_.notify_all();
    }
    return 0;
}

int32_t AudioConfiguration::WriteCapture(const std::string& name, const void* value) {
    const int32_t number = IntAt(value);
    if (name == "MuteControl") {
        if (number != 0 && number != 1) return kFail;
        return server_->SetSourceMute(source_->index, number == 1) ? 0 : kFail;
    }
    if (name == "VolumeScalarControl") {
        const std::optional<double> level = LevelAt(value);
        if (!level) return kFail;
        return server_->SetSourceVolume(source_->index, source_->channels, PaVolume(*level))
                   ? 0
                   : kFail;
    }
    if (name == "AAMuteControl") {
        if (number != 0 && number != 1) return kFail;
        // The mute is inverted here too: 0 turns the monitor loopback on.
        const bool on = number == 0;
        if (on != monitor_.has_value()) {
            if (on && !MonitorOn()) return kFail;
            if (!on) MonitorOff();
        }
        // The flag is stored even when the state did not change, so RestoreFromStore follows the
        // last write.
        store_.Set(Key(false, name), number);
        return 0;
    }
    if (name == "AAVolumeScalarControl") {
        const std::optional<double> level = LevelAt(value);
        if (!level) return kFail;
        store_.SetReal(Key(false, name), *level);
        // The new level reaches the running loopback at once; with no loopback it is only stored
        // for the next MonitorOn.
        ApplyMonitorLevel();
        return 0;
    }
    if (name == "Enable_MAGICVOICE") {
        if (number != 0 && number != 1) return kFail;
        const bool on = number == 1;
        if (on != voice_.has_value()) {
            if (on && !VoiceOn()) return kFail;
            if (!on) VoiceOff();
        }
        store_.Set(Key(false, name), number);
        return 0;
    }
    if (name == "MagicVoice_Selection" || name == "Enable_MICECHO") {
        // The selection must lie in 0..kVoiceTypes-1, and the echo flag in 0..1.
        const int32_t limit = name == "MagicVoice_Selection" ? kVoiceTypes - 1 : 1;
        if (number < 0 || number > limit) return kFail;
        const int32_t before = store_.GetOr(Key(false, name), 0);
        store_.Set(Key(false, name), number);
        // BuildVoiceChain reads the new value from the store. If the rebuild fails, the old value
        // is put back and the chain is built again with it, so selection 1→2 failing leaves 1
        // running and returns kFail.
        if (voice_ && before != number && !BuildVoiceChain()) {
            store_.Set(Key(false, name), before);
            BuildVoiceChain();
            return kFail;
        }
        return 0;
    }
    return kFail;
}

Bands AudioConfiguration::StoredBands() const {
    Bands bands{};
    for (int i = 0; i < kBands; ++i) {
        bands[static_cast<std::size_t>(i)] = std::clamp(
            store_.GetOr(Key(true, "EQ_Slider" + std::to_string(i + 1)), 0), kBandMin, kBandMax);
    }
    return bands;
}

void AudioConfiguration::Unload(uint32_t module) { server_->UnloadModule(module); }

// Unloads modules whose arguments carry this process's pid or the pid of a process that no longer
// runs. Unmarked modules are left alone.
void AudioConfiguration::SweepLeftovers() {
    std::vector<uint32_t> stale;
    for (const Module& module : server_->Modules()) {
        const std::optional<int> pid = MarkedPid(module.arguments);
        if (pid && (*pid == pid_ || !ProcessAlive(*pid))) stale.push_back(module.index);
    }
    // Later modules sit on earlier ones: unload them first.
    std::sort(stale.rbegin(), stale.rend());
    for (const uint32_t index : stale) Unload(index);
}

// The monitor defaults to off: only a stored AAMuteControl of 0 turns it on.
void AudioConfiguration::RestoreFromStore() {
    if (store_.GetOr(Key(true, "Enable_EQ_GFX"), 0) == 1) EqualiserOn();
    if (store_.GetOr(Key(false, "AAMuteControl"), 1) == 0) MonitorOn();
    if (store_.GetOr(Key(false, "Enable_MAGICVOICE"), 0) == 1) VoiceOn();
}

// Voice first, then the monitor, then the equaliser, each only if loaded.
void AudioConfiguration::DropFilters() {
    if (voice_) VoiceOff();
    if (monitor_) MonitorOff();
    if (equaliser_) EqualiserOff();
}

// Each build gets a fresh name from the pid and a counter, so a reload can load the new chain
// while the old one still exists. On any stage failing, the stages already loaded are unloaded in
// reverse and nothing is kept. The sink recorded is the last stage's.
std::optional<AudioConfiguration::Equaliser> AudioConfiguration::LoadEqualiser() {
    const std::string base =
        "halvorn_equaliser_" + std::to_string(pid_) + "_" + std::to_string(++sinkCounter_);
    Equaliser equaliser;
    equaliser.bands = StoredBands();
    for (const FilterStage& stage : EqualiserStages(base, sink_->name, equaliser.bands, pid_)) {
        const std::optional<uint32_t> module =
            server_->LoadModule("module-ladspa-sink", stage.arguments);
        if (!module) {
            UnloadEqualiser(equaliser);
            return std::nullopt;
        }
        equaliser.modules.push_back(*module);
        equaliser.sink = stage.sink;
    }
    return equaliser;
}

void AudioConfiguration::UnloadEqualiser(const Equaliser& equaliser) {
    for (auto it = equaliser.modules.rbegin(); it != equaliser.modules.rend(); ++it) Unload(*it);
}

bool AudioConfiguration::EqualiserOn() {
    std::optional<Equaliser> equaliser = LoadEqualiser();
    if (!equaliser) return false;
    equaliser_ = std::move(equaliser);
    // Whatever plays on the headset now goes through the equaliser, and so
    // does whatever starts later.
    for (const SinkInput& input : server_->SinkInputs()) {
        // Streams from the program's own modules stay where they are.
        if (input.sink == sink_->index && !input.ours) {
            server_->MoveSinkInput(input.index, equaliser_->sink);
        }
    }
    // The previous default is kept so that EqualiserOff can return to it.
    sinkBeforeEqualiser_ = server_->Defaults().first;
    server_->SetDefaultSink(equaliser_->sink);
    return true;
}

void AudioConfiguration::EqualiserOff() {
    const Equaliser equaliser = *equaliser_;
    equaliser_.reset();
    const auto defaults = server_->Defaults();
    if (defaults.first == equaliser.sink) {
        // The saved default is used unless it is empty or an equaliser sink itself. Otherwise the
        // headset sink is used, or "" when there is none.
        const bool elsewhere = !sinkBeforeEqualiser_.empty() &&
                               sinkBeforeEqualiser_.rfind("halvorn_equaliser_", 0) != 0;
        server_->SetDefaultSink(elsewhere ? sinkBeforeEqualiser_ : sink_ ? sink_->name : "");
    }
    // Streams on the equaliser go back to the headset before its modules are unloaded.
    if (sink_) MoveInputs(equaliser.sink, sink_->name);
    UnloadEqualiser(equaliser);
}

// The sink's index is found by name; an unknown name moves nothing.
void AudioConfiguration::MoveInputs(const std::string& from, const std::string& to) {
    uint32_t index = UINT32_MAX;
    for (const Node& node : server_->Sinks()) {
        if (node.name == from) index = node.index;
    }
    if (index == UINT32_MAX) return;
    for (const SinkInput& input : server_->SinkInputs()) {
        if (input.sink == index) server_->MoveSinkInput(input.index, to);
    }
}

// Unchanged bands skip the rebuild. Otherwise the new chain is loaded beside the old one, streams
// and the default follow it, and only then is the old chain unloaded, so playback always has a
// sink. If loading fails, the old chain stays in place.
bool AudioConfiguration::ReloadEqualiser() {
    if (!equaliser_ || !sink_) return false;
    if (StoredBands() == equaliser_->bands) return true;
    std::optional<Equaliser> fresh = LoadEqualiser();
    if (!fresh) return false;
    const Equaliser old = *equaliser_;
    equaliser_ = std::move(fresh);
    MoveInputs(old.sink, equaliser_->sink);
    if (server_->Defaults().first == old.sink) server_->SetDefaultSink(equaliser_->sink);
    UnloadEqualiser(old);
    return true;
}

bool AudioConfiguration::MonitorOn() {
    const std::optional<uint32_t> module =
        server_->LoadModule("module-loopback", MonitorArguments(source_->name, sink_->name, pid_));
    if (!module) return false;
    monitor_ = *module;
    ApplyMonitorLevel();
    return true;
}

void AudioConfiguration::MonitorOff() {
    Unload(*monitor_);
    monitor_.reset();
}

void AudioConfiguration::ApplyMonitorLevel() {
    if (!monitor_) return;
    const double level =
        store_.GetReal(Key(false, "AAVolumeScalarControl")).value_or(kDefaultMonitorLevel);
    for (const SinkInput& input : server_->SinkInputs()) {
        // The loopback's stream is found through its owner module.
        if (input.ownerModule == *monitor_) {
            server_->SetSinkInputVolume(input.index, input.channels, PaVolume(level));
        }
    }
}

// The null sink collects the effect's output, and the remapped source shows its monitor as a
// microphone. Each failure unloads what was loaded before it.
bool AudioConfiguration::VoiceOn() {
    const std::optional<uint32_t> sink =
        server_->LoadModule("module-null-sink", VoiceSinkArguments(kVoiceSink, pid_));
    if (!sink) return false;
    const std::optional<uint32_t> microphone = server_->LoadModule(
        "module-remap-source",
        VirtualMicrophoneArguments(kVoiceMicrophone, std::string(kVoiceSink) + ".monitor", pid_));
    if (!microphone) {
        Unload(*sink);
        return false;
    }
    voice_ = Voice{*sink, *microphone, {}};
    if (!BuildVoiceChain()) {
        VoiceOff();
        return false;
    }
    // Programs that record from the default microphone get the voice effect.
    sourceBeforeVoice_ = server_->Defaults().second;
    server_->SetDefaultSource(kVoiceMicrophone);
    return true;
}

void AudioConfiguration::VoiceOff() {
    const Voice voice = *voice_;
    // The same choice as in EqualiserOff, applied to the default source.
    if (server_->Defaults().second == kVoiceMicrophone) {
        const bool elsewhere =
            !sourceBeforeVoice_.empty() && sourceBeforeVoice_ != kVoiceMicrophone;
        server_->SetDefaultSource(elsewhere ? sourceBeforeVoice_ : source_ ? source_->name : "");
    }
    UnloadVoiceChain();
    // The chain goes first, then the microphone, then the sink the microphone reads from.
    Unload(voice.microphoneModule);
    Unload(voice.sinkModule);
    voice_.reset();
}

void AudioConfiguration::UnloadVoiceChain() {
    for (const uint32_t module : voice_->chain) Unload(module);
    voice_->chain.clear();
}

// Loads the effect sink onto the voice sink, then an echo sink onto the effect sink when echo is
// stored as 1, then a loopback from the headset source into the first of them. A selection outside
// 0..3 is clamped.
bool AudioConfiguration::BuildVoiceChain() {
    if (!voice_ || !source_) return false;
    UnloadVoiceChain();
    const int type = store_.GetOr(Key(false, "MagicVoice_Selection"), 0);
    const bool echo = store_.GetOr(Key(false, "Enable_MICECHO"), 0) == 1;
    std::vector<uint32_t> loaded;
    auto load = [&](const char* module, const std::string& arguments) {
        const std::optional<uint32_t> index = server_->LoadModule(module, arguments);
        // Inserting at the front keeps the newest module first, so UnloadVoiceChain removes them
        // in reverse load order.
        if (index) loaded.insert(loaded.begin(), *index);
        return index.has_value();
    };
    bool ok = load("module-ladspa-sink", VoiceEffectArguments(kVoiceEffectSink, kVoiceSink,
                                                              std::clamp(type, 0, 3), pid_));
    const char* first = kVoiceEffectSink;
    if (ok && echo) {
        ok = load("module-ladspa-sink", EchoArguments(kVoiceEchoSink, kVoiceEffectSink, pid_));
        first = kVoiceEchoSink;
    }
    // Because of &&, the loopback is not loaded after an earlier failure.
    ok = ok && load("module-loopback", VoiceFeedArguments(source_->name, first, pid_));
    voice_->chain = std::move(loaded);
    // A partly built chain is unloaded, leaving the voice sink and microphone without a feed.
    if (!ok) UnloadVoiceChain();
    return ok;
}

// Reads only the atomic indices and hands the work to the worker, so it never takes lock_.
void AudioConfiguration::OnRemoved(PulseServer::Kind kind, uint32_t index) {
    const uint32_t ours =
        kind == PulseServer::Kind::kSink ? sinkIndex_.load() : sourceIndex_.load();
    if (ours == UINT32_MAX || index != ours) return;
    std::lock_guard events(eventsLock_);
    headsetGone_ = true;
    wake_.notify_all();
}

void AudioConfiguration::Work(std::stop_token stop) {
    while (!stop.stop_requested()) {
        std::unique_lock events(eventsLock_);
        // wait returns false once stop is requested.
        if (!wake_.wait(events, stop, [this] { return headsetGone_ || bandsChanged_; })) return;
        if (!headsetGone_) {
            // Let a run of band changes end before the filter is reloaded.
            wake_.wait_for(events, stop, kBandSettle, [] { return false; });
            if (stop.stop_requested()) return;
        }
        const bool gone = std::exchange(headsetGone_, false);
        const bool changed = std::exchange(bandsChanged_, false);
        // eventsLock_ is released before lock_ is taken. WritePlayback holds lock_ while it takes
        // eventsLock_, so holding both in the other order could deadlock.
        events.unlock();
        std::lock_guard lock(lock_);
        if (!server_) continue;
        // A removal wins over a band change. The filters are dropped, and CreateDeviceList must
        // find the headset again before they return.
        if (gone) {
            sink_.reset();
            source_.reset();
            sinkIndex_ = UINT32_MAX;
            sourceIndex_ = UINT32_MAX;
            DropFilters();
        } else if (changed) {
            ReloadEqualiser();
        }
    }
}

}  // namespace halvorn::audio::conf
