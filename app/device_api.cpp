#include "app/device_api.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "app/device_list.h"
#include "app/device_option.h"
#include "app/main_wnd.h"
#include "device/supported_interfaces.h"
#include "models/keyboard_device.h"
#include "models/lighting/led_entry.h"
#include "panels/device_profile_ui.h"
#include "panels/keyset/key_assignment_codes.h"
#include "panels/keyset/key_set_control_ui.h"
#include "panels/light/light_control_ui.h"
#include "panels/light/light_names.h"
#include "panels/light/light_values.h"
#include "panels/light/mode_layout.h"
#include "panels/macro/macro_control_names.h"
#include "panels/macro/macro_control_ui.h"
#include "platform/fs/file_name.h"
#include "platform/ui/controls/combo.h"
#include "profile/macro_store.h"

namespace halvorn {

namespace fs = std::filesystem;
using ipc::ApiReply;
using ipc::ApiValue;
namespace api_error = ipc::api_error;

namespace {

constexpr std::string_view kProfileCombo = "device_profile_combo";
constexpr int kMaxLevel = 4;
constexpr int kCustomKeysEffect = 21;

// What the panels would have shown the user during one call.
class CollectedPrompts final : public IPrompts {
public:
    bool Confirm(std::string_view) override { return true; }  // the caller asked for it
    void Inform(std::string_view textId, std::optional<int> arg) override {
        if (!told_) told_ = {std::string(textId), arg};
    }
    Answer Ask(std::string_view textId) override {
        if (!told_) told_ = {std::string(textId), std::nullopt};
        return Answer::kCancel;  // nobody to ask: everything stays as it is
    }

