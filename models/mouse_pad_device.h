#pragma once

// One connected mouse pad: its page (a drawn pad with 15 light dots), its
// 21-byte settings block per profile, its software lighting streamed to the
// pad, its listener for the pad's sync requests, and its phone charger's
// power block, whose phone type the power display shows.
//
// mouse_pad_device.cpp holds the page, the profile and the transfers,
// mouse_pad_lighting.cpp the light thread and the listener's events.

#include <atomic>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "models/event_listeners.h"
#include "models/light_settings_block.h"
#include "models/lighting/pad_effects.h"
#include "models/usb_device.h"
#include "models/worker_thread.h"
#include "profile/basic_profiledata.h"

namespace halvorn {

namespace pad_message {
// Posted by the listener to the device's own loop target.
inline constexpr uint32_t kSyncRequest = 0x0400 + 0x61;
}  // namespace pad_message

class COvantisMousePadDevice : public COvantisUSBDevice {
public:
    static constexpr int kStopBoundMs = 1000;
    static constexpr int kSyncDelayMs = 500;
    static constexpr int kLightCount = lighting::kPadLightCount;

    explicit COvantisMousePadDevice(hid::Backend& backend);
    ~COvantisMousePadDevice() override;

    std::string_view GetClass() const override { return "OvantisMousePadDevice"; }

    // --- The device interface. -------------------------------------------------
    void Initialize() override;
    int ApplyProfile() override;
    void Connect() override;
    void HandleSyncRequest() override;
    // The pad has no battery; it is read for the phone on its charger.
    void ReadPowerStatus() override { ReadAndShowPower(); }
    bool ReadsPowerBlock() const override { return true; }
    void RefreshPage() override;
    // Profile p's block at offset 64p; the result of the exchange (1 written).
    int WriteSettings(int profile, int activeValue, int flag, int width, int height) override;
    void LoadDefaults() override;
    std::string GetProfileId() const override { return profileUuid_; }
    void SetProfileUuid(std::string uuid) override { profileUuid_ = std::move(uuid); }
    CBasicProfiledata* ProfileData() override { return &profile_; }
    void SetLightInfo(const LightModeRecord& record) override;
    void BuildKeyLightMap() override;
    LightModeRecord GetLightInfo() const override { return LightRecord(); }
    const std::vector<EffectListEntry>& EffectList() const override { return effectList_; }
    bool AttachInputChannel(const std::string& path, uint16_t kind) override;
    void DetachInputChannel(uint16_t kind) override;
    void StopThreads() override;
    // The settings go back if the pad lost them and the light stream starts
    // over.
    void ApplyAgainAfterWake() override;

    // --- The pad's own. ----------------------------------------------------------
    CBasicProfiledata& Profile() { return profile_; }
    const light_block::Block& HeldBlock() const { return held_; }
    int ActiveProfile() const { return held_[0]; }
    uint32_t LastEvent() const { return lastEvent_.load(); }
    bool LightThreadRunning() const { return lightThread_.Running(); }
    bool ListenerRunning() const { return listeners_.Running(EventListeners::kWired); }
    // Resets the effect state for the current effect.
    void RestartEffect();
    void StartLightThread();
    void StopLightThread();

private:
    // mouse_pad_device.cpp
    void ReadSettings();
    // `block` (at least 21 bytes, as the pad stores it) is what profile
    // `profile` holds now.
    void NoteHeldBlock(int profile, std::span<const uint8_t> block);
    // mouse_pad_lighting.cpp
    bool EffectPass(const LightModeRecord& record, uint64_t tick);
    void HandleEvent(uint32_t value, int which);
    void OnDeviceMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    CBasicProfiledata profile_;
    std::string profileUuid_;
    light_block::Block held_{};
    std::vector<EffectListEntry> effectList_;
    std::vector<std::string> userLightNames_;
    std::atomic<uint32_t> lastEvent_{0};

    // The effect state, under engineLock_ (light thread and UI thread).
    std::mutex engineLock_;
    lighting::PadEffectState effectState_;
    std::atomic<int> effect_{0};
    WorkerThread lightThread_;
    // Last: the listener ends before any member its hook uses goes.
    EventListeners listeners_{eventProtocol_, "mouse pad", "MS设备同步线程设定退出",
                              std::chrono::milliseconds(kStopBoundMs),
                              [this](uint32_t value, int which) { HandleEvent(value, which); }};
};

}  // namespace halvorn
