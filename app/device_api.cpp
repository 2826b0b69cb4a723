/*
 * Serves the main window's visible devices to API callers as named objects. ServedPages names each
 * page, Describe reads its state into properties grouped by interface, and Call finds the object
 * by name and dispatches by interface. The handlers drive the same panel handlers the window's own
 * controls use, mostly through NotifyLight. While a call runs, PromptsScope points the panels at a
 * CollectedPrompts. Confirmations are answered yes and questions cancelled, and the first message
 * becomes the reply's error when the handler reported none.
 */
#include "app/device_api.h"

#include <cctype>

#include <algorithm>
#include <array>
#include <utility>

#include "app/device_list.h"
#include "app/device_option.h"
#include "app/main_wnd.h"
#include "controls/mp_device_power.h"
#include "device/supported_interfaces.h"
#include "models/keyboard_device.h"
#include "models/lighting/led_entry.h"
#include "models/mouse_device.h"
#include "panels/device_profile_ui.h"
#include "panels/keyset/key_set_control_ui.h"
#include "panels/light/light_control_ui.h"
#include "panels/light/light_names.h"
#include "panels/light/light_values.h"
#include "panels/light/mode_layout.h"
#include "panels/macro/macro_control_names.h"
#include "panels/macro/macro_control_ui.h"
#include "panels/recoil/shoot_control_ui.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/modal_run.h"

namespace halvorn {

using ipc::ApiReply;
using ipc::ApiValue;
namespace api_error = ipc::api_error;
using namespace api;

namespace {

// Brightness and speed are accepted only in the range 0 to kMaxLevel.
constexpr int kMaxLevel = 4;
// The keyboard effect code SetKeyColour requires before a key takes a colour.
constexpr int kCustomKeysEffect = 21;

// What the panels would have shown the user during one call.
class CollectedPrompts final : public IPrompts {
public:
    bool Confirm(std::string_view) override { return true; }  // the caller asked for it
    // Only the first message, from Inform or Ask, is kept; later ones are ignored.
    void Inform(std::string_view textId, std::optional<int> arg) override {
        if (!told_) told_ = {std::string(textId), arg};
    }
    Answer Ask(std::string_view textId) override {
        if (!told_) told_ = {std::string(textId), std::nullopt};
        // Returning cancel makes each panel keep its state, as a user declining would.
        return Answer::kCancel;  // nobody to ask: everything stays as it is
    }