    // The first message as the call's error; none when nothing was told.
    std::optional<ipc::ApiError> Error() const {
        if (!told_) return std::nullopt;
        const auto& [id, arg] = *told_;
        const auto make = [](std::string_view name, std::string text) {
            return ipc::ApiError{std::string(name), std::move(text)};
        };
        if (id == message_text::kDeviceWriteFailed) {
            return make(api_error::kDeviceFailed, "the device could not be written");
        }
        if (id == message_text::kDeviceWriteError) {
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
        if (id == message_text::kSaveKeysFirst) {
            return make(api_error::kRefused,
                        "key assignments edited in the window are not written to the device "
                        "yet: save or drop them there first");
        }
        return make(api_error::kDeviceFailed, "the program said " + id);
    }

private:
    std::optional<std::pair<std::string, std::optional<int>>> told_;
};

// The window's panels tell `prompts` instead of the user while it lives.
class PromptsScope {
public:
    PromptsScope(CMainWnd& window, IPrompts& prompts) : window_(window) {
        window_.SetPromptsOverride(&prompts);
    }
    ~PromptsScope() { window_.SetPromptsOverride(nullptr); }
    PromptsScope(const PromptsScope&) = delete;
    PromptsScope& operator=(const PromptsScope&) = delete;

private:
    CMainWnd& window_;
};

// The file a caller named, given as the user's choice in a file dialog.
class NamedFile final : public ui::IFileDialogs {
public:
    explicit NamedFile(fs::path path) : path_(std::move(path)) {}
    std::optional<fs::path> OpenFile(const ui::FileDialogOptions&) override { return path_; }
    std::optional<fs::path> SaveFile(const ui::FileDialogOptions&) override { return path_; }

private:
    fs::path path_;
};

// The macro panel takes `file` from its dialogs while this lives.
class DialogsScope {
public:
    DialogsScope(CMacroControlUI& panel, CMainWnd& window, NamedFile& file)
        : panel_(panel), window_(window) {
        panel_.SetFileDialogs(&file, window_.Frame());
    }
    ~DialogsScope() { panel_.SetFileDialogs(window_.FileDialogs(), window_.Frame()); }
    DialogsScope(const DialogsScope&) = delete;
    DialogsScope& operator=(const DialogsScope&) = delete;

private:
    CMacroControlUI& panel_;
    CMainWnd& window_;
};

ApiReply Invalid(std::string_view argument, const std::string& why) {
    return ApiReply::Fail(api_error::kInvalidArgs, std::string(argument) + ": " + why);
}

template <typename T>
const T* Argument(const std::vector<ApiValue>& arguments, std::size_t index) {
    return index < arguments.size() ? std::get_if<T>(&arguments[index]) : nullptr;
}

// The number of arguments and their types, as the interface file says.
std::optional<ApiReply> Expect(
    const std::vector<ApiValue>& arguments,
    std::initializer_list<std::pair<std::string_view, std::size_t>> expected) {
    if (arguments.size() != expected.size()) {
        return ApiReply::Fail(api_error::kInvalidArgs,
                              "expected " + std::to_string(expected.size()) + " argument(s), got " +
                                  std::to_string(arguments.size()));
    }
    std::size_t i = 0;
    for (const auto& [name, type] : expected) {
        if (arguments[i].index() != type) return Invalid(name, "has the wrong type");
        ++i;
    }
    return std::nullopt;
}

constexpr std::size_t kBool = 0;
constexpr std::size_t kInt = 1;
constexpr std::size_t kString = 3;

// A plain name: something to show, nothing that could be a path or hide
// itself (control characters, blanks at either end).
std::optional<std::string> NameProblem(const std::string& name) {
    if (name.empty()) return "is empty";
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return "holds a control character";
    }
    if (std::isspace(static_cast<unsigned char>(name.front())) ||
        std::isspace(static_cast<unsigned char>(name.back()))) {
        return "starts or ends with a blank";
    }
    if (!IsPlainFileName(name)) return "is not a plain name (no '/' or '\\', at most 200 bytes)";
    return std::nullopt;
}

std::optional<ApiReply> CheckReadableFile(std::string_view argument, const std::string& path) {
    const fs::path file(path);
    std::error_code error;
    if (path.empty() || !file.is_absolute()) return Invalid(argument, "must be an absolute path");
    if (!fs::exists(file, error)) return Invalid(argument, path + " does not exist");
    if (!fs::is_regular_file(file, error)) return Invalid(argument, path + " is not a file");
    if (!std::ifstream(file, std::ios::binary).is_open()) {
        return Invalid(argument, path + " cannot be read");
    }
    return std::nullopt;
}

std::optional<ApiReply> CheckWritablePath(std::string_view argument, const std::string& path) {
    const fs::path file(path);
    std::error_code error;
    if (path.empty() || !file.is_absolute()) return Invalid(argument, "must be an absolute path");
    if (!file.has_filename() || fs::is_directory(file, error)) {
        return Invalid(argument, path + " is a folder, not a file name");
    }
    if (!fs::is_directory(file.parent_path(), error)) {
        return Invalid(argument, "the folder " + file.parent_path().string() + " does not exist");
    }
    return std::nullopt;
}

ui::CComboUI* ProfileCombo(COvantisUSBDevice& page) {
    return dynamic_cast<ui::CComboUI*>(page.FindSubControl(kProfileCombo));
}

// Sends the notification a control of the lighting panel would send.
bool NotifyLight(CLightControlUI& panel, COvantisUSBDevice& page, std::string_view control,
                 std::string_view type) {
    ui::CControlUI* sender = panel.FindSubControl(control);
    if (sender == nullptr) return false;
    ui::TNotifyUI msg;
    msg.type = std::string(type);
    msg.sender = sender;
    return panel.HandleNotify(msg, page);
}

}  // namespace

std::string EffectApiName(std::string_view key) {
    constexpr std::string_view kPrefix = "light_mode_";
    constexpr std::string_view kSuffix = "_text";
    if (key.starts_with(kPrefix)) key.remove_prefix(kPrefix.size());
    if (key.ends_with(kSuffix)) key.remove_suffix(kSuffix.size());
    return std::string(key);
}

std::optional<std::array<uint8_t, 3>> ParseColour(std::string_view text) {
    if (text.starts_with('#')) text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    std::array<uint8_t, 3> rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        int value = 0;
        for (char c : text.substr(i * 2, 2)) {
            const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                          : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + digit;
        }
        rgb[i] = static_cast<uint8_t>(value);
    }
    return rgb;
}

