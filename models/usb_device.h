#pragma once

// The base of every device page. A device object is at once the UI page that
// shows one device (a container of the skin, built from the page layout) and
// the owner of that device's two report protocols, its lighting state, its
// identity, its profile files and its worker threads. The main window, the
// device list and the panels drive any device through the virtual
// operations below without knowing its kind.
//
// Threads: the UI thread configures, transfers and paints; the device's
// light thread runs the effect steps; listener threads read the event
// protocol. The per-light colours are guarded by ledLock (a frame is always
// copied whole), the custom light list by listLock and the per-light records
// by reactiveLock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/report_protocol.h"
#include "device/supported_interfaces.h"
#include "models/effect_list.h"
#include "models/lighting/base_effects.h"
#include "models/lighting/custom_light_player.h"
#include "models/lighting/led_entry.h"
#include "models/lighting/reactive_keys.h"
#include "models/worker_thread.h"
#include "platform/loop/message_loop.h"
#include "platform/ui/controls/layouts.h"
#include "platform/ui/notify.h"
#include "profile/basic_profiledata.h"
#include "profile/profile_records.h"

namespace halvorn {

class CDeviceKeyButtonUI;
class IAudioLightPanel;

// The page timers of a device (run by its entry in the device list).
namespace device_timer {
inline constexpr int kRefreshLights = 1000;  // every 5 ms on the cable, 500 ms on the receiver
inline constexpr int kConnect = 1001;        // once, after attach
inline constexpr int kSyncRequest = 1002;    // once, 50 ms after a sync request
inline constexpr int kPowerStatus = 1005;    // every 5 s with a power display
inline constexpr int kReceiverLinkWatch =
    1007;  // 2 s, then every 3 s on the receiver (the entry's)
}  // namespace device_timer

class COvantisUSBDevice : public ui::CHorizontalLayoutUI, public ui::CNotifyPump {
public:
    static constexpr int kStreamRefreshMs = 5;
    static constexpr int kPreviewRefreshMs = 33;

    explicit COvantisUSBDevice(hid::Backend& backend);
    ~COvantisUSBDevice() override;

    std::string_view GetClass() const override { return "OvantisUSBDevice"; }

