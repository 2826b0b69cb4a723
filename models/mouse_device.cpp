// The mouse page: construction, the page's buttons and dots, the profile,
// the defaults and the key assignments. The transfers are in
// mouse_transfers.cpp, the listeners in mouse_listeners.cpp, the lighting in
// mouse_lighting.cpp, the button texts in mouse_descriptions.cpp.

#include "models/mouse_device.h"

#include "controls/device_key_button.h"
#include "device/supported_interfaces.h"
#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/slider.h"
#include "profile/json_fields.h"
#include "profile/macro_store.h"
#include "profile/profile_list.h"
#include "profile/text_utils.h"

namespace halvorn {

namespace {

constexpr const char* kKindName = "mouse";
constexpr const char* kPictureArea = "mouse_device_seting_layout";
constexpr const char* kDefaultLightFile = "default_light.json";
constexpr const char* kSecondDotPrefix = "light_0_";
constexpr const char* kLogoTip = "logo";
constexpr int kMacroTypeA = 0x70;
constexpr int kMacroTypeB = 0x71;

// A key counts as a macro when its type is either macro type; ValidateMacroKeys then reads its
// high byte as an index into the macro names.
bool IsMacro(const KeyCode& code) { return code.type == kMacroTypeA || code.type == kMacroTypeB; }

const Json::Value& Row(const Json::Value& doc, const char* member, int row) {
    return ElementOf(MemberOf(doc, member), row);
}

// "light_0_" + index: the second picture's dots.
std::optional<int> SecondDotIndex(std::string_view name) {
    // "light_0_12" gives 12, while "light_0_", "light_0_x" or another prefix gives none. Once the
    // value passes 1000 a further digit is refused, so the index, and the resize it drives in
    // BuildKeyLightMap, stays at most 10009.
    const std::string_view prefix = kSecondDotPrefix;
    if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size()) return {};
    int index = 0;
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9' || index > 1000) return {};
        index = index * 10 + (c - '0');
    }
    return index;
}

}  // namespace

// Every button starts with no position in the mouse's key table.
COvantisMouseDevice::COvantisMouseDevice(hid::Backend& backend) : COvantisUSBDevice(backend) {
    SetKindName(kKindName);
    SetLightControlName(kPictureArea);
    SetKeyCount(mouse::kButtonCount);
    SetLightCount(mouse::kLightCount);
    buttonPositions_.fill(mouse::kNoPosition);
}

COvantisMouseDevice::~COvantisMouseDevice() {
    // The threads use this object: they end before any member goes.
    StopThreads();
}

void COvantisMouseDevice::Initialize() {
    COvantisUSBDevice::Initialize();
    // Without a picture area there is nothing to map, so defaults and profile are not loaded.
    if (lightControlName_.empty()) return;
    BuildKeyLightMap();
    LoadDefaults();
    // A uuid given through SetProfileUuid is kept; the profile list's current one is taken only
    // when none is set.
    if (profileUuid_.empty()) {
        ProfileList list(DeviceDataFolder(), DefaultProfilePath(), device_kind::kMouse);
        list.Init();
        profileUuid_ = list.CurrentUuid();
    }
    LoadProfile();
}

void COvantisMouseDevice::BuildKeyLightMap() {
    // The buttons and dots sit in the picture panels of the setting layout;
    // the whole page is searched, so a skin may place them elsewhere.
    secondDots_.clear();
    logoButton_ = nullptr;
    FindControl([this](ui::CControlUI* c) {
        auto* button = dynamic_cast<CDeviceKeyButtonUI*>(c);
        if (button == nullptr) return false;
        // This test comes first and returns early, so a second-picture dot is never also stored as
        // a logo, key or light button.
        if (const auto second = SecondDotIndex(button->GetName())) {
            // The list grows to the highest index seen, nullptr in gaps: dots 0 and 3 give four
            // slots, two empty.
            if (secondDots_.size() <= static_cast<std::size_t>(*second)) {
                secondDots_.resize(static_cast<std::size_t>(*second) + 1, nullptr);
            }
            secondDots_[static_cast<std::size_t>(*second)] = button;
            return false;
        }
        if (button->GetToolTip() == kLogoTip) {
            logoButton_ = button;
            return false;
        }
        std::string prefix;
        int index = 0;
        if (SplitNameIndex(button->GetName(), prefix, index) && index >= 0) {
            if (prefix == "key_" && index < keyCount_) keyButtons_[index] = button;
            if (prefix == "light_" && index < lightCount_) lightButtons_[index] = button;
        }
        // Every branch returns false, so the search covers the whole page instead of stopping at a
        // first match.
        return false;
    });
    for (auto* dot : lightButtons_) {
        if (dot != nullptr) dot->SetLightState(0xFFFFFF, 255, true);
    }
}

// --- Profile ---------------------------------------------------------------------

void COvantisMouseDevice::TakeProfileRecords() {
    StoreLightRecord(profile_.GetLightInfo());
    keyList_ = profile_.GetKeyList();
    dpiStages_ = profile_.GetDpiStages();
    currentStage_.store(profile_.GetActiveDpiStage());
    system_ = profile_.GetMouseSystemStages();
    corrections_ = profile_.GetCorrectInfo();
}

