/*
 * Routes the mouse performance page's notifications to the mouse model. Option toggles, slider
 * values, focus leaving a DPI edit and clicks are matched by control name, or by a name prefix and
 * a number. Each change is applied to the device, stored in its records and saved to the profile.
 * DPI stages and the polling rate are also written to the device, while pointer precision,
 * scrolling, pointer speed and double-click time are only stored and saved. A true return means
 * the notification was handled here.
 */
#include "panels/performance/mouse_performance_panel.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "models/mouse_device.h"
#include "panels/settings_write.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/controls/slider.h"
#include "profile/text_utils.h"

namespace halvorn {

namespace {

// These are compared with the prefix NumberedOf splits from a name, and the number is
// range-checked before any use.
constexpr std::string_view kEnablePrefix = "DPI_enable_check_";
constexpr std::string_view kSelectPrefix = "DPI_select_check_";
constexpr std::string_view kSliderPrefix = "DPI_slider_";
constexpr std::string_view kEditPrefix = "DPI_edit_";
constexpr std::string_view kColourPrefix = "DPI_color_option_";
constexpr std::string_view kPollingPrefix = "polling_rate_option_";
constexpr std::string_view kDesktopPrefix = "windowdeviceset_";
constexpr std::string_view kPrecisionCheck = "pointer_precision_check";
constexpr std::string_view kScrollPageCheck = "scrolls_page_check";
constexpr std::string_view kPointerSpeedSlider = "pointer_speed_slider";
constexpr std::string_view kScrollSpeedSlider = "scroll_speed_slider";
constexpr std::string_view kDoubleClickSlider = "double_click_slider";
constexpr int kStageCount = static_cast<int>(mouse::kMaxDpiStages);
constexpr int kPollingOptions = 5;

// Both members are references, so a Context lasts only while one notification is handled.
struct Context {
    COvantisMouseDevice& mouse;
    const MousePerformanceContext& reach;
};

// A numbered control of the tabs: its prefix and number, or nothing.
struct Numbered {
    std::string prefix;
    int number = -1;
};
Numbered NumberedOf(const ui::CControlUI& control) {
    Numbered out;
    // A name that does not split gives number -1, which every caller's range check rejects.
    if (!SplitNameIndex(control.GetName(), out.prefix, out.number)) return {};
    return out;
}

// For example, -5 becomes 0 and 70000 becomes 65535.
uint16_t Word(int value) { return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF)); }

// The held stages, at least up to `stage`.
std::vector<DpiStageRecord> StagesThrough(const COvantisMouseDevice& mouse, int stage) {
    // The copy is padded with default records so that index `stage` is in range: with two held
    // stages and stage 4, the size becomes 5.
    std::vector<DpiStageRecord> stages = mouse.DpiStages();
    if (stages.size() <= static_cast<std::size_t>(stage)) {
        stages.resize(static_cast<std::size_t>(stage) + 1);
    }
    return stages;
}

// Store and write: the records, the saved profile, the mouse's block.
void StoreAndWrite(const Context& at, std::vector<DpiStageRecord> stages) {
    at.mouse.StoreDpiStages(std::move(stages));
    at.mouse.SaveProfile();
    WriteDeviceSettings(at.mouse, at.reach.prompts);
}

void StoreSystem(const Context& at, const MouseSystemRecord& record, bool write) {
    at.mouse.StoreSystemSettings(record);
    at.mouse.SaveProfile();
    // write is false for changes kept only in the records and the profile.
    if (write) WriteDeviceSettings(at.mouse, at.reach.prompts);
}

void SetStageValueOf(const Context& at, int stage, int value) {
    at.mouse.SetStageValue(stage, value);
    // The record takes the value read back from the model after SetStageValue, not the raw input.
    std::vector<DpiStageRecord> stages = StagesThrough(at.mouse, stage);
    stages[static_cast<std::size_t>(stage)].SetDpiX(Word(at.mouse.GetStageValue(stage)));
    StoreAndWrite(at, std::move(stages));
}

bool HandleOptionChange(const ui::COptionUI& option, const Context& at) {
    const std::string& name = option.GetName();
    COvantisMouseDevice& mouse = at.mouse;
    if (name == kPrecisionCheck) {
        MouseSystemRecord record = mouse.SystemSettings();
        record.pointerPrecision = option.IsSelected() ? 1 : 0;
        StoreSystem(at, record, false);
        return true;
    }
    if (name == kScrollPageCheck) {
        const bool page = option.IsSelected();
        // The page setting changes while the current scroll speed is kept, and the record is then
        // read from the model after the call.
        mouse.SetScrolling(page, mouse.GetScrollSpeed());
        StoreSystem(at, mouse.SystemSettings(), false);
        return true;
    }
    const Numbered n = NumberedOf(option);
    if (n.prefix == kPollingPrefix && n.number >= 0 && n.number < kPollingOptions) {
        // Only the option that became selected stands for the choice.
        if (!option.IsSelected()) return false;
        mouse.SetPollingOption(n.number);
        MouseSystemRecord record = mouse.SystemSettings();
        // Of the system settings, only the polling choice is also written to the device.
        record.pollingStage = static_cast<uint16_t>(n.number);
        StoreSystem(at, record, true);
        return true;
    }
    // From here on the number is a DPI stage in 0 .. kStageCount - 1; other prefixes fall through
    // to false.
    if (n.number < 0 || n.number >= kStageCount) return false;
    if (n.prefix == kEnablePrefix) {
        const bool on = option.IsSelected();
        mouse.SetStageEnabled(n.number, on);
        std::vector<DpiStageRecord> stages = StagesThrough(mouse, n.number);
        stages[static_cast<std::size_t>(n.number)].active = on ? 1 : 0;
        StoreAndWrite(at, std::move(stages));
        return true;
    }
    if (n.prefix == kSelectPrefix) {
        if (!option.IsSelected()) return false;
        mouse.SetCurrentStage(n.number);
        // StagesThrough with the last stage makes sure that all kStageCount records exist. The
        // loop re-sets every stage value and copies it into its record, so the whole table matches
        // the model after the stage switch.
        std::vector<DpiStageRecord> stages = StagesThrough(mouse, kStageCount - 1);
        for (int i = 0; i < kStageCount; ++i) {
            const int value = mouse.GetStageValue(i);
            mouse.SetStageValue(i, value);
            stages[static_cast<std::size_t>(i)].SetDpiX(Word(value));
        }
        StoreAndWrite(at, std::move(stages));
        return true;
    }
    return false;
}