    // --- The device interface, in slot order. -------------------------------
    virtual void Initialize();
    virtual int ApplyProfile() { return 0; }
    virtual void StepBreathing();
    virtual void StepBreathingFourColours();
    virtual void StepStatic();
    virtual void StepSpectrum();
    virtual void StepBlink();
    virtual void StepBlinkFourColours();
    virtual void StepOff();
    virtual void RefreshLightFrame();
    virtual void SetLedEntry(int index, const lighting::LedEntry& entry);
    virtual lighting::LedEntry GetLedEntry(int index) const;
    // The period of the light refresh on the cable: 5 ms while frames are
    // streamed, else the picture's 30 Hz.
    virtual int LightRefreshMs() const { return kPreviewRefreshMs; }
    virtual void Connect() {}
    virtual void HandleSyncRequest() {}
    virtual void ReadPowerStatus() {}
    virtual bool IsLinked() { return true; }
    // The profile files (LoadProfileFiles), applied; ApplyProfile's result.
    virtual int LoadProfile();
    virtual void RefreshPage() {}
    virtual void ValidateMacroKeys() {}
    // The shipped default profile into the profile data, applied, saved and
    // shown; a kind without profile data, or a missing default, stays as it is.
    virtual void LoadDefaultProfile();
    virtual std::vector<int> CollectUsedMacros() { return {}; }
    virtual int WriteKeyTableFor(int table, std::span<const KeyAssignRecord> keys) {
        (void)table;
        (void)keys;
        return 0;
    }
    virtual int WriteCurrentKeyTable(int table) {
        return WriteKeyTableFor(table, GetKeyAssignments());
    }
    // 0 written, -1 no memory for the block, n > 0: n - 1 events too many.
    virtual int WriteMacros(std::span<const int> macros) {
        (void)macros;
        return 0;
    }
    // The lighting and game-event handlers pass 0, 0, 1 and the primary
    // screen size; the device classes say which bytes the values fill.
    virtual int WriteSettings(int profile, int activeValue, int flag, int width, int height) {
        (void)profile, (void)activeValue, (void)flag, (void)width, (void)height;
        return 0;
    }
    // After a settings write the device refused: the device's records, the
    // profile (saved) and the page go back to what the device holds. Nothing
    // by default.
    virtual void TakeBackRefusedSettings() {}
    virtual void LoadDefaults() {}
    virtual void SetKeyTextMap(std::map<int, std::string> map) { keyTextMap_ = std::move(map); }
    virtual void FadeReactiveKeys(int key, int effect);
    virtual void MarkPressedKeys();
    virtual void RotateWaveRing(bool forward);
    virtual void ClearReactiveState();
    virtual void SetFunctionSwitch(int type);
    virtual int GetFunctionSwitch() const { return functionMode_.load(); }
    // Points the profile data at <uuid>.Json and the light configuration in
    // the device's folder and loads both; nothing without profile data.
    virtual void LoadProfileFiles();
    virtual std::string GetProfileId() const { return {}; }
    // The profile the page shows (set by the profile panel).
    virtual void SetProfileUuid(std::string uuid) { (void)uuid; }
    // The page's profile data; null for a kind without one.
    virtual CBasicProfiledata* ProfileData() { return nullptr; }
    virtual void SaveProfile();
    virtual void SetDefaultsIndex(int index) { defaultsIndex_ = index; }
    virtual int GetDefaultsIndex() const { return defaultsIndex_; }
    virtual void SetLightInfo(const LightModeRecord& record);
    virtual void SetAudioLightRecord(int a, int b, int c);
    virtual std::array<int, 3> GetAudioLightRecord();
    // The record as the page holds it, without asking the panel.
    const std::array<int, 3>& HeldAudioLightRecord() const { return audioLightRecord_; }
    // The key the key page edits; its button shows it while that page is up.
    virtual void SelectKey(int index);
    // Called on the UI thread with the audio companion's data.
    virtual void AudioSpectrumInput(std::span<const int32_t> values) { (void)values; }
    virtual void AudioLevelsInput(std::span<const int32_t> values) { (void)values; }
    // Kind-specific: the key and light maps of the page's own layout element,
    // and the light record.
    virtual void BuildKeyLightMap() {}
    virtual LightModeRecord GetLightInfo() const;
    // Key assignments, for the key assignment panel. The pair of key
    // `index` (position = the index), or none when the key carries none.
    virtual std::optional<KeyAssignRecord> GetKeyAssignment(int index) const {
        (void)index;
        return std::nullopt;
    }
    virtual std::vector<KeyAssignRecord> GetKeyAssignments() const { return {}; }
    // Takes the current assignment of key `record.position` (its default
    // stays) into the device and its profile data, not yet saved; false when
    // the key carries none.
    virtual bool SetKeyAssignment(const KeyAssignRecord& record) {
        (void)record;
        return false;
    }
    // Rebuilds the descriptions the key buttons show.
    virtual void RefreshKeyLabels() {}
    // The effects the lighting panel offers (SelectItem order) and the macro
    // names the key panel offers; empty for a kind without them.
    virtual const std::vector<EffectListEntry>& EffectList() const;
    virtual const std::vector<std::string>& MacroNames() const;