std::string ColourText(uint8_t red, uint8_t green, uint8_t blue) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", red, green, blue);
    return text;
}

std::string KeyCodeText(const KeyCode& code) {
    char text[9];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x", code.type, code.high, code.low);
    return text;
}

std::optional<KeyCode> ParseKeyCode(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    std::array<uint8_t, 3> bytes{};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<std::array<uint8_t, 3>> parsed =
            ParseColour(std::string(text.substr(i * 3, 2)) + "0000");
        if (!parsed) return std::nullopt;
        bytes[i] = (*parsed)[0];
    }
    return KeyCode{bytes[0], bytes[1], bytes[2]};
}

DeviceApi::DeviceApi(CMainWnd& window) : window_(window) {}

DeviceApi::~DeviceApi() { window_.SetChangeListener({}); }

void DeviceApi::SetChangeListener(std::function<void()> listener) {
    window_.SetChangeListener(std::move(listener));
}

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

ipc::ApiObject DeviceApi::Describe(COvantisUSBDevice& page, std::string name) {
    ipc::ApiObject object{std::move(name), {}};
    ipc::ApiProperties& p = object.interfaces[std::string(ipc::kDeviceInterface)];
    const DeviceList* devices = window_.Devices();
    const CDeviceOptionUI* entry = devices != nullptr ? devices->EntryOf(&page) : nullptr;
    std::string kind(DeviceKindName(page.Kind()));
    if (const std::size_t cut = kind.find(" ("); cut != std::string::npos) kind.resize(cut);
    p["Kind"] = kind;
    p["Name"] = entry != nullptr ? entry->DeviceName() : kind;
    ReportProtocol& protocol = page.CommandProtocol();
    p["Connection"] = std::string(!protocol.IsOpen()        ? "none"
                                  : protocol.ReceiverMode() ? "receiver"
                                                            : "cable");
    p["FirmwareVersion"] = static_cast<uint32_t>(page.FirmwareVersion());
    p["HasBattery"] = page.HasBattery();
    p["Battery"] = page.HasBattery() ? static_cast<int32_t>(page.PowerStatus()[0]) : -1;
    p["Charging"] = page.HasBattery() && page.PowerStatus()[1] == 1;

    std::vector<std::string> profiles;
    std::string current;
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
        object.interfaces[std::string(ipc::kKeyboardInterface)]["KeyCount"] =
            static_cast<int32_t>(lighting::kKeyLightCount);
    }
    return object;
}

ApiReply DeviceApi::Call(std::string_view object, std::string_view interface,
                         std::string_view method, const std::vector<ApiValue>& arguments) {
    COvantisUSBDevice* page = nullptr;
    for (const Served& s : ServedPages()) {
        if (s.name == object) page = s.page;
    }
    if (page == nullptr) {
        return ApiReply::Fail(api_error::kUnknownObject,
                              "no device " + std::string(object) + " (it may have gone)");
    }
    CollectedPrompts prompts;
    ApiReply reply;
    {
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
        } else {
            reply = ApiReply::Fail(api_error::kUnknownMethod,
                                   "the device has no interface " + std::string(interface));
        }
    }
    window_.ChangedFromOutside();
    if (!reply.error) {
        if (std::optional<ipc::ApiError> told = prompts.Error()) reply = {std::move(told), {}};
    }
    return reply;
}

