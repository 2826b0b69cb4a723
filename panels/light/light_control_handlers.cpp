// The lighting panel's handlers: each reads the panel, changes the current
// device's light record, stores and applies it, and shows the result.

#include <algorithm>
#include <string>

#include "device/supported_interfaces.h"
#include "models/keyboard_device.h"
#include "models/lighting/led_entry.h"
#include "models/lighting/light_tables.h"
#include "panels/light/light_control_ui.h"
#include "panels/light/light_names.h"
#include "panels/light/light_values.h"
#include "panels/light/mode_layout.h"
#include "panels/settings_write.h"
#include "platform/ui/controls/color_palette.h"
#include "platform/ui/controls/option.h"

namespace halvorn {

using namespace light::control;
namespace notify_type = ui::notify_type;

namespace {

// Effect code compared with EffectCode(). When it matches, a change to the custom keys or their
// group restarts the effect.
constexpr int kCustomKeysEffect = 21;

// Walks the parent chain from control itself upward. It returns true on reaching ancestor and
// false at the top.
bool Within(const ui::CControlUI* control, const ui::CControlUI* ancestor) {
    for (; control != nullptr; control = control->GetParent()) {
        if (control == ancestor) return true;
    }
    return false;
}

// Position of name in names, or -1. For example, the second entry gives 1, which callers use as
// the colour channel.
int ChannelOf(const auto& names, std::string_view name) {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Device kind codes to the kinds of the layout tables.
int LayoutKindOfDevice(int kind) {
    // Unlisted kinds map to 0, the same value KindOf treats as unset in deviceKind_.
    switch (kind) {
        case device_kind::kKeyboard:
        case device_kind::kKeyboardReceiver:
            return light::layout_kind::kKeyboard;
        case device_kind::kMouse:
        case device_kind::kMouseReceiver:
            return light::layout_kind::kMouse;
        case device_kind::kMousePad:
            return light::layout_kind::kMousePad;
        case device_kind::kHeadset:
            return light::layout_kind::kHeadset;
        default:
            return 0;
    }
}

// Only the three channels change; brightness, speed and every other field of record stay.
void SetColour(LightModeRecord& record, uint32_t argb) {
    record.red = light::RedOf(argb);
    record.green = light::GreenOf(argb);
    record.blue = light::BlueOf(argb);
}

}  // namespace

// The device's own light panel is preferred. Otherwise the device's control tree is searched for
// any CLightControlUI, giving null when none is found.
CLightControlUI* CLightControlUI::PanelOf(COvantisUSBDevice& device) {
    if (auto* panel = dynamic_cast<CLightControlUI*>(device.LightPanel())) return panel;
    return dynamic_cast<CLightControlUI*>(device.FindControl(
        [](ui::CControlUI* c) { return dynamic_cast<CLightControlUI*>(c) != nullptr; }));
}

// A panel with a nonzero deviceKind_ decides. Otherwise the device's kind code is mapped; for
// example, a mouse receiver gives the mouse layout kind.
int CLightControlUI::KindOf(COvantisUSBDevice& device) {
    if (CLightControlUI* panel = PanelOf(device); panel != nullptr && panel->deviceKind_ != 0) {
        return panel->deviceKind_;
    }
    return LayoutKindOfDevice(device.Kind());
}

// --- Routing ------------------------------------------------------------------------

bool CLightControlUI::HandleNotify(const ui::TNotifyUI& msg, COvantisUSBDevice& device) {
    if (msg.sender == nullptr) return false;
    // A control inside this panel goes first to the panel's own handlers and then to the
    // music-lighting handler.
    if (Owns(msg.sender)) return HandleOwnControl(msg, device) || HandleAudio(msg, device);
    // A key of the page's picture: a custom key colour while the lighting is shown.
    if (msg.type != notify_type::kClick || !Within(msg.sender, &device)) return false;
    const int key = light::NameIndex(msg.sender->GetName(), kKeyButtonPrefix);
    auto* keyboard = dynamic_cast<COvantisKeyboardDevice*>(&device);
    if (key < 0 || keyboard == nullptr ||
        device.GetFunctionSwitch() != COvantisUSBDevice::kLightingFunction) {
        return false;
    }
    keyboard->ToggleCustomKey(key);
    return true;
}

bool CLightControlUI::HandleOwnControl(const ui::TNotifyUI& msg, COvantisUSBDevice& device) {
    const std::string& name = msg.sender->GetName();
    // keyboard is non-null only on a keyboard layout whose device is a keyboard. Keyboard-only
    // controls otherwise do nothing but still count as handled.
    auto* keyboard = deviceKind_ == light::layout_kind::kKeyboard
                         ? dynamic_cast<COvantisKeyboardDevice*>(&device)
                         : nullptr;
    if (msg.type == notify_type::kItemSelect) {
        if (name == kModeCombo) {
            OnModeSelected(device);
        } else if (name == kCustomGroupCombo) {
            if (keyboard != nullptr) OnCustomGroupSelected(*keyboard);
        } else if (name == kZzccCombo) {
            if (keyboard != nullptr) OnZzccSelected(device);
        } else {
            return false;
        }
        return true;
    }
    if (msg.type == notify_type::kValueChanged) {
        const bool brightness = name == kBrightnessSlider;
        if (!brightness && name != kSpeedSlider) return false;
        // Clears the sync flag that OnSameMode sets before the record is changed.
        device.SetSyncLighting(false);
        LightModeRecord record = device.GetLightInfo();
        if (brightness) {
            const int value = GetBrightness();
            SetBrightness(value);
            record.light = static_cast<uint8_t>(value);
        } else {
            record.speed = static_cast<uint8_t>(GetSpeed());
        }
        Apply(device, record);
        return true;
    }
    if (msg.type == notify_type::kColorChanged) {
        if (name != kPalette) return false;
        device.SetSyncLighting(false);
        OnColourPicked(device, GetPaletteColour());
        return true;
    }
    // A box applies when the user leaves it (Tab, a click elsewhere) or
    // presses Enter in it.
    if (msg.type == notify_type::kKillFocus || msg.type == notify_type::kReturn) {
        // Only the colour edits apply here; channel is their index in kColourEdits.
        const int channel = ChannelOf(kColourEdits, name);
        if (channel < 0) return false;
        device.SetSyncLighting(false);
        OnColourEdited(device, channel);
        return true;
    }
    if (msg.type == notify_type::kSelectChanged) {
        const bool first = name == light::group::kDirectionFirst;
        // The check's own state becomes the record's multiColor. Apply may still clear it when the
        // effect offers no cycle.
        if (name == kMultiColourCheck) {
            device.SetSyncLighting(false);
            const bool on = GetMultiColour();
            SetMultiColour(on);
            LightModeRecord record = device.GetLightInfo();
            record.multiColor = on ? 1 : 0;
            Apply(device, record);
        } else if (first || name == light::group::kDirectionSecond) {
            device.SetSyncLighting(false);
            SetDirection(first ? 1 : 0);
            LightModeRecord record = device.GetLightInfo();
            record.fx = first ? 1 : 0;
            Apply(device, record);
        } else {
            return false;
        }
        return true;
    }
    if (msg.type != notify_type::kClick) return false;
    if (const int n = light::NameIndex(name, kColourSwatchPrefix); n >= 0) {
        OnColourPicked(device, GetPresetColour(n));
    } else if (name == kPreview) {
        // Without a picker callback the click is unhandled. A cancelled pick is handled but
        // changes nothing, and the sync flag stays as it was.
        if (!colourPicker_) return false;
        const LightModeRecord shown = device.GetLightInfo();
        const std::optional<uint32_t> picked =
            colourPicker_(light::Argb(shown.red, shown.green, shown.blue));
        if (!picked) return true;
        device.SetSyncLighting(false);
        OnColourPicked(device, *picked);
    } else if (name == kSameModeButton) {
        OnSameMode(device);
    } else if (name == kAllKeysOnButton || name == kAllKeysOffButton) {
        // The buttons count as handled on every layout, but they act only with a keyboard.
        if (keyboard != nullptr) SetAllCustomKeys(*keyboard, name == kAllKeysOnButton);
    } else {
        return false;
    }
    return true;
}

// --- Light record handlers --------------------------------------------------------

// A colour cycle the effect does not offer (its option greyed) is not sent:
// the device would cycle colours the user cannot switch off.
void CLightControlUI::DropUnofferedColourCycle(COvantisUSBDevice& device, LightModeRecord& record) {
    // Nothing to do when no cycle is asked for or when the kind and effect offer one.
    if (record.multiColor == 0 || light::ColourCycleOffered(KindOf(device), record.selectItem)) {
        return;
    }
    record.multiColor = 0;
    // The panel's check is cleared too, so it matches the record that is stored.
    if (CLightControlUI* panel = PanelOf(device)) panel->SetMultiColour(false);
}

// The order is: drop any unoffered cycle, store, save, apply, then write the settings. record is
// taken by value, so the caller's copy keeps its multiColor.
void CLightControlUI::Apply(COvantisUSBDevice& device, LightModeRecord record) {
    DropUnofferedColourCycle(device, record);
    device.SetLightInfo(record);
    device.SaveProfile();
    device.ApplyProfile();
    WriteSettings(device);
}

void CLightControlUI::WriteSettings(COvantisUSBDevice& device) {
    // When WriteDeviceSettings returns false, the page's panel is redrawn from the device's stored
    // records.
    if (WriteDeviceSettings(device, prompts_, 1, screenWidth_, screenHeight_)) return;
    if (CLightControlUI* panel = PanelOf(device)) panel->ShowDevice(device);
}

void CLightControlUI::OnModeSelected(COvantisUSBDevice& device) {
    // The sync flag is cleared even when no mode is selected.
    device.SetSyncLighting(false);
    const int mode = GetSelectedMode();
    if (mode < 0) return;
    SelectMode(mode);
    LightModeRecord record = device.GetLightInfo();
    record.selectItem = static_cast<uint8_t>(mode);
    Apply(device, record);
}

// The group goes into both the profile and the record. Unlike Apply, the profile is saved but not
// applied, and the sync flag is left as it is.
void CLightControlUI::OnCustomGroupSelected(COvantisKeyboardDevice& keyboard) {
    const int group = GetSelectedCustomGroup();
    if (group < 0) return;
    keyboard.Profile().SetCustomLightGroupIndex(group);
    LightModeRecord record = keyboard.GetLightInfo();
    record.customGroup = static_cast<uint8_t>(group);
    DropUnofferedColourCycle(keyboard, record);
    keyboard.SetLightInfo(record);
    keyboard.SaveProfile();
    WriteSettings(keyboard);
    // The keys of the group chosen, on the picture and in the key mask.
    if (keyboard.EffectCode() == kCustomKeysEffect) keyboard.RestartEffect();
}

void CLightControlUI::OnZzccSelected(COvantisUSBDevice& device) {
    // Unlike the other record handlers, this one leaves the sync flag as it is.
    const int mode = GetSelectedZzccMode();
    if (mode < 0) return;
    SelectZzccMode(mode);
    LightModeRecord record = device.GetLightInfo();
    record.zzccLedMode = static_cast<uint8_t>(mode);
    Apply(device, record);
}

// Not through Apply: multiColor is forced to 0, so there is no cycle to drop. The edits, check and
// palette are then refreshed from the stored bytes.
void CLightControlUI::OnColourPicked(COvantisUSBDevice& device, uint32_t argb) {
    LightModeRecord record = device.GetLightInfo();
    SetColour(record, argb);
    record.multiColor = 0;
    device.SetLightInfo(record);
    device.SaveProfile();
    device.ApplyProfile();
    SetColourText(0, std::to_string(record.red));
    SetColourText(1, std::to_string(record.green));
    SetColourText(2, std::to_string(record.blue));
    SetMultiColour(false);
    SetPaletteColour(light::Argb(record.red, record.green, record.blue));
    WriteSettings(device);
}

void CLightControlUI::OnColourEdited(COvantisUSBDevice& device, int channel) {
    const std::string text = GetColourText(channel);
    const uint8_t value = light::ParseChannel(text);
    // The edit shows what is stored: a number out of range, a negative one
    // or no number at all is replaced by the channel's value.
    if (text != std::to_string(value)) SetColourText(channel, std::to_string(value));
    LightModeRecord record = device.GetLightInfo();
    // channel comes from ChannelOf on kColourEdits, so 0, 1 and 2 index red, green and blue.
    uint8_t* channels[] = {&record.red, &record.green, &record.blue};
    *channels[channel] = value;
    record.multiColor = 0;
    device.SetLightInfo(record);
    device.SaveProfile();
    device.ApplyProfile();
    SetMultiColour(false);
    SetPaletteColour(light::Argb(record.red, record.green, record.blue));
    WriteSettings(device);
}

void CLightControlUI::SetAllCustomKeys(COvantisKeyboardDevice& keyboard, bool on) {
    // Turning on copies the current colour, plus a brightness multiplier from record.light, into
    // every key of the current custom group. Turning off only clears isBright and keeps each key's
    // colour.
    const LightModeRecord record = keyboard.GetLightInfo();
    auto colours =
        keyboard.Profile().GetCustomLightColors(record.customGroup, lighting::kKeyLightCount);
    for (LightColorRecord& colour : colours) {
        if (on) {
            colour.red = record.red;
            colour.green = record.green;
            colour.blue = record.blue;
            colour.alpha = lighting::BrightnessMultiplier(record.light);
        }
        colour.isBright = on ? 1 : 0;
    }
    // Written back to the same group it was read from; the profile is saved but not applied.
    keyboard.Profile().SetCustomLightColors(colours, record.customGroup);
    keyboard.SaveProfile();
    if (keyboard.EffectCode() == kCustomKeysEffect) keyboard.RestartEffect();
}

// --- Same-mode synchronisation -------------------------------------------------------

void CLightControlUI::OnSameMode(COvantisUSBDevice& device) {
    // The shown record is shared with every open page whose kind has a mode in the same sync
    // category.
    const LightModeRecord shared = device.GetLightInfo();
    const int ownKind = deviceKind_ != 0 ? deviceKind_ : KindOf(device);
    const std::optional<int> category = light::SyncCategory(ownKind, shared.selectItem);
    // An effect without a category does nothing, and the sync callback is not called.
    if (!category) return;
    if (syncHandler_) syncHandler_(*category, shared);

    std::vector<COvantisUSBDevice*> pages;
    if (devices_) pages = devices_();
    // The own page is always included, even when the devices callback is unset or leaves it out.
    if (std::find(pages.begin(), pages.end(), &device) == pages.end()) pages.push_back(&device);
    for (COvantisUSBDevice* page : pages) {
        if (page == nullptr) continue;
        const bool own = page == &device;
        // Other pages are skipped while their command channel is closed. The own page is updated
        // regardless.
        if (!own && !page->CommandProtocol().IsOpen()) continue;
        const std::optional<int> mode = light::SyncMode(own ? ownKind : KindOf(*page), *category);
        if (!mode) continue;
        LightModeRecord record = page->GetLightInfo();
        // Only effect, brightness, speed, direction, cycle and colour are shared. Each page keeps
        // its other fields, such as its custom group.
        record.selectItem = static_cast<uint8_t>(*mode);
        record.light = shared.light;
        record.speed = shared.speed;
        record.fx = shared.fx;
        record.multiColor = shared.multiColor;
        record.red = shared.red;
        record.green = shared.green;
        record.blue = shared.blue;
        // Marked as synced before storing; any later user change on that page clears the flag
        // again.
        page->SetSyncLighting(true);
        // The panel shows the record before Apply. Apply may still drop the cycle for that page's
        // effect and untick its check through PanelOf.
        if (CLightControlUI* panel = own ? this : PanelOf(*page)) panel->SetLightInfo(record);
        Apply(*page, record);
    }
}

}  // namespace halvorn