    // The transfer sequence run when a profile is applied: load, validate,
    // refresh; settings; macros (a positive result shows "message_text_16"
    // with the count and stops, -1 shows "message_text_7" and goes on); key
    // table 0 (refused: "message_text_7"). `show(textId, argument)` shows a
    // message. Returns the macro result, or -1 when only the key table was
    // refused.
    // The settings go with the primary screen's size (SetScreenSize).
    using ShowMessageFn = std::function<void(const std::string& textId, int argument)>;
    int ApplyProfileToDevice(const ShowMessageFn& show);
    // The primary screen's size when the main window started: a mouse keeps
    // it in its settings block.
    void SetScreenSize(int width, int height) {
        screenWidth_ = width;
        screenHeight_ = height;
    }

    // --- Configuration (UI thread). ------------------------------------------
    void SetLayoutFile(std::string file) { layoutFile_ = std::move(file); }
    const std::string& LayoutFile() const { return layoutFile_; }
    void SetOwnerWindow(loop::TargetId owner) { ownerWindow_ = owner; }
    loop::TargetId OwnerWindow() const { return ownerWindow_; }
    void SetKeyCount(int count);
    int KeyCount() const { return keyCount_; }
    void SetLightCount(int count);
    int LightCount() const { return lightCount_; }
    void SetOptionIndex(int index) { optionIndex_ = index; }
    int OptionIndex() const { return optionIndex_; }
    void SetBatteryFlag(bool flag);
    bool HasBattery() const { return hasBattery_; }
    // Whether the page polls the device's power block: a device with a
    // battery, or a kind that reports something else there.
    virtual bool ReadsPowerBlock() const { return hasBattery_; }
    // Folders: dataRoot the user data folder ("Halvorn Device"), defaultData
    // the program's "DefaultData"; the device's own folder is dataRoot/kindName.
    void SetDataFolder(std::filesystem::path dataRoot) { dataRoot_ = std::move(dataRoot); }
    void SetDefaultDataFolder(std::filesystem::path folder) { defaultData_ = std::move(folder); }
    void SetKindName(std::string name) { kindName_ = std::move(name); }
    const std::string& KindName() const { return kindName_; }
    std::filesystem::path DeviceDataFolder() const;  // created when missing
    std::filesystem::path DefaultDataFolder() const { return defaultData_; }
    std::filesystem::path DefaultProfilePath() const;  // DefaultData/<kind>.Json
    // <profile id>.Json in the device's folder; empty without an id or folder.
    std::filesystem::path ProfilePath() const;
    static constexpr std::string_view kLightConfigFile = "cavrel_light.config";
    // The power display's battery area, shown only while the page has a battery.
    static constexpr std::string_view kBatteryArea = "device_power_Layout";
    void SetPowerControl(ui::CControlUI* control);
    ui::CControlUI* PowerControl() const { return powerControl_; }
    // The last power block read with command 0x1A (byte 3: read through the
    // receiver).
    const std::array<uint8_t, 6>& PowerStatus() const { return powerStatus_; }
    void SetIdentity(const InterfaceSlot& slot);
    const InterfaceSlot& Identity() const { return identity_; }
    uint16_t Kind() const { return kind_; }
    void SetLightControlName(std::string name) { lightControlName_ = std::move(name); }
    const std::string& LightControlName() const { return lightControlName_; }
    void SetLightControl(bool on);
    bool LightControl() const { return lightControl_.load() != 0; }
    void SetWindowActive(bool active) { windowActive_.store(active ? 1 : 0); }
    bool WindowActive() const { return windowActive_.load() != 0; }
    void SetPowerPollPaused(bool paused);
    bool PowerPollPaused() const { return powerPollPaused_.load() != 0; }
    void SetSyncLighting(bool on) { syncLighting_.store(on ? 1 : 0); }
    bool SyncLighting() const { return syncLighting_.load() != 0; }
    // Whether the synchronised effect runs (a mouse or headset shares its
    // effect): a page with syncLighting then shows its colours instead of
    // its own effect. Any thread.
    void SetSyncSourceActive(bool on) { syncSourceActive_.store(on ? 1 : 0); }
    bool SyncSourceActive() const { return syncSourceActive_.load() != 0; }
    bool FollowsSyncEffect() const { return SyncLighting() && SyncSourceActive(); }
    // One step of the synchronised effect: every light gets the colour.
    // Any thread.
    void ShowSyncLight(lighting::Rgb colour, uint8_t brightness);
    // The device's entry in the device list: its page timers run there.
    void SetOptionEntry(ui::CControlUI* entry) { optionEntry_ = entry; }
    ui::CControlUI* OptionEntry() const { return optionEntry_; }
    void SetLightPanel(ui::CControlUI* panel) { lightPanel_ = panel; }
    // Called at the end of each page refresh (after a connect, a profile
    // load, a sync): the panels show the records again.
    void SetRefreshHandler(std::function<void()> handler) { refreshed_ = std::move(handler); }
    void PageRefreshed() {
        if (refreshed_) refreshed_();
    }
    ui::CControlUI* LightPanel() const { return lightPanel_; }
    // The input collections; each device class opens and listens.
    virtual bool AttachInputChannel(const std::string& path, uint16_t kind) {
        (void)path, (void)kind;
        return false;
    }
    virtual void DetachInputChannel(uint16_t kind) { (void)kind; }
    // Stops every thread of the device (teardown; the page stays usable).
    virtual void StopThreads() {}