ApiReply DeviceApi::CallDevice(COvantisUSBDevice& page, std::string_view method,
                               const std::vector<ApiValue>& arguments) {
    if (method.ends_with("Profile")) return CallProfile(page, method, arguments);
    return CallLighting(page, method, arguments);
}

ApiReply DeviceApi::CallProfile(COvantisUSBDevice& page, std::string_view method,
                                const std::vector<ApiValue>& arguments) {
    CDeviceProfileUI* panel = window_.PanelsOf(page).profile;
    ui::CComboUI* combo = ProfileCombo(page);
    if (panel == nullptr || combo == nullptr) {
        return ApiReply::Fail(api_error::kRefused, "the device has no profiles");
    }
    const auto names = [&] {
        std::vector<std::string> list;
        for (int i = 0; i < combo->GetCount(); ++i) list.push_back(combo->GetItemAt(i)->GetText());
        return list;
    };
    const auto failed = [](ProfileResult result, std::string_view what) {
        switch (result) {
            case ProfileResult::kDone:
                return ApiReply{};
            case ProfileResult::kRefused:
                return ApiReply::Fail(api_error::kRefused,
                                      std::string(what) + ": refused (at most 50 profiles)");
            case ProfileResult::kInvalid:
                return ApiReply::Fail(api_error::kFileFailed,
                                      std::string(what) + ": the profile files are not usable");
            case ProfileResult::kWriteFailed:
                break;
        }
        return ApiReply::Fail(api_error::kFileFailed,
                              std::string(what) + ": a profile file could not be written");
    };
    // The name of the profile a list operation appended.
    const auto appended = [&](ProfileResult result, std::string_view what) {
        ApiReply reply = failed(result, what);
        if (!reply.error) reply.values.push_back(names().back());
        return reply;
    };

    if (method == "SelectProfile") {
        if (auto bad = Expect(arguments, {{"name", kString}})) return *bad;
        const std::string& name = *Argument<std::string>(arguments, 0);
        const std::vector<std::string> list = names();
        const auto it = std::find(list.begin(), list.end(), name);
        if (it == list.end()) return Invalid("name", "no profile is called '" + name + "'");
        combo->SelectItem(static_cast<int>(it - list.begin()), false);
        if (!panel->ApplySelectedProfile()) {
            return ApiReply::Fail(api_error::kRefused, "name: '" + name + "' cannot be used now");
        }
        return {};
    }
    if (method == "AddProfile") {
        if (auto bad = Expect(arguments, {})) return *bad;
        return appended(panel->AddProfile(), "AddProfile");
    }
    if (method == "CopyProfile") {
        if (auto bad = Expect(arguments, {})) return *bad;
        return appended(panel->CopyProfile(), "CopyProfile");
    }
    if (method == "RenameProfile") {
        if (auto bad = Expect(arguments, {{"name", kString}})) return *bad;
        const std::string& name = *Argument<std::string>(arguments, 0);
        if (std::optional<std::string> problem = NameProblem(name))
            return Invalid("name", *problem);
        switch (panel->RenameProfile(name)) {
            case RenameResult::kRenamed:
                return {};
            case RenameResult::kTaken:
                return ApiReply::Fail(api_error::kRefused,
                                      "name: another profile is called '" + name + "'");
            case RenameResult::kBlank:
                return Invalid("name", "is blank");
            case RenameResult::kFailed:
                break;
        }
        return ApiReply::Fail(api_error::kFileFailed, "the profile list could not be written");
    }
    if (method == "DeleteProfile") {
        if (auto bad = Expect(arguments, {})) return *bad;
        if (combo->GetCount() <= 1) {
            return ApiReply::Fail(api_error::kRefused, "the last profile is never deleted");
        }
        return failed(panel->DeleteProfile(), "DeleteProfile");
    }
    if (method == "ResetProfile") {
        if (auto bad = Expect(arguments, {})) return *bad;
        return failed(panel->ResetProfile(), "ResetProfile");
    }
    if (method == "ImportProfile") {
        if (auto bad = Expect(arguments, {{"path", kString}})) return *bad;
        const std::string& path = *Argument<std::string>(arguments, 0);
        if (auto bad = CheckReadableFile("path", path)) return *bad;
        const ProfileResult result = panel->ImportProfile(path);
        if (result == ProfileResult::kInvalid) {
            return ApiReply::Fail(api_error::kFileFailed, "path: " + path + " is not a profile");
        }
        return appended(result, "ImportProfile");
    }
    if (method == "ExportProfile") {
        if (auto bad = Expect(arguments, {{"path", kString}})) return *bad;
        const std::string& path = *Argument<std::string>(arguments, 0);
        if (auto bad = CheckWritablePath("path", path)) return *bad;
        if (panel->ExportProfile(path) != ProfileResult::kDone) {
            return ApiReply::Fail(api_error::kFileFailed,
                                  "path: " + path + " could not be written");
        }
        return {};
    }
    return ApiReply::Fail(api_error::kUnknownMethod, "no method " + std::string(method));
}

