#pragma once

// One connected mouse, on its cable or through its receiver: its page, its
// memory map and the translation between the profile and that memory
// (settings block per profile, key table over 11 buttons, macro block,
// shoot block), its software lighting and its listener threads. Through the
// receiver every transfer first asks whether the mouse is in reach and gives
// up, sending nothing more, when it is not.
//
// mouse_device.cpp holds the page and the profile, mouse_transfers.cpp the
// transfers, mouse_listeners.cpp the event listeners, mouse_lighting.cpp the
// light thread and the frames, mouse_descriptions.cpp the button texts.

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "models/event_listeners.h"
#include "models/lighting/mouse_effects.h"
#include "models/mouse_dpi.h"
#include "models/mouse_images.h"
#include "models/usb_device.h"
#include "models/worker_thread.h"
#include "profile/mouse_profiledata.h"

namespace halvorn {

namespace mouse_message {
// Posted by a listener to the device's own loop target.
inline constexpr uint32_t kSyncRequest = 0x0400 + 0x51;
inline constexpr uint32_t kSwitch = 0x0400 + 0x52;  // wParam: the event value
}  // namespace mouse_message

class COvantisMouseDevice : public COvantisUSBDevice {
public:
    static constexpr int kStopBoundMs = 1000;

    explicit COvantisMouseDevice(hid::Backend& backend);
    ~COvantisMouseDevice() override;

    std::string_view GetClass() const override { return "OvantisMouseDevice"; }

    // --- The device interface. -------------------------------------------------
    void Initialize() override;
    int ApplyProfile() override;
    void RefreshLightFrame() override;
    void Connect() override;
    void HandleSyncRequest() override;
    void ReadPowerStatus() override { ReadAndShowPower(); }
    bool IsLinked() override;
    void RefreshPage() override;
    void ValidateMacroKeys() override;
    std::vector<int> CollectUsedMacros() override;
    int WriteKeyTableFor(int table, std::span<const KeyAssignRecord> keys) override;
    int WriteMacros(std::span<const int> macros) override;
    // Byte 0 keeps the mouse's active on-board profile (read first), whatever
    // `activeValue` says: writing the block must not switch profiles.
    int WriteSettings(int profile, int activeValue, int flag, int width, int height) override;
    void TakeBackRefusedSettings() override;
    void LoadDefaults() override;
    void SetFunctionSwitch(int type) override;
    std::string GetProfileId() const override { return profileUuid_; }
    void SetLightInfo(const LightModeRecord& record) override;
    void BuildKeyLightMap() override;
    LightModeRecord GetLightInfo() const override { return LightRecord(); }
    std::optional<KeyAssignRecord> GetKeyAssignment(int index) const override;
    std::vector<KeyAssignRecord> GetKeyAssignments() const override { return keyList_; }
    bool SetKeyAssignment(const KeyAssignRecord& record) override;
    void RefreshKeyLabels() override { RebuildButtonDescriptions(); }
    void SelectKey(int index) override;
    bool AttachInputChannel(const std::string& path, uint16_t kind) override;
    void DetachInputChannel(uint16_t kind) override;
    void StopThreads() override;
    void ApplyAgainAfterWake() override;

    // --- The mouse's own operations. ------------------------------------------
    void SetProfileUuid(std::string uuid) override { profileUuid_ = std::move(uuid); }
    CMouseProfiledata& Profile() { return profile_; }
    CBasicProfiledata* ProfileData() override { return &profile_; }

    // Writes the four recoil patterns of the device's data folder
    // ("ShootData_0.Shoot" .. "_3"; a missing file has no events). 1 written;
    // -201 when the block exceeds its 16-bit length (nothing is sent); a mouse
    // whose recoil memory cannot hold the block refuses it (-102, -103); 0,
    // -101 and the protocol's codes as the other transfers.
    int WriteShootPatterns();

    const mouse::ButtonPositionMap& ButtonPositions() const { return buttonPositions_; }
    const std::vector<uint8_t>& DeviceKeyTable() const { return deviceKeyTable_; }
    const mouse::SettingsBlock& LastReadSettings() const { return lastReadSettings_; }
    const std::vector<EffectListEntry>& EffectList() const override { return effectList_; }
    const std::vector<std::string>& MacroNames() const override { return macroNames_; }
    const std::vector<std::string>& UserLightNames() const { return userLightNames_; }
    const std::vector<KeyAssignRecord>& KeyList() const { return keyList_; }
    const std::vector<DpiStageRecord>& DpiStages() const { return dpiStages_; }
    int CurrentDpiStage() const { return currentStage_.load(); }
    int ActiveProfile() const { return activeProfile_.load(); }
    uint32_t LastEvent() const { return lastEvent_.load(); }
    int CurrentEffect() const { return effect_.load(); }
    bool LightThreadRunning() const { return lightThread_.Running(); }
    int64_t LightThreadCpuNs() { return lightThread_.CpuTimeNs(); }
    // The second picture's dots and the logo light, when the page has them.
    const std::vector<CDeviceKeyButtonUI*>& SecondPictureDots() const { return secondDots_; }
    CDeviceKeyButtonUI* LogoButton() const { return logoButton_; }