    // The system sleeps from Sleep to WakeUp: nothing is streamed, polled or
    // written meanwhile. UI thread.
    void Sleep();
    // Back from sleep: a connected device is given back what it lost
    // (ApplyAgainAfterWake). UI thread.
    void WakeUp();
    bool Asleep() const { return asleep_.load() != 0; }
    // A connected device after the system woke: it may have lost what it
    // keeps only while powered (its settings, the host's light control, the
    // streamed frame). Each kind reads the device and writes back what it
    // lost, and gives back whatever else it keeps only while powered.
    virtual void ApplyAgainAfterWake() {}

    ReportProtocol& CommandProtocol() { return commandProtocol_; }
    ReportProtocol& EventProtocol() { return eventProtocol_; }
    // The firmware version of the cable channel; 0 while closed.
    uint16_t FirmwareVersion() const;

    int SelectedKey() const { return selectedKey_; }
    const std::array<uint8_t, ReportProtocol::kInfoSize>& DeviceInfo() const { return deviceInfo_; }
    CDeviceKeyButtonUI* KeyButton(int index) const;
    CDeviceKeyButtonUI* LightButton(int index) const;
    ui::CControlUI* PicturePanel() const { return picturePanel_; }

    // A copy of the per-light colours, taken whole.
    std::vector<lighting::LedEntry> LedSnapshot() const;

    // Starts a page timer on the device's entry (or on the page itself while
    // it has none); OnDeviceTimer runs when it fires. UI thread.
    void StartDeviceTimer(int id, int elapseMs);
    void StopDeviceTimer(int id);
    virtual void OnDeviceTimer(int id);

    // The function switch takes the setting tabs' numbers (lighting 1, keys 2,
    // macros 3), except that the pointer and system tabs take 4 and 5: the
    // skin has the system page before the pointer page.
    static constexpr int kLightingFunction = 1;
    static constexpr int kKeyAssignFunction = 2;
    static constexpr int kMacroFunction = 3;
    static constexpr int kPointerFunction = 4;
    static constexpr int kSystemFunction = 5;
    // The headset's audio tabs take their tab numbers too.
    static constexpr int kVoiceFunction = 6;
    static constexpr int kMagicFunction = 7;
    static constexpr int kSurroundFunction = 8;
    // The function switch a setting tab ("deng_Op_tab", ...) shows, or 0.
    static int FunctionSwitchOfTab(std::string_view tab);
    // Shows a setting tab's pages; false for a name that is no such tab.
    bool ShowFunctionTab(std::string_view tab);

    // The page's notification receiver (registered with the window in
    // Initialize): notifications from controls inside this page go through
    // the device's notification map, others are ignored.
    void Notify(ui::TNotifyUI& msg) override;

