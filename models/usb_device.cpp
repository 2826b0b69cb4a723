/*
 * Makes one device page both a skin container and the owner of its device's lighting, timers and
 * transfers. Initialize must follow SetKeyCount and SetLightCount, because it maps the picture's
 * buttons into the slots those calls size. The light thread writes ledColours_ through WithLeds
 * and the step functions. The refresh timer then copies those colours whole, paints the dots and
 * streams a frame to the device. Other threads reach the UI thread through PostToDevice, which the
 * LoopTarget forwards to OnDeviceMessage. Setting tabs map to function numbers that select pages
 * in the two tab layouts.
 */
#include "models/usb_device.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "controls/device_key_button.h"
#include "controls/mp_device_power.h"
#include "models/audio_light_panel.h"
#include "platform/fs/data_folders.h"
#include "platform/trace/trace.h"
#include "platform/ui/paint_manager.h"
#include "profile/text_utils.h"

namespace halvorn {

namespace {

// 170 lights of three bytes fill 510 bytes, so one frame always fits in the 512-byte buffer.
constexpr std::size_t kFrameBytes = 512;
constexpr int kFrameLights = 170;
// The recoil panel, in the key function pages under the mouse picture.
constexpr int kRecoilFunction = 7;

// Caches the first successful lookup in `cache`. A failed lookup leaves it null, so the search
// runs again on the next call.
ui::CTabLayoutUI* FindTab(ui::CControlUI* page, ui::CControlUI*& cache, std::string_view name) {
    if (cache == nullptr) cache = page->FindSubControl(name);
    return dynamic_cast<ui::CTabLayoutUI*>(cache);
}

}  // namespace

// Forwards every message posted to the device's target to OnDeviceMessage and always answers 0.
class COvantisUSBDevice::LoopTarget : public loop::MessageTarget {
public:
    explicit LoopTarget(COvantisUSBDevice& device) : device_(device) {}
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        device_.OnDeviceMessage(message, wParam, lParam);
        return 0;
    }

private:
    COvantisUSBDevice& device_;
};

COvantisUSBDevice::COvantisUSBDevice(hid::Backend& backend)
    : commandProtocol_(backend), eventProtocol_(backend) {}

// The exchange clears the id while removing it. The notifier is removed only when
// RegisterDeviceTarget added it.
COvantisUSBDevice::~COvantisUSBDevice() {
    if (auto* loop = loopPtr_.load(); loop != nullptr && targetId_.load() != 0) {
        loop->RemoveTarget(targetId_.exchange(0));
    }
    if (notifierAdded_ && GetManager() != nullptr) GetManager()->RemoveNotifier(this);
}

// The target is registered first, so PostToDevice works even on a page without a light picture. An
// empty light control name empties both counts and both button lists.
void COvantisUSBDevice::Initialize() {
    RegisterDeviceTarget();
    if (lightControlName_.empty()) {
        keyCount_ = 0;
        lightCount_ = 0;
        keyButtons_.clear();
        lightButtons_.clear();
        return;
    }
    picturePanel_ = FindControl(
        [this](ui::CControlUI* c) { return c != this && c->GetClass() == "SelectPanel"; });
    if (picturePanel_ == nullptr) return;
    // The predicate always answers false, so the search only visits each control. Indices outside
    // the current counts are dropped, so buttons map only after SetKeyCount and SetLightCount. A
    // button named "key_3" with user data "light_12" fills keyButtons_[3] and lightButtons_[12].
    picturePanel_->FindControl([this](ui::CControlUI* c) {
        auto* button = dynamic_cast<CDeviceKeyButtonUI*>(c);
        if (button == nullptr) return false;
        std::string prefix;
        int index = 0;
        if (SplitNameIndex(button->GetName(), prefix, index)) {
            if (prefix == "key_" && index >= 0 && index < keyCount_) keyButtons_[index] = button;
            if (prefix == "light_" && index >= 0 && index < lightCount_) {
                lightButtons_[index] = button;
            }
        }
        // This is checked after the name, so a light index in user data replaces one taken from
        // the name.
        if (SplitNameIndex(button->GetUserData(), prefix, index) && prefix == "light_" &&
            index >= 0 && index < lightCount_) {
            lightButtons_[index] = button;
        }
        return false;
    });
    for (auto* dot : lightButtons_) {
        if (dot == nullptr) continue;
        dot->SetLightState(255, 255, true);
        dot->SetLightState(0xFFFFFF, 255, true);
    }
}