ApiReply DeviceApi::CallLighting(COvantisUSBDevice& page, std::string_view method,
                                 const std::vector<ApiValue>& arguments) {
    CLightControlUI* panel = window_.PanelsOf(page).light;
    if (panel == nullptr) return ApiReply::Fail(api_error::kRefused, "the device has no lighting");
    const auto sent = [](bool handled) {
        return handled ? ApiReply{}
                       : ApiReply::Fail(api_error::kRefused, "the lighting panel took no change");
    };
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
        for (std::size_t i = 0; i < effects.size(); ++i) {
            if (effects[i].visible && EffectApiName(effects[i].name) == name) {
                index = static_cast<int>(i);
            }
        }
        if (index < 0) {
            return Invalid("effect",
                           "'" + name + "' is not an effect of this device (see Effects)");
        }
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
    auto& keyboard = dynamic_cast<COvantisKeyboardDevice&>(page);
    if (method != "SetKeyColour") {
        return ApiReply::Fail(api_error::kUnknownMethod, "no method " + std::string(method));
    }
    if (auto bad = Expect(arguments, {{"key", kInt}, {"colour", kString}})) return *bad;
    const int32_t key = *Argument<int32_t>(arguments, 0);
    const std::string& text = *Argument<std::string>(arguments, 1);
    if (key < 0 || key >= lighting::kKeyLightCount) {
        return Invalid("key", std::to_string(key) + " is not within 0 to " +
                                  std::to_string(lighting::kKeyLightCount - 1));
    }
    const std::optional<std::array<uint8_t, 3>> rgb = ParseColour(text);
    if (!rgb) return Invalid("colour", "'" + text + "' is not #rrggbb");
    if (keyboard.EffectCode() != kCustomKeysEffect) {
        return ApiReply::Fail(api_error::kRefused,
                              "keys take colours of their own in the custom_keys effect only");
    }
    // As in the window: the colour is picked, then the key clicked.
    ApiReply reply = CallLighting(page, "SetColour", {ApiValue(text)});
    if (reply.error) return reply;
    keyboard.ToggleCustomKey(key);
    return {};
}

