#pragma once

// One connected keyboard: its page, its memory map and the translation
// between the profile and that memory (settings blocks, key table with macro
// slots, macro block, key mask, light frames), its software lighting and its
// listener threads.
//
// keyboard_device.cpp holds the page and the profile, keyboard_transfers.cpp
// the transfers, keyboard_listeners.cpp the event listeners;
// keyboard_lighting.cpp the light thread, the effect steps and the frames.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/event_listeners.h"
#include "models/keyboard_images.h"
#include "models/keyboard_keys.h"
#include "models/keyboard_layout.h"
#include "models/lighting/lighting_engine.h"
#include "models/usb_device.h"
#include "models/worker_thread.h"
#include "profile/keyboard_profiledata.h"

namespace halvorn {

namespace ui {
class COptionUI;
class CSliderUI;
class CEditUI;
}  // namespace ui

namespace keyboard_message {
// Posted by a listener to the device's own loop target.
inline constexpr uint32_t kSyncRequest = 0x0400 + 0x41;  // wParam: the event value
inline constexpr uint32_t kProfileSwitch = 0x0400 + 0x42;
// wParam: the key index, lParam: 1 press, 2 release.
inline constexpr uint32_t kKeyEvent = 0x0400 + 0x43;
}  // namespace keyboard_message

class COvantisKeyboardDevice : public COvantisUSBDevice {
public:
    static constexpr int kListenerStopBoundMs = 500;
    static constexpr int kLightStopBoundMs = 1000;
    // While frames are streamed (or a synchronised effect is followed).
    static constexpr int kLightWakeMs = 8;
    // While the effect is only previewed: each refresh of the picture wakes
    // the thread for the next frame; this is the wake when none comes.
    static constexpr int kPreviewWakeMs = 2 * kPreviewRefreshMs;
    // After this long without a change the light thread and the preview
    // slow down to kQuietWakeMs, until something changes again.
    static constexpr int kQuietAfterMs = 200;
    static constexpr int kQuietWakeMs = 50;

    explicit COvantisKeyboardDevice(hid::Backend& backend);
    ~COvantisKeyboardDevice() override;

    std::string_view GetClass() const override { return "OvantisKeyboardDevice"; }

    // --- The device interface. -------------------------------------------------
    void Initialize() override;
    int ApplyProfile() override;
    void RefreshLightFrame() override;
    int LightRefreshMs() const override;
    void Connect() override;
    void HandleSyncRequest() override;
    void ReadPowerStatus() override;
    bool IsLinked() override;
    void RefreshPage() override;
    void ValidateMacroKeys() override;
    std::vector<int> CollectUsedMacros() override;
    int WriteKeyTableFor(int table, std::span<const KeyAssignRecord> keys) override;
    int WriteMacros(std::span<const int> macros) override;
    int WriteSettings(int profile, int activeValue, int flag, int width, int height) override;
    // Reads the settings block again; when the keyboard does not answer,
    // the light record and system settings it took or gave last come back.
    void TakeBackRefusedSettings() override;
    void LoadDefaults() override;
    void SetFunctionSwitch(int type) override;
    std::string GetProfileId() const override { return profileUuid_; }
    void SaveProfile() override;
    void SetLightInfo(const LightModeRecord& record) override;
    void SetAudioLightRecord(int a, int b, int c) override;
    void AudioSpectrumInput(std::span<const int32_t> values) override;
    void AudioLevelsInput(std::span<const int32_t> values) override;
    void BuildKeyLightMap() override;
    LightModeRecord GetLightInfo() const override;
    // keyboard_key_assign.cpp: the key list (indices 0..125 carry assignments).
    std::optional<KeyAssignRecord> GetKeyAssignment(int index) const override;
    std::vector<KeyAssignRecord> GetKeyAssignments() const override { return keyList_; }
    bool SetKeyAssignment(const KeyAssignRecord& record) override;
    void RefreshKeyLabels() override { RebuildKeyDescriptions(); }
    bool AttachInputChannel(const std::string& path, uint16_t kind) override;
    void DetachInputChannel(uint16_t kind) override;
    void StopThreads() override;
    void OnDeviceTimer(int id) override;
    void ApplyAgainAfterWake() override;

    // --- The keyboard's own operations. ---------------------------------------
    // The profile the page shows (set by the profile panel).
    void SetProfileUuid(std::string uuid) override { profileUuid_ = std::move(uuid); }
    CKeyboardProfiledata& Profile() { return profile_; }
    CBasicProfiledata* ProfileData() override { return &profile_; }

    // Effect 21 only: gives a key the light record's colour, selects it,
    // stores the group in the profile and writes the key mask.
    void ToggleCustomKey(int keyIndex);
    // A key event of the keyboard: position and 1 press / 2 release.
    void KeyEvent(int position, int action);
    // Resets the effect state and runs the current effect's initialiser.
    void RestartEffect();
    // The code the keyboard uses for the current SelectItem.
    int EffectCode() const;
    // The engine's effect number (the effect code of the last restart).
    int CurrentEffect() const { return effectCode_.load(); }