    void DoEvent(ui::UIEvent& event) override;

    static uint8_t PhaseStep(bool forward, uint8_t period, uint8_t phase, uint8_t step) {
        return lighting::PhaseStep(forward, period, phase, step);
    }

protected:
    // The macros numbered `macros` from the device's macro list as one block;
    // what WriteMacros answers. The device info must be read before.
    int WriteMacroBlock(std::span<const int> macros);
    // What the device holds at `offset` of its settings memory, as the page
    // last read or wrote it. A device that later reads back otherwise lost
    // its settings (its power, a reset while away) rather than changed them
    // itself, which it tells with a sync request.
    void NoteHeldSettings(uint16_t offset, std::span<const uint8_t> bytes);
    // Reads the noted bytes again; true when they differ. False when nothing
    // is noted or the read fails.
    bool SettingsLost();
    // Whether a block may be sent now (the mouse asks its receiver too).
    virtual bool MacroDeviceReachable() { return commandProtocol_.IsOpen(); }
    // Beyond this many changed dots in one refresh, the rectangle around
    // them is repainted at once instead of each dot on its own.
    static constexpr std::size_t kSeparateDotRepaints = 16;
    // Repaints the dots whose light state a refresh changed.
    void RepaintDots(std::span<CDeviceKeyButtonUI* const> changed);

    // Runs fn(std::span<LedEntry>) under ledLock.
    template <typename F>
    auto WithLeds(F&& fn) {
        std::lock_guard lock(ledLock_);
        return fn(lighting::LedSpan(ledColours_));
    }
    template <typename F>
    auto WithLeds(F&& fn) const {
        std::lock_guard lock(ledLock_);
        return fn(std::span<const lighting::LedEntry>(ledColours_));
    }
    using BaseStep = void (*)(lighting::BaseEffectState&, const LightModeRecord&, uint64_t,
                              lighting::LedSpan);
    void RunBaseStep(BaseStep step);
    // The power block of a device whose battery is read only while the window
    // is shown and the receiver reaches it: read, kept and shown on the
    // page's power display. Nothing changes when the read fails.
    void ReadAndShowPower();
    // Outlines the key being edited while the key page is up, no other key.
    void ShowEditedKey();
    // The light record under its lock (the light thread reads it each pass).
    LightModeRecord LightRecord() const;
    void StoreLightRecord(const LightModeRecord& record);

    // One pass of the custom light list player and of the per-light modes;
    // run by the light threads of the device classes.
    void PlayCustomLights(uint64_t nowMs);
    void RunPerLightModes(uint64_t nowMs);
    void SetCustomLights(std::vector<lighting::CustomLightEntry> list);
    void SetPerLightRecords(std::vector<LightModeRecord> records, uint64_t nowMs);

    // What a kind puts into the light loop the mouse, pad and headset share.
    struct LightLoopSteps {
        // One pass of the kind's effect at `tick` over the lights; false when
        // the effect has no step, and the custom light list plays instead.
        std::function<bool(const LightModeRecord& record, uint64_t tick)> effectPass;
        bool perLightModes = true;
        // After every wake on which the device is open and idle: whatever the
        // thread owes the device (a frame the page asked for).
        std::function<void()> afterPasses = {};
    };
    // Starts `thread` on the light loop: one pass per millisecond tick that
    // has passed since the last wake, so the animation keeps its pace however
    // often the thread wakes; a picture that stands still is looked at less
    // often, and `thread`'s Nudge (a new setting) wakes it at once. `bound`
    // is the thread's stop bound.
    void StartLightLoop(WorkerThread& thread, LightLoopSteps steps,
                        std::chrono::milliseconds bound);
    // Whether the synchronised effect paints this page's lights now: the
    // page's own effect then rests.
    virtual bool SyncPaintsLights() const { return FollowsSyncEffect(); }

