// The mouse pad's page: construction, its light dots, the profile, the
// defaults and the transfers of its settings block. The light thread and the
// listener's events are in mouse_pad_lighting.cpp.

#include "models/mouse_pad_device.h"

#include "controls/device_key_button.h"
#include "device/supported_interfaces.h"
#include "models/config_exchange.h"
#include "models/device_messages.h"
#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"
#include "platform/ui/paint_manager.h"
#include "profile/json_fields.h"
#include "profile/profile_list.h"
#include "profile/text_utils.h"

namespace halvorn {

namespace {

// Kind name, picture-area control name and defaults file name. The constructor and LoadDefaults
// use them.
constexpr const char* kKindName = "MousePad";
constexpr const char* kPictureArea = "mousepad_device_key_light";
constexpr const char* kDefaultLightFile = "default_light.json";

// Returns row `row` of member `member`. Callers check isArray on the result, so a missing member
// or row is treated as an empty list.
const Json::Value& Row(const Json::Value& doc, const char* member, int row) {
    return ElementOf(MemberOf(doc, member), row);
}

}  // namespace

// The kind name, light control name and light count are set here, before Initialize, which reads
// the light control name.
COvantisMousePadDevice::COvantisMousePadDevice(hid::Backend& backend) : COvantisUSBDevice(backend) {
    SetKindName(kKindName);
    SetLightControlName(kPictureArea);
    SetLightCount(kLightCount);
}

COvantisMousePadDevice::~COvantisMousePadDevice() {
    // The threads use this object: they end before any member goes.
    StopThreads();
}

void COvantisMousePadDevice::Initialize() {
    COvantisUSBDevice::Initialize();
    // Without a light control name the pad has no page to map. Defaults and profile are then not
    // loaded.
    if (lightControlName_.empty()) return;
    BuildKeyLightMap();
    LoadDefaults();
    // A profile id that is already set is kept. Only an empty one is taken from the device's
    // profile list.
    if (profileUuid_.empty()) {
        ProfileList list(DeviceDataFolder(), DefaultProfilePath(), device_kind::kMousePad);
        list.Init();
        profileUuid_ = list.CurrentUuid();
    }
    LoadProfile();
}

void COvantisMousePadDevice::BuildKeyLightMap() {
    // The callback returns false for every control, so it never ends the search on a match. It
    // only fills the two button tables along the way.
    FindControl([this](ui::CControlUI* c) {
        auto* button = dynamic_cast<CDeviceKeyButtonUI*>(c);
        if (button == nullptr) return false;
        std::string prefix;
        int index = 0;
        // A name such as "light_7" fills lightButtons_[7] only when 7 is below lightCount_.
        // Negative or too-large indices, and other prefixes, are dropped.
        if (SplitNameIndex(button->GetName(), prefix, index) && index >= 0) {
            if (prefix == "key_" && index < keyCount_) keyButtons_[index] = button;
            if (prefix == "light_" && index < lightCount_) lightButtons_[index] = button;
        }
        return false;
    });
    for (auto* dot : lightButtons_) {
        // Each dot starts white at full brightness until the first light frame replaces it.
        if (dot != nullptr) dot->SetLightState(0xFFFFFF, 255, true);
    }
}

// --- Profile -----------------------------------------------------------------------

int COvantisMousePadDevice::ApplyProfile() {
    // The effect number is captured before StoreLightRecord, so the effect restarts only when the
    // profile picks a different effect.
    const uint8_t before = LightRecord().selectItem;
    const LightModeRecord record = profile_.GetLightInfo();
    StoreLightRecord(record);
    // held_ follows the profile's light record, because WriteSettings builds the transfer from
    // held_.
    held_ = light_block::WithLightRecord(held_, record);
    if (record.selectItem != before) RestartEffect();
    SetCustomLights(lighting::CustomLightEntries(profile_.GetCustomLightEffects()));
    lightThread_.Nudge();
    // Always reports 1.
    return 1;
}

void COvantisMousePadDevice::RefreshPage() {
    // The defaults are read again on each page refresh, so edits to the files show without
    // reconnecting.
    LoadDefaults();
    PageRefreshed();  // the lighting panel
}

void COvantisMousePadDevice::LoadDefaults() {
    // The list is cleared first: if the defaults file or its row is missing, the effect list ends
    // up empty rather than stale.
    effectList_.clear();
    const Json::Value defaults = ReadJsonValue(DefaultDataFolder() / kDefaultLightFile);
    const Json::Value& effects = Row(defaults, "DefaultLightName", defaultsIndex_);
    if (effects.isArray()) {
        for (const Json::Value& e : effects) {
            EffectListEntry entry;
            entry.name = ReadString(e, "LightName");
            entry.visible = ReadBool(e, "visible") != 0;
            entry.code = ReadInt<int>(e, "value");
            effectList_.push_back(std::move(entry));
        }
    }
    userLightNames_.clear();
    const auto folder = DeviceDataFolder();
    // Without a device data folder the user light names stay empty.
    if (folder.empty()) return;
    const Json::Value config = ReadJsonValue(folder / kLightConfigFile);
    const Json::Value& modes = Row(config, "LightInfo", defaultsIndex_);
    if (modes.isArray()) {
        for (const Json::Value& m : modes) userLightNames_.push_back(ReadString(m, "LightName"));
    }
}

void COvantisMousePadDevice::SetLightInfo(const LightModeRecord& record) {
    // Same order as ApplyProfile: capture the effect, store the record in base, profile and held_,
    // then restart only on a change of effect.
    const uint8_t before = LightRecord().selectItem;
    COvantisUSBDevice::SetLightInfo(record);
    profile_.SetLightInfo(record);
    held_ = light_block::WithLightRecord(held_, record);
    if (record.selectItem != before) RestartEffect();
    lightThread_.Nudge();
}

// --- Transfers ---------------------------------------------------------------------

void COvantisMousePadDevice::Connect() {
    if (commandProtocol_.IsOpen()) {
        // The pad uses none of its information; a pad that does not answer
        // still gets its profile and lights.
        ConfigExchange exchange(commandProtocol_);
        std::array<uint8_t, ReportProtocol::kInfoSize> info{};
        // deviceInfo_ is replaced only when the read reports 1. Otherwise the earlier information
        // stays.
        if (!exchange.Failed() && exchange.Note(commandProtocol_.ReadDeviceInfo(info)) == 1) {
            deviceInfo_ = info;
        }
    }
    // The profile is loaded before the SettingsLost check, so a rewrite sends the page's current
    // settings.
    LoadProfile();
    // Back without what it held when last seen (its power, a reset while
    // away): the page's settings go back.
    if (SettingsLost()) WriteSettings(0, 0, 1, 0, 0);
    RefreshPage();
    // The light thread starts last, after the profile and page are in place.
    StartLightThread();
}

void COvantisMousePadDevice::ApplyAgainAfterWake() {
    // The effect restarts on every wake, whether or not the settings had to be written again.
    if (SettingsLost()) WriteSettings(0, 0, 1, 0, 0);
    RestartEffect();
}

// Noted where it is read from, without byte 0, the active profile, which the
// pad changes itself.
void COvantisMousePadDevice::NoteHeldBlock(int profile, std::span<const uint8_t> block) {
    // Byte 0 is skipped and the next kBlockSize-1 bytes are noted, one past the profile's read
    // offset. `block` must hold at least kBlockSize bytes for the subspan.
    NoteHeldSettings(static_cast<uint16_t>(light_block::ReadOffset(profile) + 1),
                     block.subspan(1, light_block::kBlockSize - 1));
}

void COvantisMousePadDevice::HandleSyncRequest() {
    ReadSettings();
    // The owner window learns the active profile (held_[0], byte 0 of the block just read) only if
    // there is one and a manager to post through.
    if (ownerWindow_ != 0 && GetManager() != nullptr) {
        GetManager()->Loop().Post(ownerWindow_, device_message::kProfileRead,
                                  static_cast<uintptr_t>(held_[0]), 0);
    }
    RefreshPage();
}

void COvantisMousePadDevice::ReadSettings() {
    if (!commandProtocol_.IsOpen()) return;
    uint8_t active = 0;
    if (commandProtocol_.ReadMemory(std::span(&active, 1), 0) != kResultOk) return;
    // An out-of-range profile byte is only traced. Nothing held changes and no block is read.
    if (active >= light_block::kMaxProfiles) {
        Trace("mouse pad names no profile: " + std::to_string(active));
        return;
    }
    std::array<uint8_t, light_block::kReadSize> raw{};
    // A failed read keeps what the object holds rather than taking zeros.
    if (commandProtocol_.ReadMemory(raw, light_block::ReadOffset(active)) != kResultOk) return;
    // The raw block is noted as held before parsing, so SettingsLost compares against what the pad
    // holds.
    NoteHeldBlock(active, raw);
    const LightModeRecord before = LightRecord();
    // The previous light record goes to ParseRead along with the effect list.
    const light_block::Read read = light_block::ParseRead(raw, active, effectList_, before);
    held_ = read.held;
    StoreLightRecord(read.light);
    // As elsewhere, a different effect number resets the effect state.
    if (read.light.selectItem != before.selectItem) RestartEffect();
    profile_.SetLightInfo(read.light);
    // The profile file is saved after profile_ has taken the read light record.
    SaveProfile();
    lightThread_.Nudge();
}

int COvantisMousePadDevice::WriteSettings(int profile, int activeValue, int flag, int width,
                                          int height) {
    (void)activeValue, (void)flag, (void)width, (void)height;
    // The profile index is checked before the channel, so a bad index reports kResultBadArgument
    // even when closed.
    if (profile < 0 || profile >= light_block::kMaxProfiles) return kResultBadArgument;
    if (!commandProtocol_.IsOpen()) return kResultNoReply;
    // The transfer is built from held_, not profile_. ApplyProfile and SetLightInfo keep held_
    // current.
    const light_block::Block transfer = light_block::TransferOf(held_, effectList_);
    ConfigExchange exchange(commandProtocol_);
    if (!exchange.Failed()) {
        exchange.Note(commandProtocol_.WriteMemory(transfer, light_block::WriteOffset(profile)));
    }
    const int result = exchange.Finish();
    // Only a write whose exchange finished with kResultOk is noted as held.
    if (result == kResultOk) NoteHeldBlock(profile, transfer);
    return result;
}

}  // namespace halvorn