ApiReply DeviceApi::CallKeys(COvantisUSBDevice& page, std::string_view method,
                             const std::vector<ApiValue>& arguments) {
    CKeySetControlUI& panel = *window_.PanelsOf(page).keys;
    if (auto bad = Expect(arguments,
                          {{"key", kInt}, {method == "AssignKey" ? "code" : "macro", kString}})) {
        return *bad;
    }
    const int32_t key = *Argument<int32_t>(arguments, 0);
    const std::string& text = *Argument<std::string>(arguments, 1);
    const std::optional<KeyAssignRecord> current = page.GetKeyAssignment(key);
    if (!current) {
        return Invalid("key", std::to_string(key) + " is no key of this device that takes a code");
    }
    KeyAssignRecord record = *current;
    if (method == "AssignKey") {
        if (text == "default") {
            record.assignment = record.defaultAssignment;
        } else {
            const std::optional<KeyCode> code = ParseKeyCode(text);
            if (!code || keyset::PageOfType(code->type) < 0) {
                return Invalid("code", "'" + text + "' is not tt:hh:ll of a known function");
            }
            const bool macro =
                code->type == keyset::type::kMacro || code->type == keyset::type::kMacroRepeat;
            if (macro && code->high >= page.MacroNames().size()) {
                return Invalid("code", "'" + text + "' names no macro of this device");
            }
            record.assignment = *code;
        }
    } else if (method == "AssignMacro") {
        const std::vector<std::string>& macros = page.MacroNames();
        const auto it = std::find(macros.begin(), macros.end(), text);
        if (it == macros.end()) return Invalid("macro", "no macro is called '" + text + "'");
        record.assignment = {keyset::type::kMacro, static_cast<uint8_t>(it - macros.begin()), 0};
    } else {
        return ApiReply::Fail(api_error::kUnknownMethod, "no method " + std::string(method));
    }
    // A mouse keeps one key on the left button, as its key page does.
    if (panel.GetDeviceKind() == CKeySetControlUI::kMouseKind &&
        !keyset::MayEditMouseKey(page.GetKeyAssignments(), key)) {
        return ApiReply::Fail(api_error::kRefused, "key: the only left button keeps its function");
    }
    if (panel.KeyEditPending()) {
        return ApiReply::Fail(api_error::kRefused,
                              "key assignments edited in the window are not written to the "
                              "device yet: save or drop them there first");
    }
    // As the key page's apply and download.
    if (!page.SetKeyAssignment(record)) {
        return Invalid("key", std::to_string(key) + " takes no code");
    }
    page.RefreshKeyLabels();
    panel.Download(page);
    panel.ShowKeyAgain(page);
    return {};
}

ApiReply DeviceApi::CallMacros(COvantisUSBDevice& page, std::string_view method,
                               const std::vector<ApiValue>& arguments) {
    CMacroControlUI& panel = *window_.PanelsOf(page).macros;
    if (panel.IsCapturing()) {
        return ApiReply::Fail(api_error::kRefused, "a macro is being recorded in the window");
    }
    if (method == "ImportMacro") {
        if (auto bad = Expect(arguments, {{"path", kString}})) return *bad;
        const std::string& path = *Argument<std::string>(arguments, 0);
        if (auto bad = CheckReadableFile("path", path)) return *bad;
        NamedFile file(path);
        const DialogsScope scope(panel, window_, file);
        const MacroResult result = panel.ImportFromDialog(&page);
        if (result == MacroResult::kRefused) {
            return ApiReply::Fail(api_error::kRefused,
                                  "at most " + std::to_string(MacroStore::kMaxMacros) + " macros");
        }
        if (result != MacroResult::kDone) return {};  // told: the prompts' error
        return {std::nullopt, {ApiValue(panel.GetMacroNames().back())}};
    }
    if (method == "ExportMacro") {
        if (auto bad = Expect(arguments, {{"macro", kString}, {"path", kString}})) return *bad;
        const std::string& name = *Argument<std::string>(arguments, 0);
        const std::string& path = *Argument<std::string>(arguments, 1);
        const std::vector<std::string> names = panel.GetMacroNames();
        const auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end()) return Invalid("macro", "no macro is called '" + name + "'");
        if (auto bad = CheckWritablePath("path", path)) return *bad;
        panel.SelectMacro(static_cast<int>(it - names.begin()));
        NamedFile file(path);
        const DialogsScope scope(panel, window_, file);
        panel.ExportToDialog();
        return {};
    }
    return ApiReply::Fail(api_error::kUnknownMethod, "no method " + std::string(method));
}

}  // namespace halvorn
