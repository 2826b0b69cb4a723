#include "panels/system/keyboard_system_panel.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "device/supported_interfaces.h"
#include "models/keyboard_device.h"
#include "panels/settings_write.h"
#include "platform/fs/json_file.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/controls/slider.h"
#include "profile/json_fields.h"
#include "profile/record_json.h"
#include "profile/text_utils.h"

namespace halvorn {

namespace {

constexpr std::string_view kPollingPrefix = "polling_rate_option_";
constexpr std::string_view kRepeatDelayPrefix = "repeat_delay_check_";
constexpr std::string_view kKey6Option = "6flag_option";
constexpr std::string_view kWFlagOption = "wflag_option";
constexpr std::string_view kWinLockOption = "winlockflag_option";
constexpr std::string_view kRepeatRateSlider = "repeat_rate_slider";
constexpr std::string_view kResetRepeatButton = "reset_repeat_btn";
constexpr std::string_view kDefaultButton = "default_btn";
constexpr int kChoiceCount = 4;

enum class Write { kProfileOnly, kAndKeyboard };

// Who is told when the keyboard refuses a change, for the handler running.
struct Context {
    COvantisKeyboardDevice& keyboard;
    IPrompts* prompts;
};

void Store(const Context& at, const KeyboardSystemRecord& record, Write write) {
    at.keyboard.SetSystemSettings(record);
    at.keyboard.SaveProfile();
    // A refused block puts the tab back on what the keyboard holds.
    if (write == Write::kAndKeyboard) WriteDeviceSettings(at.keyboard, at.prompts);
}

uint16_t Flag(const ui::COptionUI& option) { return option.IsSelected() ? 1 : 0; }

// A numbered option chosen: the polling rate or the repeat delay. `clicked`:
// a click on the option that already shows, which chooses it only when the
// held value differs (a stored value out of range shows as option 0, and
// clicking that option must store 0).
bool HandleChoice(const ui::COptionUI& option, const Context& at, bool clicked) {
    COvantisKeyboardDevice& keyboard = at.keyboard;
    std::string prefix;
    int number = 0;
    if (!SplitNameIndex(option.GetName(), prefix, number)) return false;
    const bool polling = SameTextIgnoringCase(prefix, kPollingPrefix);
    const bool delay = SameTextIgnoringCase(prefix, kRepeatDelayPrefix);
    // Only the option that became selected stands for a choice; numbers the
    // tab does not offer would be stored while option 0 shows.
    if ((!polling && !delay) || number < 0 || number >= kChoiceCount) return false;
    if (!option.IsSelected()) return false;
    KeyboardSystemRecord record = keyboard.SystemSettings();
    if (clicked && (polling ? record.pollingRate : record.repeatDelay) == number) return false;
    if (polling) {
        keyboard.SetPollingRate(number);
        record.pollingRate = static_cast<uint16_t>(number);
        Store(at, record, Write::kAndKeyboard);
    } else {
        keyboard.SetRepeatDelay(number);
        record.repeatDelay = static_cast<uint16_t>(number);
        Store(at, record, Write::kProfileOnly);
    }
    return true;
}

bool HandleFlag(const ui::COptionUI& option, const Context& at) {
    const std::string& name = option.GetName();
    KeyboardSystemRecord record = at.keyboard.SystemSettings();
    if (name == kKey6Option) {
        record.key6Flag = Flag(option);
    } else if (name == kWFlagOption) {
        record.wFlag = Flag(option);
    } else if (name == kWinLockOption) {
        record.winFlag = Flag(option);
    } else {
        return false;
    }
    Store(at, record, Write::kAndKeyboard);
    return true;
}

bool HandleRepeatRate(const ui::CSliderUI& slider, const Context& at) {
    if (slider.GetName() != kRepeatRateSlider) return false;
    // The record holds 16 bits; a skin range beyond them is cut, not wrapped.
    const int value = std::clamp(slider.GetValue(), 0, int{std::numeric_limits<uint16_t>::max()});
    KeyboardSystemRecord record = at.keyboard.SystemSettings();
    record.repeat = static_cast<uint16_t>(value);
    Store(at, record, Write::kProfileOnly);
    return true;
}

// The system record of the kind's default profile.
KeyboardSystemRecord DefaultSystem(const COvantisKeyboardDevice& keyboard) {
    const Json::Value defaults = ReadJsonValue(keyboard.DefaultProfilePath());
    const Json::Value& devices = MemberOf(defaults, "Device");
    const Json::Value& first = devices.isArray() && !devices.empty() ? devices[0u] : devices;
    return KeyboardSystemFromJson(MemberOf(first, "SystemStages"));
}

// The repeat settings, or the whole tab, back to the defaults.
bool HandleDefaultsButton(std::string_view name, const Context& at) {
    COvantisKeyboardDevice& keyboard = at.keyboard;
    const KeyboardSystemRecord defaults = DefaultSystem(keyboard);
    if (name == kResetRepeatButton) {
        KeyboardSystemRecord record = keyboard.SystemSettings();
        record.repeat = defaults.repeat;
        record.repeatDelay = defaults.repeatDelay;
        Store(at, record, Write::kProfileOnly);
    } else if (name == kDefaultButton) {
        Store(at, defaults, Write::kAndKeyboard);
    } else {
        return false;
    }
    keyboard.ShowSystemSettings();
    return true;
}

}  // namespace

bool HandleKeyboardSystemNotify(const ui::TNotifyUI& msg, COvantisUSBDevice& device,
                                IPrompts* prompts) {
    if (msg.sender == nullptr || device.Kind() != device_kind::kKeyboard) return false;
    auto* keyboard = dynamic_cast<COvantisKeyboardDevice*>(&device);
    // A control of another page (the mouse has polling options too) is not ours.
    if (keyboard == nullptr || DeviceOf(msg.sender) != &device) return false;
    const Context at{*keyboard, prompts};
    if (msg.type == ui::notify_type::kSelectChanged) {
        const auto* option = dynamic_cast<const ui::COptionUI*>(msg.sender);
        if (option == nullptr) return false;
        return HandleChoice(*option, at, false) || HandleFlag(*option, at);
    }
    if (msg.type == ui::notify_type::kClick) {
        if (HandleDefaultsButton(msg.sender->GetName(), at)) return true;
        // A click that selects an option comes before its "selectchanged":
        // the option is not selected yet, so only a click on the shown one acts.
        const auto* option = dynamic_cast<const ui::COptionUI*>(msg.sender);
        return option != nullptr && HandleChoice(*option, at, true);
    }
    if (msg.type == ui::notify_type::kValueChanged) {
        const auto* slider = dynamic_cast<const ui::CSliderUI*>(msg.sender);
        return slider != nullptr && HandleRepeatRate(*slider, at);
    }
    return false;
}

}  // namespace halvorn