    // Posts `message` to the device's own loop target from any thread; the
    // UI thread runs OnDeviceMessage. False before Initialize.
    bool PostToDevice(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    virtual void OnDeviceMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Registers the loop target; Initialize does it once the page has a manager.
    void RegisterDeviceTarget();
    uint64_t NowMs() const;

    ReportProtocol commandProtocol_;
    ReportProtocol eventProtocol_;
    std::array<uint8_t, ReportProtocol::kInfoSize> deviceInfo_{};

    ui::CControlUI* lightPanel_ = nullptr;
    ui::CControlUI* picturePanel_ = nullptr;
    ui::CControlUI* optionEntry_ = nullptr;
    ui::CControlUI* powerControl_ = nullptr;
    ui::CControlUI* functionSwitch_ = nullptr;
    ui::CControlUI* keyFunctionSwitch_ = nullptr;

    std::string layoutFile_;
    loop::TargetId ownerWindow_ = 0;
    std::string lightControlName_;
    std::string kindName_;
    std::filesystem::path dataRoot_;
    std::filesystem::path defaultData_;
    uint16_t kind_ = 0;
    uint16_t collectionRole_ = 0;
    int keyCount_ = 0;
    int lightCount_ = 0;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    int optionIndex_ = -1;
    int selectedKey_ = -1;
    std::atomic<int> functionMode_{kLightingFunction};  // read by the light thread
    int defaultsIndex_ = 0;
    std::vector<CDeviceKeyButtonUI*> keyButtons_;
    std::vector<CDeviceKeyButtonUI*> lightButtons_;
    std::map<int, std::string> keyTextMap_;
    std::array<int, 3> audioLightRecord_{};
    InterfaceSlot identity_;

    std::atomic<int> syncLighting_{0};
    std::atomic<int> syncSourceActive_{0};
    std::function<void()> refreshed_;
    std::atomic<int> lightControl_{1};
    std::atomic<int> windowActive_{1};
    std::atomic<int> powerPollPaused_{0};
    std::atomic<int> asleep_{0};
    struct HeldMemory {
        uint16_t offset = 0;
        std::vector<uint8_t> bytes;
    };
    std::optional<HeldMemory> heldMemory_;
    bool hasBattery_ = false;
    std::array<uint8_t, 6> powerStatus_{};

    // The light thread's data.
    mutable std::mutex ledLock_;
    std::vector<lighting::LedEntry> ledColours_;
    mutable std::mutex recordLock_;
    LightModeRecord lightRecord_;
    lighting::BaseEffectState baseEffect_;  // light thread only
    std::mutex reactiveLock_;
    lighting::ReactiveKeys reactive_;
    std::vector<LightModeRecord> perLightRecords_;
    lighting::PerLightModes perLightModes_;
    bool perLightInUse_ = false;  // some record writes its light
    std::mutex listLock_;
    std::vector<lighting::CustomLightEntry> customLights_;
    lighting::CustomLightPlayer customPlayer_;  // light thread only

private:
    IAudioLightPanel* AudioLightPanel() const;
    void RunLightLoop(WorkerThread& thread, std::stop_token stop, const LightLoopSteps& steps);
    void ShowBatteryArea();

    class LoopTarget;
    std::unique_ptr<LoopTarget> loopTarget_;
    std::atomic<loop::MessageLoop*> loopPtr_{nullptr};
    std::atomic<loop::TargetId> targetId_{0};
    bool notifierAdded_ = false;
};

// The colour word of a light dot: red + 256 * green + 65536 * blue.
constexpr uint32_t LightColorWord(const lighting::LedEntry& led) {
    return static_cast<uint32_t>(led.red) | static_cast<uint32_t>(led.green) << 8 |
           static_cast<uint32_t>(led.blue) << 16;
}

// The device page that holds `control`, or null.
COvantisUSBDevice* DeviceOf(ui::CControlUI* control);

}  // namespace halvorn
