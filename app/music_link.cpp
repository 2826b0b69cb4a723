/*
 * Keeps the music lighting's colour styles in step with AudioFile.json and passes the audio
 * companion's data on to the first keyboard and its level bars. Load and Reset fill device_ and
 * styles_ from the file, and TakeStyles writes them back. Each of these then calls SendColour,
 * which sends the styles over IPC only while the companion process runs. SetMusicInUse starts or
 * stops the companion only when inUse_ changes. Shutdown sends the end items and then stops it.
 */
#include "app/music_link.h"

#include "controls/audio_record.h"
#include "models/usb_device.h"
#include "platform/audio/companion_process.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/ipc_bus.h"
#include "platform/trace/trace.h"

namespace halvorn {
namespace {

// The two music effect numbers; ShowsMusicEffect compares selectItem against them.
constexpr int kMusicEffect = 29;
constexpr int kMusicColourEffect = 30;

}  // namespace

MusicLink::MusicLink(ipc::IpcEndpoint* ipc, audio::ICompanionProcess* companion, AudioFile file)
    : ipc_(ipc), companion_(companion), file_(std::move(file)) {}

void MusicLink::Load() {
    device_ = file_.LoadDevice();
    styles_ = MusicStylesFrom(device_["AudioLightInfo"]);
    SendColour();
}

void MusicLink::Reset() {
    device_ = file_.ResetDevice();
    styles_ = MusicStylesFrom(device_["AudioLightInfo"]);
    SendColour();
}

void MusicLink::TakeStyles(const MusicStyleSet& styles) {
    styles_ = styles;
    // device_ may hold a non-object after an odd load. Replacing it with an empty object lets
    // operator[] below add the AudioLightInfo member.
    if (!device_.isObject()) device_ = Json::Value(Json::objectValue);
    StoreMusicStyles(styles_, device_["AudioLightInfo"]);
    // A failed write is only traced: the styles stay in memory and still go to the companion.
    if (!file_.SaveDevice(device_)) Trace("AudioFile.json could not be written");
    SendColour();
}

void MusicLink::OnLevels(std::span<const int32_t> frame, COvantisUSBDevice* keyboard,
                         CAudioRecordUI* bars) {
    // Take yields spectrum levels only for some frames, so the keyboard is fed less often than the
    // bars, which take bands_.Frame() on every call.
    const std::optional<MusicBands::Levels> spectrum = bands_.Take(frame);
    if (bars != nullptr) bars->SetLevels(bands_.Frame());
    if (spectrum && keyboard != nullptr) keyboard->AudioSpectrumInput(*spectrum);
}

void MusicLink::OnValues(std::span<const int32_t> values, COvantisUSBDevice* keyboard) {
    if (keyboard != nullptr) keyboard->AudioLevelsInput(values);
}

void MusicLink::OnColourSlider(int channel, int value) {
    // Channels 0, 1 and 2 map to items 6, 7 and 8. Nothing is sent while no companion runs.
    if (ipc_ != nullptr && CompanionRuns()) ipc_->SendToAudioWindow(kRedItem + channel, value);
}

void MusicLink::SetMusicInUse(bool inUse) {
    // Only a change starts or stops it: a companion that ended by itself
    // (no sound server) is not started again until the effect is picked again.
    if (companion_ == nullptr || inUse == inUse_) return;
    inUse_ = inUse;
    if (!inUse) {
        companion_->Stop();
        return;
    }
    // The companion is started with the selected style's red, green and blue bytes.
    const std::array<uint8_t, 3>& colour = styles_.SelectedColour();
    if (!companion_->Start({colour[0], colour[1], colour[2]})) Trace("music: no companion");
}

void MusicLink::Shutdown() {
    if (ipc_ != nullptr && CompanionRuns()) {
        // Each end item goes out with value 0 before Stop, while the companion still runs to
        // receive it.
        for (int32_t item : kEndItems) ipc_->SendToAudioWindow(item, 0);
    }
    if (companion_ != nullptr) companion_->Stop();
}

void MusicLink::SendColour() {
    if (ipc_ == nullptr || !CompanionRuns()) return;
    // The whole style set is packed into 40 bytes and sent as one audio-colour data copy.
    const std::array<uint8_t, 40> message = MusicColourMessage(styles_);
    ipc_->SendCopyData(ipc::copy_kind::kAudioColour, message);
}

bool MusicLink::CompanionRuns() { return companion_ != nullptr && companion_->Running(); }

bool ShowsMusicEffect(const COvantisUSBDevice& page) {
    const int effect = page.GetLightInfo().selectItem;
    return effect == kMusicEffect || effect == kMusicColourEffect;
}

}  // namespace halvorn