int COvantisMouseDevice::ApplyProfile() {
    // The selection is read before the records are replaced, so the effect restarts only when the
    // profile picks a different one.
    const uint8_t before = LightRecord().selectItem;
    TakeProfileRecords();
    if (LightRecord().selectItem != before) RestartEffect();
    SetCustomLights(lighting::CustomLightEntries(profile_.GetCustomLightEffects()));
    // The light thread is woken so the new records show at once; the result is always 1.
    lightThread_.Nudge();
    return 1;
}

void COvantisMouseDevice::ValidateMacroKeys() {
    // Names are reloaded first so the count is current. With three macros, a macro-type key whose
    // high byte is 3 reverts to its default.
    LoadDefaults();
    const auto macros = static_cast<int>(macroNames_.size());
    bool changed = false;
    for (auto& key : keyList_) {
        if (IsMacro(key.assignment) && key.assignment.high >= macros) {
            key.assignment = key.defaultAssignment;
            changed = true;
        }
    }
    // The profile is saved only when a key was reset; descriptions are rebuilt either way.
    if (changed) {
        profile_.SetKeyList(keyList_);
        SaveProfile();
    }
    RebuildButtonDescriptions();
}

void COvantisMouseDevice::RefreshPage() {
    LoadDefaults();
    RebuildButtonDescriptions();
    ShowPerformance();
    PageRefreshed();  // the lighting and key panels
}

void COvantisMouseDevice::ShowDpiRanges() {
    const mouse::DpiScale scale = Scale();
    // Without the mouse's figures the skin's ranges stay.
    if (scale.highest <= 0) return;
    for (std::size_t i = 0; i < mouse::kMaxDpiStages; ++i) {
        const std::string n = std::to_string(i);
        if (auto* slider = dynamic_cast<ui::CSliderUI*>(FindSubControl("DPI_slider_" + n))) {
            slider->SetMinValue(0);
            slider->SetMaxValue(scale.highest);
        }
        // The wide steps of some sensors reach past highest x step.
        if (auto* edit = dynamic_cast<ui::CEditUI*>(FindSubControl("DPI_edit_" + n))) {
            // Example, wide-step sensor with step 50, lowest 100, highest 100: the box allows up
            // to 48×50 + 52×200 + 100 = 12900 DPI, not 5100.
            edit->SetNumberRange(0, mouse::StageToDpi(scale, scale.highest));
        }
    }
}

void COvantisMouseDevice::LoadDefaults() {
    const auto folder = DeviceDataFolder();
    // Without a device data folder there are no macro names or user light names; the effect list
    // comes from the default folder regardless.
    macroNames_ = folder.empty() ? std::vector<std::string>{} : MacroStore(folder).Names();
    effectList_.clear();
    const Json::Value defaults = ReadJsonValue(DefaultDataFolder() / kDefaultLightFile);
    const Json::Value& effects = Row(defaults, "DefaultLightName", defaultsIndex_);
    if (effects.isArray()) {
        for (const Json::Value& e : effects) {
            keyboard::EffectListEntry entry;
            entry.name = ReadString(e, "LightName");
            entry.visible = ReadBool(e, "visible") != 0;
            entry.code = ReadInt<int>(e, "value");
            effectList_.push_back(std::move(entry));
        }
    }
    userLightNames_.clear();
    if (folder.empty()) return;
    const Json::Value config = ReadJsonValue(folder / kLightConfigFile);
    const Json::Value& modes = Row(config, "LightInfo", defaultsIndex_);
    if (modes.isArray()) {
        for (const Json::Value& m : modes) userLightNames_.push_back(ReadString(m, "LightName"));
    }
}

// --- Page operations ------------------------------------------------------------------

void COvantisMouseDevice::SetFunctionSwitch(int type) {
    COvantisUSBDevice::SetFunctionSwitch(type);
    if (auto* tip = FindSubControl("device_tishi_info")) tip->SetVisible(false);
    lightThread_.Nudge();
}

void COvantisMouseDevice::SetLightInfo(const LightModeRecord& record) {
    // As in ApplyProfile, the old selection is taken before the base class stores the record.
    const uint8_t before = LightRecord().selectItem;
    COvantisUSBDevice::SetLightInfo(record);
    profile_.SetLightInfo(record);
    if (record.selectItem != before) RestartEffect();
    lightThread_.Nudge();
}

void COvantisMouseDevice::SelectKey(int index) {
    // Only a button the key list holds is edited.
    if (index < 0 || static_cast<std::size_t>(index) >= keyList_.size()) return;
    COvantisUSBDevice::SelectKey(index);
}

std::optional<KeyAssignRecord> COvantisMouseDevice::GetKeyAssignment(int index) const {
    // Both bounds apply, so a short key list from the profile is never read past its end.
    if (index < 0 || index >= mouse::kButtonCount ||
        static_cast<std::size_t>(index) >= keyList_.size()) {
        return std::nullopt;
    }
    KeyAssignRecord record = keyList_[static_cast<std::size_t>(index)];
    // The position is set so the record can go straight back to SetKeyAssignment.
    record.position = static_cast<uint16_t>(index);
    return record;
}

bool COvantisMouseDevice::SetKeyAssignment(const KeyAssignRecord& record) {
    // The same bounds as GetKeyAssignment guard the write; only the assignment changes, and the
    // profile data is updated but not saved here.
    if (!GetKeyAssignment(record.position)) return false;
    // The key panel keeps the last left button (keyset::MayEditMouseKey).
    keyList_[record.position].assignment = record.assignment;
    profile_.SetKeyList(keyList_);
    return true;
}

}  // namespace halvorn
