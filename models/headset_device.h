#pragma once

// The headset: its page, its 21-byte settings block, its lights driven by
// twelve 17-byte output reports per frame, its light thread and its event
// listener. The audio side (equaliser, microphone, voice) is joined through
// ConnectAudio; the lighting follows the mouse's pattern over 13 lights.
//
// headset_device.cpp holds the page and the profile, headset_transfers.cpp
// the settings block and the power block, headset_lighting.cpp the light
// thread and the frames, headset_listener.cpp the event listener.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "models/headset_audio_side.h"
#include "models/headset_images.h"
#include "models/lighting/headset_effects.h"
#include "models/usb_device.h"
#include "models/worker_thread.h"
#include "profile/zo6533_profiledata.h"

namespace halvorn {

namespace headset_message {
// Posted by the listener to the device's own loop target.
inline constexpr uint32_t kSyncRequest = 0x0400 + 0x61;
}  // namespace headset_message

class COvantisZO6533Device : public COvantisUSBDevice {
public:
    static constexpr int kStopBoundMs = 1000;
    static constexpr int kSyncDelayMs = 500;
    // The message sent to the owner window after a sync request was read.
    static constexpr uint32_t kSyncedMessage = 3328;

    explicit COvantisZO6533Device(hid::Backend& backend);
    ~COvantisZO6533Device() override;

    std::string_view GetClass() const override { return "OvantisZO6533Device"; }

    // --- The device interface. -------------------------------------------------
    void Initialize() override;
    int ApplyProfile() override;
    void RefreshLightFrame() override;
    void Connect() override;
    void HandleSyncRequest() override;
    void ReadPowerStatus() override;
    void RefreshPage() override;
    // Writes the held block (with the light record) as profile `profile`'s.
    // The headset's own bytes 9..20 are read first when the page has not
    // read them yet; the first failing code, or 1.
    int WriteSettings(int profile, int activeValue, int flag, int width, int height) override;
    // The page and the profile go back to the block the headset holds.
    void TakeBackRefusedSettings() override;
    void LoadDefaults() override;
    // The lighting tab shows the lighting page; the voice and surround tabs
    // the voice page, the effects tab the effects page.
    void SetFunctionSwitch(int type) override;
    std::string GetProfileId() const override { return profileUuid_; }
    void SetProfileUuid(std::string uuid) override { profileUuid_ = std::move(uuid); }
    CBasicProfiledata* ProfileData() override { return &profile_; }
    void SetLightInfo(const LightModeRecord& record) override;
    LightModeRecord GetLightInfo() const override { return LightRecord(); }
    const std::vector<EffectListEntry>& EffectList() const override { return effectList_; }
    const std::vector<std::string>& MacroNames() const override { return macroNames_; }
    void StopThreads() override;
    // The settings go back if the headset lost them, the sound settings go
    // to it again and the light stream starts over.
    void ApplyAgainAfterWake() override;

    // --- The headset's own operations. -----------------------------------------
    CZo6533Profiledata& Profile() { return profile_; }
    // The block as the page holds it (effect index, speed level).
    headset::SettingsBlock HeldBlock() const;
    bool SettingsRead() const { return settingsRead_; }
    // Reads the active profile's block into the held one; the protocol's
    // code, or 1. Nothing changes when a read fails.
    int ReadSettings();
    void RestartEffect();
    void StartLightThread();
    void StopLightThread();
    bool LightThreadRunning() const { return lightThread_.Running(); }
    int64_t LightThreadCpuNs() { return lightThread_.CpuTimeNs(); }
    bool ListenerRunning() const { return listener_.Running(); }
    // Output reports sent so far (each frame sends twelve).
    uint64_t ReportsSent() const { return reportsSent_.load(); }
    // The sound settings join the page (null: none); they are connected at
    // once and follow every later connection, profile and refresh.
    void JoinAudio(std::unique_ptr<IHeadsetAudioSide> audio);

protected:
    // The audio side's connect step, where the page initialises.
    void ConnectAudio();

private:
    // headset_transfers.cpp
    std::optional<headset::SettingsBlock> ReadDeviceBlock(int& result);
    // `block` (at least 21 bytes, as the headset stores it) is what profile
    // `profile` holds now.
    void NoteHeldBlock(int profile, std::span<const uint8_t> block);
    // headset_listener.cpp
    // The table gives the headset no input collection of its own: the
    // listener reads the command interface, and only when its descriptor
    // offers an event input report.
    void BindListener();
    void ListenerBody(std::stop_token stop);
    void OnDeviceMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // headset_lighting.cpp
    bool EffectPass(const LightModeRecord& record, uint64_t tick);
    // Light thread: the frame the last refresh showed, if not sent yet.
    void SendDueFrame();

    CZo6533Profiledata profile_;
    // After the profile: it holds the profile and goes first.
    std::unique_ptr<IHeadsetAudioSide> audio_;
    std::string profileUuid_;
    std::vector<EffectListEntry> effectList_;
    std::vector<std::string> macroNames_;

    mutable std::mutex blockLock_;  // the held block: UI thread and tests
    headset::SettingsBlock held_{};
    bool settingsRead_ = false;  // the headset's own bytes are known

    std::vector<CDeviceKeyButtonUI*> changedDots_;
    std::mutex frameLock_;
    std::optional<std::vector<lighting::LedEntry>> dueFrame_;
    std::atomic<uint64_t> reportsSent_{0};

    std::mutex engineLock_;
    lighting::HeadsetEffectState effectState_;
    std::atomic<int> effect_{0};
    WorkerThread lightThread_;
    WorkerThread listener_;
    std::mutex eventOwner_;  // guards opening and closing of the event channel
};

}  // namespace halvorn