    // The first message as the call's error; none when nothing was told.
    std::optional<ipc::ApiError> Error() const {
        // Known text ids become a matching error name and message. Any other id falls through to
        // kDeviceFailed with the id in the text.
        if (!told_) return std::nullopt;
        const auto& [id, arg] = *told_;
        const auto make = [](std::string_view name, std::string text) {
            return ipc::ApiError{std::string(name), std::move(text)};
        };
        if (id == message_text::kDeviceWriteFailed) {
            return make(api_error::kDeviceFailed, "the device could not be written");
        }
        if (id == message_text::kDeviceWriteError) {
            // With no argument given, the result reads as 0.
            return make(api_error::kDeviceFailed, "the device refused the change (result " +
                                                      std::to_string(arg.value_or(0)) + ")");
        }
        if (id == message_text::kOutOfReach) {
            return make(api_error::kDeviceFailed,
                        "the device is out of its receiver's reach: the profile keeps the "
                        "change for when it is back");
        }
        if (id == macro::text::kImportFailed) {
            return make(api_error::kFileFailed, "path: not a macro file");
        }
        if (id == macro::text::kExportFailed) {
            return make(api_error::kFileFailed, "path: the macro could not be written");
        }
        if (id == recoil::text::kImportFailed) {
            return make(api_error::kFileFailed, "path: not a recoil pattern (.shoot) file");
        }
        if (id == recoil::text::kExportFailed) {
            return make(api_error::kFileFailed, "path: the pattern could not be written");
        }
        if (id == recoil::text::kStoreFailed) {
            return make(api_error::kFileFailed, "the gun's pattern file could not be written");
        }
        if (id == recoil::text::kResetFailed) {
            return make(api_error::kFileFailed, "gun: there is no default pattern to go back to");
        }
        if (id == message_text::kSaveKeysFirst) {
            return make(api_error::kRefused,
                        "key assignments edited in the window are not written to the device "
                        "yet: save or drop them there first");
        }
        return make(api_error::kDeviceFailed, "the program said " + id);
    }

private:
    // The id and optional argument of the first message told, or empty.
    std::optional<std::pair<std::string, std::optional<int>>> told_;
};

// The window's panels tell `prompts` instead of the user while it lives.
class PromptsScope {
public:
    // Sets the override for this object's lifetime. The destructor sets it back to none, not to
    // any earlier override. Copying is deleted so one override is never cleared twice.
    PromptsScope(CMainWnd& window, IPrompts& prompts) : window_(window) {
        window_.SetPromptsOverride(&prompts);
    }
    ~PromptsScope() { window_.SetPromptsOverride(nullptr); }
    PromptsScope(const PromptsScope&) = delete;
    PromptsScope& operator=(const PromptsScope&) = delete;

private:
    CMainWnd& window_;
};

// Sends the notification a control of the lighting panel would send.
bool NotifyLight(CLightControlUI& panel, COvantisUSBDevice& page, std::string_view control,
                 std::string_view type) {
    // Returns false when the control is missing from the panel; otherwise whatever the panel's
    // handler returns. The message carries only its type and sender.
    ui::CControlUI* sender = panel.FindSubControl(control);
    if (sender == nullptr) return false;
    ui::TNotifyUI msg;
    msg.type = std::string(type);
    msg.sender = sender;
    return panel.HandleNotify(msg, page);
}

}  // namespace

DeviceApi::DeviceApi(CMainWnd& window) : window_(window) {}

// Clearing the listener means the window keeps no callback given through this object once it is
// gone.
DeviceApi::~DeviceApi() { window_.SetChangeListener({}); }

void DeviceApi::SetChangeListener(std::function<void()> listener) {
    window_.SetChangeListener(std::move(listener));
}

// Reads the kind's display name up to the first '(' and keeps only letters and digits, in lower
// case. "Mouse Pad (Pro)" gives "mousepad".
std::string DeviceApi::ObjectName(const COvantisUSBDevice& page) {
    std::string name;
    for (char c : DeviceKindName(page.Kind())) {
        if (c == '(') break;
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return name;
}

// Only pages whose list entry exists and is visible are served, in the order of Pages().
std::vector<DeviceApi::Served> DeviceApi::ServedPages() const {
    std::vector<Served> served;
    const DeviceList* devices = window_.Devices();
    if (devices == nullptr) return served;
    for (COvantisUSBDevice* page : devices->Pages()) {
        const CDeviceOptionUI* entry = devices->EntryOf(page);
        if (entry == nullptr || !entry->IsVisible()) continue;
        std::string name = ObjectName(*page);
        // Two devices of a kind: the second is "<kind>2", and so on.
        int same = 1;
        // Counts the earlier names that begin with this one. Three mice give "mouse", then
        // "mouse2" (one earlier), then "mouse3" (two earlier).
        for (const Served& s : served) same += s.name.starts_with(name) ? 1 : 0;
        if (same > 1) name += std::to_string(same);
        served.push_back({page, std::move(name)});
    }
    return served;
}

std::vector<ipc::ApiObject> DeviceApi::Objects() {
    std::vector<ipc::ApiObject> objects;
    for (const Served& s : ServedPages()) objects.push_back(Describe(*s.page, s.name));
    return objects;
}

// The Device interface is always filled; the other interfaces are added only for the kinds or
// panels that have them.
ipc::ApiObject DeviceApi::Describe(COvantisUSBDevice& page, std::string name) {
    ipc::ApiObject object{std::move(name), {}};
    ipc::ApiProperties& p = object.interfaces[std::string(ipc::kDeviceInterface)];
    const DeviceList* devices = window_.Devices();
    const CDeviceOptionUI* entry = devices != nullptr ? devices->EntryOf(&page) : nullptr;
    std::string kind(DeviceKindName(page.Kind()));
    // " (" and everything after it are cut, so "Kind" holds the bare kind name.
    if (const std::size_t cut = kind.find(" ("); cut != std::string::npos) kind.resize(cut);
    p["Kind"] = kind;
    // With no list entry, the name falls back to the kind.
    p["Name"] = entry != nullptr ? entry->DeviceName() : kind;
    ReportProtocol& protocol = page.CommandProtocol();
    // A closed protocol reads "none"; an open one reads "receiver" or "cable" by its mode.
    p["Connection"] = std::string(!protocol.IsOpen()        ? "none"
                                  : protocol.ReceiverMode() ? "receiver"
                                                            : "cable");
    p["FirmwareVersion"] = static_cast<uint32_t>(page.FirmwareVersion());
    p["HasBattery"] = page.HasBattery();
    // With no battery, "Battery" is -1 and "Charging" false. Otherwise they come from
    // PowerStatus()[0] and from PowerStatus()[1] == 1.
    p["Battery"] = page.HasBattery() ? static_cast<int32_t>(page.PowerStatus()[0]) : -1;
    p["Charging"] = page.HasBattery() && page.PowerStatus()[1] == 1;

    std::vector<std::string> profiles;
    std::string current;
    // Profiles are the profile combo's item texts. CurrentProfile stays empty when nothing is
    // selected or the selection is out of range.
    if (ui::CComboUI* combo = ProfileCombo(page)) {
        for (int i = 0; i < combo->GetCount(); ++i) {
            profiles.push_back(combo->GetItemAt(i)->GetText());
        }
        const int selected = combo->GetCurSel();
        if (selected >= 0 && selected < static_cast<int>(profiles.size())) {
            current = profiles[static_cast<std::size_t>(selected)];
        }
    }
    p["Profiles"] = std::move(profiles);
    p["CurrentProfile"] = std::move(current);

    const LightModeRecord record = page.GetLightInfo();
    const std::vector<EffectListEntry>& effects = page.EffectList();
    std::vector<std::string> offered;
    for (const EffectListEntry& effect : effects) {
        // Only visible effects are offered, while "Effect" indexes the full list. A selected
        // effect that is hidden is therefore named here but missing from "Effects".
        if (effect.visible) offered.push_back(EffectApiName(effect.name));
    }
    p["Effects"] = std::move(offered);
    p["Effect"] = record.selectItem < effects.size()
                      ? EffectApiName(effects[record.selectItem].name)
                      : std::string();
    p["Brightness"] = static_cast<int32_t>(record.light);
    p["Speed"] = static_cast<int32_t>(record.speed);
    p["Direction"] = static_cast<int32_t>(record.fx);
    p["Colour"] = ColourText(record.red, record.green, record.blue);
    p["MultiColour"] = record.multiColor != 0;

    // What a kind adds.
    const CMainWnd::PagePanels panels = window_.PanelsOf(page);
    // There is one code per key index from 0 to KeyCount()-1, with an empty string where the key
    // has no assignment.
    if (panels.keys != nullptr) {
        std::vector<std::string> codes;
        for (int key = 0; key < page.KeyCount(); ++key) {
            const std::optional<KeyAssignRecord> record = page.GetKeyAssignment(key);
            codes.push_back(record ? KeyCodeText(record->assignment) : std::string());
        }
        object.interfaces[std::string(ipc::kKeysInterface)]["Assignments"] = std::move(codes);
    }
    if (panels.macros != nullptr) {
        object.interfaces[std::string(ipc::kMacrosInterface)]["Macros"] = page.MacroNames();
    }
    if (dynamic_cast<COvantisKeyboardDevice*>(&page) != nullptr) {
        // This count is the fixed number of key lights, not page.KeyCount().
        object.interfaces[std::string(ipc::kKeyboardInterface)]["KeyCount"] =
            static_cast<int32_t>(lighting::kKeyLightCount);
    }
    if (auto* mouse = dynamic_cast<COvantisMouseDevice*>(&page)) {
        DescribeMouse(*mouse, object.interfaces[std::string(ipc::kMouseInterface)]);
    }
    if (panels.audio != nullptr) {
        object.interfaces[std::string(ipc::kHeadsetInterface)] = DescribeHeadset(*panels.audio);
    }
    if (page.Kind() == device_kind::kMousePad) {
        object.interfaces[std::string(ipc::kMousePadInterface)]["Phone"] =
            std::string(DecidePowerView(page.PowerStatus(), page.Kind()).phone);
    }
    return object;
}

ApiReply DeviceApi::Call(std::string_view object, std::string_view interface,
                         std::string_view method, const std::vector<ApiValue>& arguments) {
    // The loop runs to the end, so if two served names matched, the later page would win.
    COvantisUSBDevice* page = nullptr;
    for (const Served& s : ServedPages()) {
        if (s.name == object) page = s.page;
    }
    if (page == nullptr) {
        return ApiReply::Fail(api_error::kUnknownObject,
                              "no device " + std::string(object) + " (it may have gone)");
    }
    // A dialog's nested loop delivers the call inside the handler that opened
    // it; running a panel handler there would interleave the two.
    if (ui::ModalRunScope::Active()) {
        return ApiReply::Fail(api_error::kRefused,
                              "the window is waiting for an answer in a dialog: close it first");
    }
    // The collector lives outside the scope block, so its message can still be read after the
    // override is cleared.
    CollectedPrompts prompts;
    ApiReply reply;
    {
        // The scope ends before ChangedFromOutside, so the panels use the real prompts again by
        // then.
        const PromptsScope scope(window_, prompts);
        if (interface == ipc::kDeviceInterface) {
            reply = CallDevice(*page, method, arguments);
        } else if (interface == ipc::kKeyboardInterface &&
                   dynamic_cast<COvantisKeyboardDevice*>(page) != nullptr) {
            reply = CallKeyboard(*page, method, arguments);
        } else if (interface == ipc::kKeysInterface && window_.PanelsOf(*page).keys != nullptr) {
            reply = CallKeys(*page, method, arguments);
        } else if (interface == ipc::kMacrosInterface &&
                   window_.PanelsOf(*page).macros != nullptr) {
            reply = CallMacros(*page, method, arguments);
        } else if (interface == ipc::kMouseInterface &&
                   dynamic_cast<COvantisMouseDevice*>(page) != nullptr) {
            reply = CallMouse(*page, method, arguments);
        } else if (CHeadsetAudio* audio = window_.PanelsOf(*page).audio;
                   interface == ipc::kHeadsetInterface && audio != nullptr) {
            reply = CallHeadset(*audio, method, arguments);
        } else {
            reply = ApiReply::Fail(api_error::kUnknownMethod,
                                   "the device has no interface " + std::string(interface));
        }
    }
    // Runs after every dispatched call, failed or not.
    window_.ChangedFromOutside();
    if (!reply.error) {
        // A handler's own error wins; a prompt's message replaces only a successful reply.
        if (std::optional<ipc::ApiError> told = prompts.Error()) reply = {std::move(told), {}};
    }
    return reply;
}

ApiReply DeviceApi::CallDevice(COvantisUSBDevice& page, std::string_view method,
                               const std::vector<ApiValue>& arguments) {
    // Methods ending in "Profile" go to CallProfile. Every other name goes to the lighting
    // handler, which answers an unknown method for names it does not know.
    if (method.ends_with("Profile")) return CallProfile(page, method, arguments);
    return CallLighting(page, method, arguments);
}

ApiReply DeviceApi::CallLighting(COvantisUSBDevice& page, std::string_view method,
                                 const std::vector<ApiValue>& arguments) {
    CLightControlUI* panel = window_.PanelsOf(page).light;
    if (panel == nullptr) return ApiReply::Fail(api_error::kRefused, "the device has no lighting");
    // Turns the panel's handled flag into an empty reply or a kRefused failure.
    const auto sent = [](bool handled) {
        return handled ? ApiReply{}
                       : ApiReply::Fail(api_error::kRefused, "the lighting panel took no change");
    };
    // Checks one int argument in the range 0 to kMaxLevel. A value of 5 gives "level: 5 is not
    // within 0 to 4".
    const auto level = [&](std::string_view name) -> std::optional<ApiReply> {
        if (auto bad = Expect(arguments, {{name, kInt}})) return bad;
        const int32_t value = *Argument<int32_t>(arguments, 0);
        if (value < 0 || value > kMaxLevel) {
            return Invalid(name, std::to_string(value) + " is not within 0 to 4");
        }
        return std::nullopt;
    };
    namespace names = light::control;
    if (method == "SetEffect") {
        if (auto bad = Expect(arguments, {{"effect", kString}})) return *bad;
        const std::string& name = *Argument<std::string>(arguments, 0);
        const std::vector<EffectListEntry>& effects = page.EffectList();
        int index = -1;
        // The match indexes the full effect list, hidden entries included, because SelectMode
        // takes that index. The last matching visible entry is kept.
        for (std::size_t i = 0; i < effects.size(); ++i) {
            if (effects[i].visible && EffectApiName(effects[i].name) == name) {
                index = static_cast<int>(i);
            }
        }
        if (index < 0) {
            return Invalid("effect",
                           "'" + name + "' is not an effect of this device (see Effects)");
        }
        // The panel is set first, then the combo's selection notice is sent so its handler applies
        // the change as a user's pick would.
        panel->SelectMode(index);
        return sent(NotifyLight(*panel, page, names::kModeCombo, ui::notify_type::kItemSelect));
    }
    if (method == "SetBrightness") {
        if (auto bad = level("level")) return *bad;
        panel->SetBrightness(*Argument<int32_t>(arguments, 0));
        return sent(
            NotifyLight(*panel, page, names::kBrightnessSlider, ui::notify_type::kValueChanged));
    }
    if (method == "SetSpeed") {
        if (auto bad = level("level")) return *bad;
        panel->SetSpeed(*Argument<int32_t>(arguments, 0));
        return sent(NotifyLight(*panel, page, names::kSpeedSlider, ui::notify_type::kValueChanged));
    }
    if (method == "SetDirection") {
        if (auto bad = Expect(arguments, {{"direction", kInt}})) return *bad;
        const int32_t direction = *Argument<int32_t>(arguments, 0);
        // Direction 1 notifies the first direction group and 0 the second.
        if (direction != 0 && direction != 1) {
            return Invalid("direction", std::to_string(direction) + " is neither 0 nor 1");
        }
        panel->SetDirection(direction);
        return sent(NotifyLight(
            *panel, page,
            direction != 0 ? light::group::kDirectionFirst : light::group::kDirectionSecond,
            ui::notify_type::kSelectChanged));
    }
    if (method == "SetColour") {
        if (auto bad = Expect(arguments, {{"colour", kString}})) return *bad;
        const std::string& text = *Argument<std::string>(arguments, 0);
        const std::optional<std::array<uint8_t, 3>> rgb = ParseColour(text);
        if (!rgb) return Invalid("colour", "'" + text + "' is not #rrggbb");
        // The parsed bytes go into the palette, and the palette's colour-change notice writes them
        // to the device.
        panel->SetPaletteColour(light::Argb((*rgb)[0], (*rgb)[1], (*rgb)[2]));
        return sent(NotifyLight(*panel, page, names::kPalette, ui::notify_type::kColorChanged));
    }
    if (method == "SetMultiColour") {
        if (auto bad = Expect(arguments, {{"on", kBool}})) return *bad;
        panel->SetMultiColour(*Argument<bool>(arguments, 0));
        return sent(
            NotifyLight(*panel, page, names::kMultiColourCheck, ui::notify_type::kSelectChanged));
    }
    return ApiReply::Fail(api_error::kUnknownMethod, "no method " + std::string(method));
}

ApiReply DeviceApi::CallKeyboard(COvantisUSBDevice& page, std::string_view method,
                                 const std::vector<ApiValue>& arguments) {
    // Call routes here only after a pointer dynamic_cast to the keyboard type succeeded, so this
    // reference cast does not throw.
    auto& keyboard = dynamic_cast<COvantisKeyboardDevice&>(page);
    if (method != "SetKeyColour") {
        return ApiReply::Fail(api_error::kUnknownMethod, "no method " + std::string(method));
    }
    if (auto bad = Expect(arguments, {{"key", kInt}, {"colour", kString}})) return *bad;
    const int32_t key = *Argument<int32_t>(arguments, 0);
    const std::string& text = *Argument<std::string>(arguments, 1);
    // Key indices run from 0 to kKeyLightCount-1, the same count Describe reports.
    if (key < 0 || key >= lighting::kKeyLightCount) {
        return Invalid("key", std::to_string(key) + " is not within 0 to " +
                                  std::to_string(lighting::kKeyLightCount - 1));
    }
    const std::optional<std::array<uint8_t, 3>> rgb = ParseColour(text);
    if (!rgb) return Invalid("colour", "'" + text + "' is not #rrggbb");
    // The arguments are checked before the effect, so a bad key or colour is reported even outside
    // the custom effect.
    if (keyboard.EffectCode() != kCustomKeysEffect) {
        return ApiReply::Fail(api_error::kRefused,
                              "keys take colours of their own in the custom_keys effect only");
    }
    // As in the window: the colour is picked, then the key clicked.
    ApiReply reply = CallLighting(page, "SetColour", {ApiValue(text)});
    // The lighting reply's error is returned as it stands, and the key is then left untouched.
    if (reply.error) return reply;
    // The key is toggled, not set, so sending a key twice undoes the first.
    keyboard.ToggleCustomKey(key);
    return {};
}

}  // namespace halvorn