    // --- The performance tabs (mouse_performance.cpp): the DPI stages and
    // the polling rate (sent to the mouse), the pointer, scroll and
    // double-click options (kept in the profile only). Showing a value never
    // notifies, so that it does not count as the user choosing it.
    mouse::DpiScale Scale() const;
    // Enables the stage's row and sets its check. Switching a stage on makes
    // every check usable again; the current stage's check and the check of
    // the only stage left on stay fixed, so no change can leave the mouse
    // without a stage or on a stage that is off.
    void SetStageEnabled(int stage, bool on);
    bool GetStageEnabled(int stage);
    // Stores the current stage in the profile data and shows it selected.
    void SetCurrentStage(int stage);
    // Moves the stage's slider to `value` and shows its DPI in the box;
    // the current stage gets the current thumb and its select check.
    void SetStageValue(int stage, int value);
    int GetStageValue(int stage);
    // The box's DPI as a stage value (an empty box is the lowest DPI).
    int GetStageValueFromBox(int stage);
    uint32_t GetStageColour(int stage);
    void SetStageColour(int stage, uint32_t argb);
    // Options outside 0..4 show as 0.
    void SetPollingOption(int option);
    void SetScrolling(bool page, int lines);
    int GetPointerSpeed();
    bool GetPointerPrecision();
    bool GetScrollPage();
    int GetScrollSpeed();
    int GetDoubleClick();
    int GetDoubleClickMax();
    // Keep the records here and in the profile data (the caller saves).
    void StoreDpiStages(std::vector<DpiStageRecord> stages);
    void StoreSystemSettings(const MouseSystemRecord& record);
    const MouseSystemRecord& SystemSettings() const { return system_; }
    // Both tabs from the records held.
    void ShowPerformance();

    // Rebuilds the buttons' tooltips and the page's list of assignments.
    void RebuildButtonDescriptions();
    // Resets the effect state for the current SelectItem.
    void RestartEffect();
    void StartLightThread();
    void StopLightThread();

private:
    // mouse_transfers.cpp
    void ReadSettings();
    // kResultOk when the mouse can be reached now: always on the cable;
    // through the receiver when the link query answers yes, else -101.
    int Reach();
    void NoteHeldBlock(int profile, const mouse::SettingsBlock& block);
    bool MacroDeviceReachable() override;
    // mouse_listeners.cpp
    void HandleEvent(uint32_t value, int which);
    void OnDeviceMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // mouse_lighting.cpp
    bool EffectPass(const LightModeRecord& record, uint64_t tick);
    // The mouse is a source of the synchronised effect: its own flag says
    // that effect paints its lights.
    bool SyncPaintsLights() const override { return SyncLighting(); }
    void ClickReaction();
    // mouse_device.cpp
    void TakeProfileRecords();
    void ShowDpiRanges();
    // mouse_performance.cpp: which stage checks the user may change.
    void FixStageChecks();
    std::string TranslateText(std::string_view key);

    CMouseProfiledata profile_;
    std::string profileUuid_;
    mouse::ButtonPositionMap buttonPositions_{};
    std::vector<uint8_t> deviceKeyTable_;
    mouse::SettingsBlock lastReadSettings_{};
    std::vector<keyboard::EffectListEntry> effectList_;
    std::vector<std::string> macroNames_;
    std::vector<std::string> userLightNames_;
    std::vector<KeyAssignRecord> keyList_;
    std::vector<DpiStageRecord> dpiStages_;
    std::atomic<int> currentStage_{0};
    MouseSystemRecord system_;
    std::vector<CorrectRecord> corrections_;
    std::atomic<int> activeProfile_{0};
    std::atomic<uint32_t> lastEvent_{0};
    // What the mouse took or gave last: the page goes back to it after a
    // refused write.
    std::optional<LightModeRecord> heldLight_;

    std::vector<CDeviceKeyButtonUI*> secondDots_;
    CDeviceKeyButtonUI* logoButton_ = nullptr;
    std::vector<CDeviceKeyButtonUI*> changedDots_;

    // The effect state, under engineLock_ (light thread and UI thread).
    std::mutex engineLock_;
    lighting::MouseEffectState effectState_;
    std::atomic<int> effect_{0};
    WorkerThread lightThread_;
    // Last: the listeners end before any member their hook uses goes.
    EventListeners listeners_{eventProtocol_, "mouse", "MS 设备同步线程设定退出",
                              std::chrono::milliseconds(kStopBoundMs),
                              [this](uint32_t value, int which) { HandleEvent(value, which); }};
};

}  // namespace halvorn
