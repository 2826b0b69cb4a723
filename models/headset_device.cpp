// The headset page: construction, the page's light dots, the profile and
// the defaults. The transfers are in headset_transfers.cpp, the lighting in
// headset_lighting.cpp, the listener in headset_listener.cpp.

#include "models/headset_device.h"

#include "controls/device_key_button.h"
#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"
#include "platform/ui/controls/layouts.h"
#include "profile/json_fields.h"
#include "profile/macro_store.h"
#include "profile/profile_list.h"

namespace halvorn {

namespace {

constexpr const char* kKindName = "HD";
constexpr const char* kPictureArea = "zo6533_device_key_light";
constexpr const char* kDefaultLightFile = "default_light.json";
constexpr const char* kFunctionTabs = "device_function_switch";
// The pages of the function tabs: lighting, voice (headset_voice_spare until
// the audio panels take it), effects (headset_magic_spare).
constexpr int kVoicePage = 1;
constexpr int kMagicPage = 2;

}  // namespace

// The headset has no keys on its page and 13 light dots.
COvantisZO6533Device::COvantisZO6533Device(hid::Backend& backend) : COvantisUSBDevice(backend) {
    SetKindName(kKindName);
    SetLightControlName(kPictureArea);
    SetKeyCount(0);
    SetLightCount(headset::kLightCount);
}

COvantisZO6533Device::~COvantisZO6533Device() {
    // The threads use this object: they end before any member goes.
    StopThreads();
    // The close happens under eventOwner_ so that it cannot overlap the listener binding that
    // opens the channel.
    std::lock_guard lock(eventOwner_);
    eventProtocol_.WiredChannel().Close();
}

void COvantisZO6533Device::Initialize() {
    COvantisUSBDevice::Initialize();
    // Without a light control name, nothing else is set up: no defaults, no profile and no audio
    // connection.
    if (lightControlName_.empty()) return;
    LoadDefaults();
    // With no profile chosen yet, the headset's profile list gives its current uuid.
    if (profileUuid_.empty()) {
        ProfileList list(DeviceDataFolder(), DefaultProfilePath(), device_kind::kHeadset);
        list.Init();
        profileUuid_ = list.CurrentUuid();
    }
    LoadProfile();
    ConnectAudio();
}

// The profile's light record goes into the page, the held block and the per-light records. The
// effect restarts only when selectItem changed, so the same effect keeps its state. The audio side
// follows last, and the result is always 1.
int COvantisZO6533Device::ApplyProfile() {
    const uint8_t before = LightRecord().selectItem;
    const LightModeRecord record = profile_.GetLightInfo();
    StoreLightRecord(record);
    {
        std::lock_guard lock(blockLock_);
        headset::TakeLightRecord(held_, record);
    }
    if (record.selectItem != before) RestartEffect();
    SetCustomLights(lighting::CustomLightEntries(profile_.GetCustomLightEffects()));
    SetPerLightRecords(profile_.GetLightList(), NowMs());
    lightThread_.Nudge();
    if (audio_) audio_->ApplyProfile();
    return 1;
}

void COvantisZO6533Device::RefreshPage() {
    LoadDefaults();
    if (audio_) audio_->Refresh();
    PageRefreshed();  // the lighting panel
}

// A null side is allowed, and it clears the current one. A non-null side is connected at once.
void COvantisZO6533Device::JoinAudio(std::unique_ptr<IHeadsetAudioSide> audio) {
    audio_ = std::move(audio);
    ConnectAudio();
}

void COvantisZO6533Device::ConnectAudio() {
    if (audio_) audio_->OnConnect();
}

// With no data folder the macro names are empty. The effect list is cleared first, so a missing
// file or a non-array entry leaves it empty. defaultsIndex_ picks which list under
// "DefaultLightName" is read.
void COvantisZO6533Device::LoadDefaults() {
    const auto folder = DeviceDataFolder();
    macroNames_ = folder.empty() ? std::vector<std::string>{}
                                 : MacroStore(folder, MacroStore::kPadIndexFileName).Names();
    effectList_.clear();
    const Json::Value defaults = ReadJsonValue(DefaultDataFolder() / kDefaultLightFile);
    const Json::Value& effects = ElementOf(MemberOf(defaults, "DefaultLightName"), defaultsIndex_);
    if (!effects.isArray()) return;
    for (const Json::Value& e : effects) {
        EffectListEntry entry;
        entry.name = ReadString(e, "LightName");
        entry.visible = ReadBool(e, "visible") != 0;
        entry.code = ReadInt<int>(e, "value");
        effectList_.push_back(std::move(entry));
    }
}

void COvantisZO6533Device::SetLightInfo(const LightModeRecord& record) {
    // The same order as ApplyProfile: the base record, the profile and the held block are updated
    // before the effect may restart.
    const uint8_t before = LightRecord().selectItem;
    COvantisUSBDevice::SetLightInfo(record);
    profile_.SetLightInfo(record);
    {
        std::lock_guard lock(blockLock_);
        headset::TakeLightRecord(held_, record);
    }
    if (record.selectItem != before) RestartEffect();
    lightThread_.Nudge();
}

// Each type other than the voice, surround and effects types returns to lighting. For example,
// kMagicFunction gives page 2, stores functionMode_ and selects tab 2, while an unknown type goes
// to the base class as kLightingFunction.
void COvantisZO6533Device::SetFunctionSwitch(int type) {
    int page = 0;
    if (type == kVoiceFunction || type == kSurroundFunction) page = kVoicePage;
    if (type == kMagicFunction) page = kMagicPage;
    if (page == 0) {
        COvantisUSBDevice::SetFunctionSwitch(kLightingFunction);
    } else {
        functionMode_ = type;
        // If no tab control is found, functionMode_ is still set but no page changes.
        if (auto* tabs = dynamic_cast<ui::CTabLayoutUI*>(FindSubControl(kFunctionTabs))) {
            tabs->SelectItem(page);
        }
    }
    lightThread_.Nudge();
}

// Returns a copy taken under the lock, so callers on other threads see all 21 bytes from one
// moment.
headset::SettingsBlock COvantisZO6533Device::HeldBlock() const {
    std::lock_guard lock(blockLock_);
    return held_;
}

// The light thread stops first and the event listener second.
void COvantisZO6533Device::StopThreads() {
    StopLightThread();
    listener_.Stop();
}

}  // namespace halvorn