// Safe to repeat: the notifier is added once and the target is created once. Without a manager
// nothing is registered, and PostToDevice keeps answering false.
void COvantisUSBDevice::RegisterDeviceTarget() {
    auto* manager = GetManager();
    if (manager == nullptr) return;
    if (!notifierAdded_) {
        manager->AddNotifier(this);
        notifierAdded_ = true;
    }
    if (targetId_.load() != 0) return;
    loopTarget_ = std::make_unique<LoopTarget>(*this);
    loopPtr_.store(&manager->Loop());
    targetId_.store(manager->Loop().AddTarget(loopTarget_.get()));
}

bool COvantisUSBDevice::PostToDevice(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto* loop = loopPtr_.load();
    auto id = targetId_.load();
    return loop != nullptr && id != 0 && loop->Post(id, message, wParam, lParam);
}

// The base class does nothing with any message.
void COvantisUSBDevice::OnDeviceMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    (void)message, (void)wParam, (void)lParam;
}

// Uses the steady clock, so effect timings are not moved by changes to the wall clock.
uint64_t COvantisUSBDevice::NowMs() const {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void COvantisUSBDevice::Notify(ui::TNotifyUI& msg) {
    // Forwards only when looking up the sender's name in this page finds that same control. A
    // control with the same name in another page is ignored.
    if (msg.sender == nullptr || msg.sender->GetName().empty()) return;
    if (FindSubControl(msg.sender->GetName()) != msg.sender) return;
    Trace("测试成功   、n");
    LoopDispatch(msg);
}

// --- Lighting -----------------------------------------------------------------

LightModeRecord COvantisUSBDevice::LightRecord() const {
    // Returned by copy under the lock, so the light thread never sees a half-written record.
    std::lock_guard lock(recordLock_);
    return lightRecord_;
}

void COvantisUSBDevice::StoreLightRecord(const LightModeRecord& record) {
    std::lock_guard lock(recordLock_);
    lightRecord_ = record;
}

LightModeRecord COvantisUSBDevice::GetLightInfo() const { return LightRecord(); }

const std::vector<EffectListEntry>& COvantisUSBDevice::EffectList() const {
    // The base kind offers no effects; the static empty list keeps the returned reference valid.
    static const std::vector<EffectListEntry> none;
    return none;
}

const std::vector<std::string>& COvantisUSBDevice::MacroNames() const {
    static const std::vector<std::string> none;
    return none;
}

void COvantisUSBDevice::SetLightInfo(const LightModeRecord& record) { StoreLightRecord(record); }

// The record and the time are taken before ledLock_ is held, so recordLock_ and ledLock_ are never
// held together here.
void COvantisUSBDevice::RunBaseStep(BaseStep step) {
    const auto record = LightRecord();
    const auto now = NowMs();
    WithLeds([&](lighting::LedSpan leds) { step(baseEffect_, record, now, leds); });
}

void COvantisUSBDevice::StepBreathing() { RunBaseStep(lighting::StepBreathing); }
void COvantisUSBDevice::StepBreathingFourColours() {
    RunBaseStep(lighting::StepBreathingFourColours);
}
void COvantisUSBDevice::StepStatic() { RunBaseStep(lighting::StepStatic); }
void COvantisUSBDevice::StepSpectrum() { RunBaseStep(lighting::StepSpectrum); }
void COvantisUSBDevice::StepBlink() { RunBaseStep(lighting::StepBlink); }
void COvantisUSBDevice::StepBlinkFourColours() { RunBaseStep(lighting::StepBlinkFourColours); }

void COvantisUSBDevice::StepOff() {
    WithLeds([](lighting::LedSpan leds) { lighting::StepOff(leds); });
}

void COvantisUSBDevice::RepaintDots(std::span<CDeviceKeyButtonUI* const> changed) {
    // With kSeparateDotRepaints at 16, up to 16 dots are invalidated one by one. From 17 dots on,
    // their bounding rectangle is repainted once.
    if (changed.size() <= kSeparateDotRepaints) {
        for (auto* dot : changed) dot->InvalidateLight();
        return;
    }
    // An animated effect changes every dot in every frame: one rectangle
    // costs the window one repaint request instead of a region of many.
    ui::Rect around;
    // Hidden dots and empty rectangles are skipped. Dots at (0,0,10,10) and (20,5,30,15) give
    // (0,0,30,15); if every dot is skipped, nothing is repainted.
    for (const auto* dot : changed) {
        const ui::Rect& pos = dot->GetPos();
        if (!dot->IsVisible() || pos.Empty()) continue;
        if (around.Empty()) {
            around = pos;
            continue;
        }
        around = {std::min(around.left, pos.left), std::min(around.top, pos.top),
                  std::max(around.right, pos.right), std::max(around.bottom, pos.bottom)};
    }
    if (auto* manager = GetManager(); manager != nullptr && !around.Empty()) {
        manager->InvalidateLights(around);
    }
}

void COvantisUSBDevice::RefreshLightFrame() {
    // Skipped while the host does not hold the light control or the system sleeps.
    if (!LightControl() || Asleep()) return;
    // Taken once, so ledLock_ is not held while dots are painted.
    const auto leds = LedSnapshot();
    std::array<uint8_t, kFrameBytes> frame{};
    for (std::size_t i = 0; i < leds.size(); ++i) {
        const auto& led = leds[i];
        if (i < lightButtons_.size() && lightButtons_[i] != nullptr &&
            lightButtons_[i]->IsVisible()) {
            lightButtons_[i]->SetLightState(LightColorWord(led), led.brightness, true);
        }
        if (i < static_cast<std::size_t>(kFrameLights)) {
            // Each colour channel is scaled by the light's brightness before it goes into the
            // frame.
            frame[3 * i] = lighting::Scale(led.red, led.brightness);
            frame[3 * i + 1] = lighting::Scale(led.green, led.brightness);
            frame[3 * i + 2] = lighting::Scale(led.blue, led.brightness);
        }
    }
    // The dots were updated above even here; only the device stream is skipped in receiver mode or
    // without lights.
    if (commandProtocol_.ReceiverMode() || lightCount_ == 0) return;
    // Sends three bytes per light, capped at 510: 21 lights send 63 bytes, 200 lights send 510.
    const auto length = std::min<std::size_t>(3 * static_cast<std::size_t>(lightCount_),
                                              3 * static_cast<std::size_t>(kFrameLights));
    // Any answer other than 1 pauses the calling thread for 200 ms before the next refresh.
    if (commandProtocol_.StreamLightData(std::span(frame).first(length)) != 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

void COvantisUSBDevice::SetLedEntry(int index, const lighting::LedEntry& entry) {
    std::lock_guard lock(ledLock_);
    // Writes outside the light count are ignored, and such reads return a default entry.
    if (index >= 0 && index < static_cast<int>(ledColours_.size())) ledColours_[index] = entry;
}

lighting::LedEntry COvantisUSBDevice::GetLedEntry(int index) const {
    std::lock_guard lock(ledLock_);
    if (index >= 0 && index < static_cast<int>(ledColours_.size())) return ledColours_[index];
    return {};
}

void COvantisUSBDevice::ShowSyncLight(lighting::Rgb colour, uint8_t brightness) {
    WithLeds([&](lighting::LedSpan leds) {
        for (lighting::LedEntry& led : leds) lighting::SetLed(led, colour, brightness);
    });
}

std::vector<lighting::LedEntry> COvantisUSBDevice::LedSnapshot() const {
    std::lock_guard lock(ledLock_);
    return ledColours_;
}

void COvantisUSBDevice::SetCustomLights(std::vector<lighting::CustomLightEntry> list) {
    std::lock_guard lock(listLock_);
    customLights_ = std::move(list);
}

// Only the current entry is copied under listLock_. Rendering then holds ledLock_ alone, and an
// empty list turns every light off.
void COvantisUSBDevice::PlayCustomLights(uint64_t nowMs) {
    std::optional<lighting::CustomLightEntry> entry;
    {
        std::lock_guard lock(listLock_);
        entry = customPlayer_.Current(customLights_);
    }
    if (!entry) {
        StepOff();
        return;
    }
    const int speed = LightRecord().speed;
    WithLeds([&](lighting::LedSpan leds) { customPlayer_.Render(*entry, speed, nowMs, leds); });
    // Expiry advances the player under listLock_, so the list does not change while it moves on.
    if (customPlayer_.Expired(*entry, nowMs)) {
        std::lock_guard lock(listLock_);
        customPlayer_.Advance(nowMs);
    }
}

void COvantisUSBDevice::SetPerLightRecords(std::vector<LightModeRecord> records, uint64_t nowMs) {
    std::lock_guard lock(reactiveLock_);
    perLightRecords_ = std::move(records);
    // Records beyond kKeyLightCount are dropped.
    if (perLightRecords_.size() > static_cast<std::size_t>(lighting::kKeyLightCount)) {
        perLightRecords_.resize(lighting::kKeyLightCount);
    }
    // Resets the per-light mode timing to `nowMs` for the new list.
    perLightModes_.Reset(perLightRecords_, nowMs);
    // Inactive breathing and colour-wheel lights are left alone; a list of
    // only those writes nothing and needs no pass.
    perLightInUse_ =
        std::any_of(perLightRecords_.begin(), perLightRecords_.end(), [](const LightModeRecord& r) {
            // For example, a list whose records are all invalid with selectItem 3 leaves the flag
            // false, so RunPerLightModes returns at once.
            return r.valid != 0 || r.selectItem == 1 || r.selectItem == 2 || r.selectItem == 4;
        });
}

void COvantisUSBDevice::RunPerLightModes(uint64_t nowMs) {
    std::lock_guard lock(reactiveLock_);
    if (!perLightInUse_) return;
    // ledLock_ is taken inside reactiveLock_ here, so no code may take them in the opposite order.
    WithLeds([&](lighting::LedSpan leds) { perLightModes_.Pass(perLightRecords_, nowMs, leds); });
}

void COvantisUSBDevice::FadeReactiveKeys(int key, int effect) {
    std::lock_guard lock(reactiveLock_);
    lighting::FadeReactiveKey(reactive_, key, effect);
}

void COvantisUSBDevice::MarkPressedKeys() {
    std::lock_guard lock(reactiveLock_);
    lighting::MarkPressedKeys(reactive_);
}

void COvantisUSBDevice::RotateWaveRing(bool forward) {
    std::lock_guard lock(reactiveLock_);
    lighting::RotateWaveRing(reactive_, forward);
}

void COvantisUSBDevice::ClearReactiveState() {
    std::lock_guard lock(reactiveLock_);
    lighting::ClearReactiveState(reactive_);
}

// --- Page -----------------------------------------------------------------------

void COvantisUSBDevice::SelectKey(int index) {
    selectedKey_ = index;
    ShowEditedKey();
}

void COvantisUSBDevice::ShowEditedKey() {
    // With selectedKey_ at -1, or any page but the key page, no key is outlined.
    const bool keyPage = functionMode_.load() == kKeyAssignFunction;
    for (std::size_t i = 0; i < keyButtons_.size(); ++i) {
        if (keyButtons_[i] != nullptr) {
            keyButtons_[i]->SetEditing(keyPage && static_cast<int>(i) == selectedKey_);
        }
    }
}

int COvantisUSBDevice::FunctionSwitchOfTab(std::string_view tab) {
    struct TabPage {
        std::string_view tab;
        int functionSwitch;
    };
    // The tabs without a page on a device kind are hidden by the profile panel.
    static constexpr TabPage kTabPages[] = {
        {"deng_Op_tab", kLightingFunction},  {"key_Op_tab", kKeyAssignFunction},
        {"macro_Op_tab", kMacroFunction},    {"system_Op_tab", kSystemFunction},
        {"cursor_Op_tab", kPointerFunction}, {"6533_voice_Op_tab", kVoiceFunction},
        {"magic_Op_tab", kMagicFunction},    {"Virtual7.1_Op_tab", kSurroundFunction},
        {"shoot_Op_tab", kRecoilFunction},
    };
    // A name that is not in the table gives 0, which ShowFunctionTab reports as false.
    for (const TabPage& entry : kTabPages) {
        if (entry.tab == tab) return entry.functionSwitch;
    }
    return 0;
}

bool COvantisUSBDevice::ShowFunctionTab(std::string_view tab) {
    const int type = FunctionSwitchOfTab(tab);
    if (type == 0) return false;
    SetFunctionSwitch(type);
    return true;
}

void COvantisUSBDevice::SetFunctionSwitch(int type) {
    // Stored before remapping, so GetFunctionSwitch still answers 4 on a kind that shows the
    // recoil pages instead.
    functionMode_ = type;
    ShowEditedKey();
    auto* functions = FindTab(this, functionSwitch_, "device_function_switch");
    auto* keyFunctions = FindTab(this, keyFunctionSwitch_, "device_key_function_switch");
    auto select = [](ui::CTabLayoutUI* tab, int page) {
        if (tab != nullptr) tab->SelectItem(page);
    };
    // A kind other than keyboard or mouse has no pointer page, so 4 opens the same pages as 7.
    if (type == 4 && kind_ != device_kind::kKeyboard && kind_ != device_kind::kMouse) type = 7;
    switch (type) {
        // Keys and voice share function page 0 with key page 1. Macros and surround select
        // function page 1 and leave the key layout as it is.
        case 2:
        case 6:
            select(functions, 0);
            select(keyFunctions, 1);
            break;
        case 3:
        case 8:
            select(functions, 1);
            break;
        case 5:
            select(functions, 2);
            break;
        case 4:
            select(functions, 3);
            break;
        case 7:
            select(functions, 0);
            select(keyFunctions, 2);
            break;
        // Lighting (1) and unknown numbers show function page 0 with key page 0.
        default:
            select(functions, 0);
            select(keyFunctions, 0);
            break;
    }
}

IAudioLightPanel* COvantisUSBDevice::AudioLightPanel() const {
    // Null when no light panel is set or the panel does not show audio lighting.
    return dynamic_cast<IAudioLightPanel*>(lightPanel_);
}

void COvantisUSBDevice::SetAudioLightRecord(int a, int b, int c) {
    audioLightRecord_ = {a, b, c};
    if (IAudioLightPanel* panel = AudioLightPanel()) panel->ShowAudioLightRecord(audioLightRecord_);
}

std::array<int, 3> COvantisUSBDevice::GetAudioLightRecord() {
    // Prefers the values the panel shows, keeping them as the held record; without a panel the
    // held record is returned.
    if (IAudioLightPanel* panel = AudioLightPanel()) {
        audioLightRecord_ = panel->AudioLightRecordShown();
    }
    return audioLightRecord_;
}

void COvantisUSBDevice::SetKeyCount(int count) {
    // Negative counts become 0. Reassigning drops every mapped button, so Initialize must run
    // again to map them.
    keyCount_ = std::max(0, count);
    keyButtons_.assign(static_cast<std::size_t>(keyCount_), nullptr);
}

void COvantisUSBDevice::SetLightCount(int count) {
    lightCount_ = std::max(0, count);
    // Light buttons, LED colours and per-light records are all resized. The records are capped at
    // kKeyLightCount, and the per-light pass stays off until new records arrive.
    lightButtons_.assign(static_cast<std::size_t>(lightCount_), nullptr);
    {
        // The two locks are taken one after the other, never nested.
        std::lock_guard lock(ledLock_);
        ledColours_.assign(static_cast<std::size_t>(lightCount_), {});
    }
    std::lock_guard lock(reactiveLock_);
    perLightRecords_.assign(
        std::min<std::size_t>(static_cast<std::size_t>(lightCount_), lighting::kKeyLightCount), {});
    perLightInUse_ = false;
}

void COvantisUSBDevice::ReadAndShowPower() {
    // Skipped when the channel is closed, polling is paused, the system sleeps or the receiver
    // link query fails.
    if (!commandProtocol_.IsOpen() || PowerPollPaused() || Asleep() ||
        !commandProtocol_.QueryReceiverLink()) {
        return;
    }
    std::array<uint8_t, kPowerBlockSize> block{};
    if (commandProtocol_.ReadPowerBlock(block, 0) != kResultOk) return;
    // Byte 3 is replaced with whether the block came through the receiver.
    block[3] = commandProtocol_.ReceiverMode() ? 1 : 0;
    powerStatus_ = block;
    if (auto* display = dynamic_cast<CMpDevicePowerUI*>(powerControl_)) {
        display->ShowPowerStatus(block);
    }
}

void COvantisUSBDevice::SetBatteryFlag(bool flag) {
    hasBattery_ = flag;
    ShowBatteryArea();
}

void COvantisUSBDevice::SetPowerControl(ui::CControlUI* control) {
    powerControl_ = control;
    // Both setters refresh the area, so the battery flag and the control may be set in either
    // order.
    ShowBatteryArea();
}

// Only a device with a battery shows the battery area of its power display.
void COvantisUSBDevice::ShowBatteryArea() {
    // A power display gets the flag directly; any other control hides or shows its kBatteryArea
    // child.
    if (powerControl_ == nullptr) return;
    if (auto* display = dynamic_cast<CMpDevicePowerUI*>(powerControl_)) {
        display->SetBatteryVisible(hasBattery_);
        return;
    }
    if (ui::CControlUI* area = powerControl_->FindSubControl(kBatteryArea)) {
        area->SetVisible(hasBattery_);
    }
}

void COvantisUSBDevice::SetIdentity(const InterfaceSlot& slot) {
    identity_ = slot;
    kind_ = slot.kind;
    collectionRole_ = slot.collectionRole;
}

void COvantisUSBDevice::SetLightControl(bool on) {
    // The flag is stored in every case; turning it off sends the device nothing.
    lightControl_.store(on ? 1 : 0);
    // A sleeping keyboard is given the lighting when it wakes.
    if (on && kind_ == device_kind::kKeyboard && commandProtocol_.IsOpen() && !Asleep()) {
        commandProtocol_.TakeLightControl();
    }
}

void COvantisUSBDevice::SetPowerPollPaused(bool paused) {
    // Without a battery the pause request is ignored and polling stays as it was.
    if (hasBattery_) powerPollPaused_.store(paused ? 1 : 0);
}

uint16_t COvantisUSBDevice::FirmwareVersion() const {
    // The const_cast is only there to reach WiredChannel from a const method. Unless both channels
    // are open, the answer is 0.
    auto& wired = const_cast<ReportProtocol&>(commandProtocol_).WiredChannel();
    return commandProtocol_.IsOpen() && wired.IsOpen() ? wired.GetAttributes().version : 0;
}

std::filesystem::path COvantisUSBDevice::DeviceDataFolder() const {
    // Empty when either the data root or the kind name is missing; otherwise the folder is created
    // as a side effect.
    if (dataRoot_.empty() || kindName_.empty()) return {};
    auto folder = dataRoot_ / kindName_;
    CreateFolder(folder);
    return folder;
}

std::filesystem::path COvantisUSBDevice::DefaultProfilePath() const {
    if (defaultData_.empty() || kindName_.empty()) return {};
    // For a kind named "mouse" this gives DefaultData/mouse.Json.
    return defaultData_ / (kindName_ + ".Json");
}

CDeviceKeyButtonUI* COvantisUSBDevice::KeyButton(int index) const {
    return index >= 0 && index < static_cast<int>(keyButtons_.size()) ? keyButtons_[index]
                                                                      : nullptr;
}

CDeviceKeyButtonUI* COvantisUSBDevice::LightButton(int index) const {
    return index >= 0 && index < static_cast<int>(lightButtons_.size()) ? lightButtons_[index]
                                                                        : nullptr;
}

// --- Timers ---------------------------------------------------------------------

void COvantisUSBDevice::StartDeviceTimer(int id, int elapseMs) {
    if (GetManager() == nullptr) return;
    // The owner is chosen at each call, so StopDeviceTimer reaches a timer only while optionEntry_
    // is the same as when it was started.
    GetManager()->SetTimer(optionEntry_ != nullptr ? optionEntry_ : this, id, elapseMs);
}

void COvantisUSBDevice::StopDeviceTimer(int id) {
    if (GetManager() == nullptr) return;
    GetManager()->KillTimer(optionEntry_ != nullptr ? optionEntry_ : this, id);
}

void COvantisUSBDevice::OnDeviceTimer(int id) {
    // One-shot timers stop themselves before running; the refresh and power timers repeat.
    switch (id) {
        case device_timer::kRefreshLights:
            RefreshLightFrame();
            break;
        case device_timer::kConnect:
            StopDeviceTimer(id);
            Connect();
            break;
        case device_timer::kSyncRequest:
            StopDeviceTimer(id);
            HandleSyncRequest();
            break;
        case device_timer::kPowerStatus:
            if (!PowerPollPaused() && !Asleep()) ReadPowerStatus();
            break;
        default:
            break;
    }
}

void COvantisUSBDevice::DoEvent(ui::UIEvent& event) {
    // Only timer events sent to this page itself run the device timers; all others go to the
    // layout.
    if (event.type == ui::UIEventType::Timer && event.sender == this) {
        OnDeviceTimer(event.timerId);
        return;
    }
    CHorizontalLayoutUI::DoEvent(event);
}

// For example, WriteMacros returning 3 shows message_text_16 with 3 and returns 3 without writing
// the key table. Returning -1 shows message_text_7, still writes the key table and returns -1.
int COvantisUSBDevice::ApplyProfileToDevice(const ShowMessageFn& show) {
    LoadProfile();
    ValidateMacroKeys();
    RefreshPage();
    WriteSettings(0, 0, 1, screenWidth_, screenHeight_);
    const auto used = CollectUsedMacros();
    const int result = WriteMacros(used);
    if (result > 0) {
        if (show) show("message_text_16", result);
        return result;
    }
    if (result == -1 && show) show("message_text_7", 0);
    // A key table the keyboard refuses is told like a macro block it refused.
    if (WriteCurrentKeyTable(0) != 1 && result == 0) {
        if (show) show("message_text_7", 0);
        return -1;
    }
    return result;
}

COvantisUSBDevice* DeviceOf(ui::CControlUI* control) {
    // The search starts with the control itself and climbs its parents.
    for (auto* c = control; c != nullptr; c = c->GetParent()) {
        if (auto* device = dynamic_cast<COvantisUSBDevice*>(c)) return device;
    }
    return nullptr;
}

}  // namespace halvorn