bool HandleSlider(const ui::CSliderUI& slider, const Context& at, bool dragging) {
    const std::string& name = slider.GetName();
    COvantisMouseDevice& mouse = at.mouse;
    const Numbered n = NumberedOf(slider);
    if (n.prefix == kSliderPrefix && n.number >= 0 && n.number < kStageCount) {
        if (dragging) {
            // While dragging, only the model follows; the store and the write happen on the final
            // kValueChanged.
            mouse.SetStageValue(n.number, slider.GetValue());
        } else {
            SetStageValueOf(at, n.number, slider.GetValue());
        }
        return true;
    }
    // A drag of any other slider is not handled.
    if (dragging) return false;
    MouseSystemRecord record = mouse.SystemSettings();
    if (name == kPointerSpeedSlider) {
        record.mouseSpeed = Word(slider.GetValue());
    } else if (name == kDoubleClickSlider) {
        record.doubleClickTime = Word(slider.GetValue());
    } else if (name == kScrollSpeedSlider) {
        // The scroll slider sets the model's scrolling with page mode off and the new speed, and
        // the record is read back from the model.
        mouse.SetScrolling(false, slider.GetValue());
        record = mouse.SystemSettings();
    } else {
        return false;
    }
    StoreSystem(at, record, false);
    return true;
}

bool HandleClick(const ui::CControlUI& control, const Context& at) {
    const Numbered n = NumberedOf(control);
    // Number 0 opens the keyboard settings page and 1 the mouse page. When there is no desktop
    // object or the page does not open, the user is told, if prompts exist, and the click counts
    // as handled either way.
    if (n.prefix == kDesktopPrefix && (n.number == 0 || n.number == 1)) {
        const auto page =
            n.number == 0 ? desktop::SettingsPage::kKeyboard : desktop::SettingsPage::kMouse;
        const bool opened = at.reach.desktop != nullptr && at.reach.desktop->Open(page);
        if (!opened && at.reach.prompts != nullptr) {
            at.reach.prompts->Inform(message_text::kNoDesktopSettings, std::nullopt);
        }
        return true;
    }
    if (n.prefix != kColourPrefix || n.number < 0 || n.number >= kStageCount) return false;
    // With no picker, or when the pick returns nothing, the click is handled and nothing changes;
    // the stage's current colour is offered as the start.
    if (!at.reach.pickColour) return true;
    const std::optional<uint32_t> colour = at.reach.pickColour(at.mouse.GetStageColour(n.number));
    if (!colour) return true;
    at.mouse.SetStageColour(n.number, *colour);
    std::vector<DpiStageRecord> stages = StagesThrough(at.mouse, n.number);
    auto& stage = stages[static_cast<std::size_t>(n.number)];
    stage = mouse::WithStageArgb(stage, *colour);
    StoreAndWrite(at, std::move(stages));
    return true;
}

}  // namespace

bool HandleMousePerformanceNotify(const ui::TNotifyUI& msg, COvantisUSBDevice& device,
                                  const MousePerformanceContext& context) {
    // The device has to be a mouse, and the sender has to belong to this device.
    if (msg.sender == nullptr) return false;
    auto* mouse = dynamic_cast<COvantisMouseDevice*>(&device);
    // A control of another page (the keyboard has polling options too) is not ours.
    if (mouse == nullptr || DeviceOf(msg.sender) != &device) return false;
    const Context at{*mouse, context};
    if (msg.type == ui::notify_type::kSelectChanged) {
        const auto* option = dynamic_cast<const ui::COptionUI*>(msg.sender);
        return option != nullptr && HandleOptionChange(*option, at);
    }
    if (msg.type == ui::notify_type::kValueChanged ||
        msg.type == ui::notify_type::kMoveValueChanged) {
        const auto* slider = dynamic_cast<const ui::CSliderUI*>(msg.sender);
        return slider != nullptr &&
               HandleSlider(*slider, at, msg.type == ui::notify_type::kMoveValueChanged);
    }
    if (msg.type == ui::notify_type::kKillFocus) {
        const Numbered n = NumberedOf(*msg.sender);
        if (n.prefix != kEditPrefix || n.number < 0 || n.number >= kStageCount) return false;
        // Leaving a stage's edit commits the value the mouse reads from that stage's box, using
        // the same path as a released slider.
        SetStageValueOf(at, n.number, mouse->GetStageValueFromBox(n.number));
        return true;
    }
    if (msg.type == ui::notify_type::kClick) return HandleClick(*msg.sender, at);
    return false;
}

}  // namespace halvorn
