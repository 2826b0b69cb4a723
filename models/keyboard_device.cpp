// The keyboard page: construction, the page's buttons, the profile, the
// defaults and the key descriptions. The transfers are in
// keyboard_transfers.cpp, the listeners in keyboard_listeners.cpp, the
// lighting in keyboard_lighting.cpp.

#include "models/keyboard_device.h"

#include <cstring>

#include "controls/device_key_button.h"
#include "device/supported_interfaces.h"
#include "models/key_cap_legend.h"
#include "models/key_descriptions.h"
#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"
#include "profile/json_fields.h"
#include "profile/macro_store.h"
#include "profile/profile_list.h"
#include "profile/text_utils.h"

namespace halvorn {

namespace {

constexpr const char* kKindName = "keyboard";
constexpr const char* kKeyLightArea = "keyboard_device_key_light";
constexpr const char* kDefaultLightFile = "default_light.json";
// Type bytes of macro assignments, whose macro index is the high byte, as ValidateMacroKeys reads
// it.
constexpr int kMacroTypeA = 0x70;
constexpr int kMacroTypeB = 0x71;

bool IsMacro(const KeyCode& code) { return code.type == kMacroTypeA || code.type == kMacroTypeB; }

// The record rides in the three 32-bit values of the base class, byte 0 in
// the low byte of the first.
std::array<int, 3> PackAudioRecord(const AudioLightRecord& record) {
    // sizeof(AudioLightRecord) must be at most 12 for the memcpy to fit, and any unused bytes stay
    // zero. Each int takes four bytes little-endian: bytes 01 02 03 04 give 0x04030201.
    std::array<uint8_t, 12> bytes{};
    std::memcpy(bytes.data(), &record, sizeof(record));
    std::array<int, 3> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        uint32_t v = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
                     static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
        out[i] = static_cast<int>(v);
    }
    return out;
}

AudioLightRecord UnpackAudioRecord(int a, int b, int c) {
    // The exact reverse of PackAudioRecord, so a packed record unpacks to the same bytes.
    std::array<uint8_t, 12> bytes{};
    const std::array<int, 3> in{a, b, c};
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto v = static_cast<uint32_t>(in[i]);
        for (std::size_t k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    AudioLightRecord record;
    std::memcpy(&record, bytes.data(), sizeof(record));
    return record;
}

// Element row of the array named member. Every caller checks isArray before iterating what comes
// back.
const Json::Value& Row(const Json::Value& doc, const char* member, int row) {
    return ElementOf(MemberOf(doc, member), row);
}

std::string NameOf(const Json::Value& element) { return ReadString(element, "LightName"); }

}  // namespace

// Keys and lights share one index space of kKeyIndexCount entries, and every position starts as
// kNoPosition.
COvantisKeyboardDevice::COvantisKeyboardDevice(hid::Backend& backend) : COvantisUSBDevice(backend) {
    SetKindName(kKindName);
    SetLightControlName(kKeyLightArea);
    SetKeyCount(keyboard::kKeyIndexCount);
    SetLightCount(keyboard::kKeyIndexCount);
    keyPositions_.fill(keyboard::kNoPosition);
    lightPositions_.fill(keyboard::kNoPosition);
}

COvantisKeyboardDevice::~COvantisKeyboardDevice() {
    // The threads use this object: they end before any member goes.
    StopThreads();
}

void COvantisKeyboardDevice::Initialize() {
    COvantisUSBDevice::Initialize();
    // A device without a light control name gets only the base initialization: no key map,
    // defaults or profile paths.
    if (lightControlName_.empty()) return;
    BuildKeyLightMap();
    LoadDefaults();
    // With no stored profile uuid, the profile list of the device data folder supplies the current
    // one before the profile paths are set.
    if (profileUuid_.empty()) {
        ProfileList list(DeviceDataFolder(), DefaultProfilePath(), device_kind::kKeyboard);
        list.Init();
        profileUuid_ = list.CurrentUuid();
    }
    profile_.SetDefaultProfilePath(DefaultProfilePath());
    profile_.SetProfilePath(ProfilePath());
}

void COvantisKeyboardDevice::BuildKeyLightMap() {
    ui::CControlUI* area = FindSubControl(lightControlName_);
    // The named light area is preferred, and the picture panel is the fallback.
    if (area == nullptr) area = picturePanel_;
    if (area == nullptr) {
        Trace("keyboard page without " + lightControlName_);
        return;
    }
    // The callback returns false for every control, so the search walks the whole area. A button
    // named "key_N" or "light_N" fills slot N when N is in range. User data "light_N" also maps a
    // light, and a later match replaces an earlier one in the same slot.
    area->FindControl([this](ui::CControlUI* c) {
        auto* button = dynamic_cast<CDeviceKeyButtonUI*>(c);
        if (button == nullptr) return false;
        std::string prefix;
        int index = 0;
        if (SplitNameIndex(button->GetName(), prefix, index) && index >= 0) {
            if (prefix == "key_" && index < keyCount_) keyButtons_[index] = button;
            if (prefix == "light_" && index < lightCount_) lightButtons_[index] = button;
        }
        if (SplitNameIndex(button->GetUserData(), prefix, index) && prefix == "light_" &&
            index >= 0 && index < lightCount_) {
            lightButtons_[index] = button;
        }
        return false;
    });
    for (auto* dot : lightButtons_) {
        // Every mapped dot starts white at full level.
        if (dot != nullptr) dot->SetLightState(0xFFFFFF, 255, true);
    }
}

// --- Profile ---------------------------------------------------------------------

void COvantisKeyboardDevice::SaveProfile() {
    COvantisUSBDevice::SaveProfile();
    // The light configuration is written only once it holds something.
    const auto& config = profile_.LightConfig();
    const auto path = profile_.GetLightConfigPath();
    if (config.isObject() && !path.empty()) profile_.WriteJson(config, path);
}

void COvantisKeyboardDevice::TakeProfileRecords() {
    // The base class keeps the audio light record as three ints, so the profile's record is packed
    // into it as well as kept here.
    StoreLightRecord(profile_.GetLightInfo());
    keyList_ = profile_.GetKeyList();
    system_ = profile_.GetSystemStages();
    audioLight_ = profile_.GetAudioLightInfo();
    const auto words = PackAudioRecord(audioLight_);
    COvantisUSBDevice::SetAudioLightRecord(words[0], words[1], words[2]);
}

int COvantisKeyboardDevice::ApplyProfile() {
    const uint8_t before = LightRecord().selectItem;
    TakeProfileRecords();
    // The effect restarts when the selected item changed, when the effect code is 21, or when it
    // differs from effectCode_. Otherwise only the engine's copy of the audio record is replaced,
    // under engineLock_ as in SetAudioLightRecord.
    if (LightRecord().selectItem != before || EffectCode() == 21 || EffectCode() != effectCode_) {
        RestartEffect();
    } else {
        std::lock_guard lock(engineLock_);
        engineAudio_ = audioLight_;
    }
    SetCustomLights(lighting::CustomLightEntries(profile_.GetCustomLightEffects()));
    SetPerLightRecords(profile_.GetLightList(), NowMs());
    // Always returns 1.
    return 1;
}

int COvantisKeyboardDevice::MacroCount() const {
    const auto folder = DeviceDataFolder();
    // No data folder means no macros.
    return folder.empty() ? 0 : MacroStore(folder).Count();
}

void COvantisKeyboardDevice::ValidateMacroKeys() {
    // Reloads the macro names first so that the count matches the store. Example: with 3 macros,
    // an assignment with high byte 3 or more reverts to its default, while high 2 stays. The
    // profile is saved and the descriptions rebuilt only when some key changed.
    LoadDefaults();
    const auto macros = static_cast<int>(macroNames_.size());
    bool changed = false;
    for (auto& key : keyList_) {
        if (IsMacro(key.assignment) && key.assignment.high >= macros) {
            key.assignment = key.defaultAssignment;
            changed = true;
        }
    }
    if (!changed) return;
    profile_.SetKeyList(keyList_);
    SaveProfile();
    RebuildKeyDescriptions();
}

void COvantisKeyboardDevice::RefreshPage() {
    // The defaults load first because the key descriptions read the macro names it fills.
    LoadDefaults();
    RebuildKeyDescriptions();
    ShowSystemSettings();
    PageRefreshed();  // the lighting and key panels
}

void COvantisKeyboardDevice::LoadDefaults() {
    const auto folder = DeviceDataFolder();
    // Every list is cleared and rebuilt on each call. A missing data folder leaves the macro and
    // user light name lists empty.
    macroNames_ = folder.empty() ? std::vector<std::string>{} : MacroStore(folder).Names();

    effectList_.clear();
    areaNames_.clear();
    const Json::Value defaults = ReadJsonValue(DefaultDataFolder() / kDefaultLightFile);
    // defaultsIndex_ picks one row of the defaults file's arrays, and a member that is not an
    // array adds nothing.
    const Json::Value& effects = Row(defaults, "DefaultLightName", defaultsIndex_);
    if (effects.isArray()) {
        for (const Json::Value& e : effects) {
            keyboard::EffectListEntry entry;
            entry.name = NameOf(e);
            entry.visible = ReadBool(e, "visible") != 0;
            entry.code = ReadInt<int>(e, "value");
            effectList_.push_back(std::move(entry));
        }
    }
    const Json::Value& areas = Row(defaults, "AreaLightName", defaultsIndex_);
    if (areas.isArray()) {
        for (const Json::Value& a : areas) areaNames_.push_back(NameOf(a));
    }

    userLightNames_.clear();
    if (folder.empty()) return;
    const Json::Value config = ReadJsonValue(folder / kLightConfigFile);
    const Json::Value& modes = Row(config, "LightInfo", defaultsIndex_);
    if (modes.isArray()) {
        for (const Json::Value& m : modes) userLightNames_.push_back(NameOf(m));
    }
}

// --- Page operations ------------------------------------------------------------------

void COvantisKeyboardDevice::SetFunctionSwitch(int type) {
    COvantisUSBDevice::SetFunctionSwitch(type);
    // Only the lighting and key assignment functions change the Fn key: it is enabled for lighting
    // and disabled for assignment. Other functions leave it as it was.
    lightThread_.Nudge();  // the dots may turn white or back
    // Fn takes custom colours on the lighting page but has no assignment.
    if (type != kLightingFunction && type != kKeyAssignFunction) return;
    if (auto* fn = KeyButton(keyboard::kFnKeyIndex)) fn->SetEnabled(type == kLightingFunction);
}

void COvantisKeyboardDevice::SetLightInfo(const LightModeRecord& record) {
    // The selected item is read before the base call overwrites it, so the effect restarts only on
    // a real change.
    const uint8_t before = LightRecord().selectItem;
    COvantisUSBDevice::SetLightInfo(record);
    profile_.SetLightInfo(record);
    if (record.selectItem != before) RestartEffect();
    lightThread_.Nudge();
}

void COvantisKeyboardDevice::SetAudioLightRecord(int a, int b, int c) {
    // The three ints are unpacked once, and the same record goes to the profile and, under
    // engineLock_, to the engine's copy.
    COvantisUSBDevice::SetAudioLightRecord(a, b, c);
    audioLight_ = UnpackAudioRecord(a, b, c);
    profile_.SetAudioLightInfo(audioLight_);
    {
        std::lock_guard lock(engineLock_);
        engineAudio_ = audioLight_;
    }
    lightThread_.Nudge();
}

LightModeRecord COvantisKeyboardDevice::GetLightInfo() const { return LightRecord(); }

void COvantisKeyboardDevice::ShowBoardLayout() {
    // The device key table counts three entries per key. An empty table means no key list, and
    // visibility then follows the layout alone.
    const std::size_t tableKeys = deviceKeyTable_.size() / 3;
    const keyboard::KeySet keys = keyboard::KeysOnKeyboard(keyPositions_, tableKeys);
    boardLayout_ = keyboard::DecideBoardLayout(keys);
    const std::string_view layout = keyboard::BoardLayoutName(boardLayout_);
    const auto& codes = keyboard::KeyCodeTable();
    for (std::size_t k = 0; k < codes.size(); ++k) {
        // Indices without a key are the light bar's dots: they stay.
        if (codes[k] == keyboard::kNoKeyCode) continue;
        auto* button = KeyButton(static_cast<int>(k));
        if (button == nullptr) continue;
        const bool inLayout = button->ShowLayout(layout);
        // A key shows only if its button belongs to the decided layout and, when there is a key
        // table, the keyboard has that key.
        button->SetVisible(inLayout && (tableKeys == 0 || keys.test(k)));
    }
}

// --- Key descriptions -----------------------------------------------------------------

void COvantisKeyboardDevice::RebuildKeyDescriptions() {
    // Texts are translated as the page shows them: through its hidden label
    // in language-key mode, so that the page's language applies.
    ui::CControlUI* label = FindSubControl("text_test");
    const keyboard::TranslateFn translate = [label](std::string_view key) {
        // Without the hidden label, the language key itself is shown.
        if (label == nullptr) return std::string(key);
        label->SetResourceText(true);
        label->SetText(key);
        return label->GetText();
    };
    // A function that is another key's shows that key's legend.
    const keyboard::LegendOfFn legendOf = [this](const KeyCode& code) {
        const auto& codes = keyboard::KeyCodeTable();
        // The first index whose own code equals the function's code and that has a button supplies
        // the legend. If none does, the result is empty and the cap falls back to the table name.
        for (std::size_t i = 0; i < codes.size(); ++i) {
            if (codes[i] != code) continue;
            const auto* key = KeyButton(static_cast<int>(i));
            if (key != nullptr) return key->GetText();
        }
        return std::string();
    };
    // Keys without a button or without a description keep their previous texts.
    for (std::size_t k = 0; k < keyList_.size(); ++k) {
        auto* button = KeyButton(static_cast<int>(k));
        if (button == nullptr) continue;
        const KeyCode& assignment = keyList_[k].assignment;
        const auto text =
            keyboard::DescribeKeyButton(static_cast<int>(k), assignment, macroNames_, translate);
        if (!text) continue;
        // The skin's tooltips have no title line: the text starts with it.
        button->SetToolTip(text->tooltip);
        button->SetKeyDefault(text->keyDefault);
        // A key left at its own function shows no assigned legend.
        button->SetAssignedLegend(text->keyDefault ? std::string()
                                                   : keyboard::KeyCapLegend(assignment, legendOf));
    }
    // The system tab's built texts are translated too, so they follow a
    // change of language with the descriptions.
    UpdateRepeatDelayLabel(system_.repeatDelay);
    SetRepeatInputTip();
}

}  // namespace halvorn