    const keyboard::KeyPositionMap& KeyPositions() const { return keyPositions_; }
    const keyboard::KeyPositionMap& LightPositions() const { return lightPositions_; }
    const std::vector<uint8_t>& DeviceKeyTable() const { return deviceKeyTable_; }
    const std::vector<uint8_t>& KeyAuxTable() const { return keyAuxTable_; }
    const keyboard::SettingsTransfer& LastReadSettings() const { return lastReadSettings_; }
    const std::vector<EffectListEntry>& EffectList() const override { return effectList_; }
    const std::vector<std::string>& MacroNames() const override { return macroNames_; }
    const std::vector<std::string>& AreaNames() const { return areaNames_; }
    const std::vector<std::string>& UserLightNames() const { return userLightNames_; }
    const std::vector<KeyAssignRecord>& KeyList() const { return keyList_; }
    const KeyboardSystemRecord& SystemSettings() const { return system_; }
    uint32_t LastEvent() const { return lastEvent_.load(); }
    int ActiveProfile() const { return activeProfile_.load(); }
    bool LightThreadRunning() const { return lightThread_.Running(); }
    int64_t LightThreadCpuNs() { return lightThread_.CpuTimeNs(); }

    // Rebuilds the key buttons' descriptions from the key list; a key off
    // its default shows its new function's short name on its cap.
    void RebuildKeyDescriptions();
    // The picture of the keyboard's own layout, decided from its key table:
    // the keys move to where that layout has them, and the keys the
    // keyboard does not have are hidden. Without a key table the picture
    // shows the whole US layout. The light bar's dots stay.
    void ShowBoardLayout();
    keyboard::BoardLayout BoardLayoutShown() const { return boardLayout_; }

    // --- The system tab (keyboard_system_settings.cpp). -------------------------
    // Each control is looked up by name on first use and kept; a control the
    // page lacks is skipped (its getter reports false, or the held value).
    void SetWinLock(bool on);
    bool GetWinLock();
    void SetWFlag(bool on);
    bool GetWFlag();
    void SetKey6Flag(bool on);
    bool GetKey6Flag();
    void SetRepeatRate(int value);
    int GetRepeatRate();
    // A value outside 0..3 shows as 0. Selects that option, clears the others
    // and updates the delay label.
    void SetRepeatDelay(int value);
    // "Repeat_Delay_Time" translated, then (value + 1) * 250 and "ms".
    void UpdateRepeatDelayLabel(int value);
    // A value outside 0..3 shows as 0.
    void SetPollingRate(int value);
    void ClearRepeatInput();
    // The try-out box's tip: "Repeat_input_text" translated.
    void SetRepeatInputTip();
    // Shows the held system settings in every control of the tab.
    void ShowSystemSettings();
    // Holds the record and puts it into the profile data (not saved).
    void SetSystemSettings(const KeyboardSystemRecord& record);

    void StartLightThread();
    void StopLightThread();

private:
    // keyboard_lighting.cpp
    void LightThreadBody(std::stop_token stop);
    // One pass per millisecond tick from `from` to `to`; true when a light
    // changed.
    bool LightPasses(uint64_t from, uint64_t to);
    void LoadCustomKeyColours();
    void WriteKeyMask();
    // keyboard_listeners.cpp, keyboard_transfers.cpp, keyboard_device.cpp
    void HandleEvent(uint32_t value, int which);
    void ReadSettings();
    void OnDeviceMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    int MacroCount() const;
    void TakeProfileRecords();
    // keyboard_system_settings.cpp: a language text through "text_test".
    std::string TranslateText(std::string_view key);

    CKeyboardProfiledata profile_;
    std::string profileUuid_;
    keyboard::KeyPositionMap keyPositions_{};
    keyboard::KeyPositionMap lightPositions_{};
    std::vector<uint8_t> deviceKeyTable_;
    std::vector<uint8_t> keyAuxTable_;
    keyboard::SettingsTransfer lastReadSettings_{};
    std::vector<keyboard::EffectListEntry> effectList_;
    std::vector<std::string> macroNames_;
    std::vector<std::string> areaNames_;
    std::vector<std::string> userLightNames_;
    std::vector<KeyAssignRecord> keyList_;
    KeyboardSystemRecord system_;
    AudioLightRecord audioLight_;
    std::atomic<int> activeProfile_{0};
    std::atomic<uint32_t> lastEvent_{0};
    // The settings the keyboard took or gave last: what it holds.
    struct HeldSettings {
        LightModeRecord light;
        KeyboardSystemRecord system;
    };
    std::optional<HeldSettings> held_;
    keyboard::BoardLayout boardLayout_ = keyboard::BoardLayout::kUs;

    // The system tab's controls, found on first use.
    struct SystemTabControls {
        ui::COptionUI* winLock = nullptr;
        ui::COptionUI* wFlag = nullptr;
        ui::COptionUI* key6 = nullptr;
        ui::CSliderUI* repeatRate = nullptr;
        std::array<ui::COptionUI*, 4> repeatDelay{};
        std::array<ui::COptionUI*, 4> polling{};
        ui::CControlUI* delayLabel = nullptr;
        ui::CEditUI* repeatInput = nullptr;
        ui::CControlUI* textLabel = nullptr;
    };
    SystemTabControls systemTab_;

    // The engine and its inputs, under engineLock (light thread and UI thread).
    mutable std::mutex engineLock_;
    lighting::LightingEngine engine_;
    AudioLightRecord engineAudio_;  // the music style the light thread renders
    std::atomic<int> effectCode_{0};
    WorkerThread lightThread_;
    std::atomic<bool> lightQuiet_{false};           // nothing changed for a while
    std::vector<CDeviceKeyButtonUI*> changedDots_;  // by each light refresh
    // Last: the listeners end before any member their hook uses goes.
    EventListeners listeners_{eventProtocol_, "keyboard", "MS 设备同步线程设定退出",
                              std::chrono::milliseconds(kListenerStopBoundMs),
                              [this](uint32_t value, int which) { HandleEvent(value, which); }};
};

}  // namespace halvorn
