/*
 * CHeadsetAudio keeps the headset's audio settings in held_, a copy of the profile's system
 * stages, along with the current band curve, the custom curve names and the last known mute
 * states. HandleNotify maps control names to handlers. Each handler writes through the AudioLink.
 * On failure it restores the control and shows a status; on success it updates held_, stores it
 * with Store and saves with DoSave. LoadProfile reads held_ from the profile, ReadAudioState lets
 * the headset override the mic, monitor and magic fields, and Refresh shows held_ on the panels.
 */
#include "panels/audio/headset_audio.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "panels/audio/magic_control_ui.h"
#include "panels/audio/voice6533_control_ui.h"
#include "platform/ui/control.h"

namespace halvorn {

namespace {

using headset_audio::Channel;
using headset_audio::Endpoint;
using headset_audio::IntFromText;
using headset_audio::LevelFromText;
using headset_audio::LevelToScalar;

// Given to SetStatus after a failed write; the empty text clears the status again.
constexpr std::string_view kWriteFailed = "headset_audio_write_failed_text";

// Entry i is both band slider i and eqBands_[i]; AudioLink seeds these same names.
constexpr std::array<const wchar_t*, headset_audio::kBandCount> kBandProperties{
    L"EQ_Slider1", L"EQ_Slider2", L"EQ_Slider3", L"EQ_Slider4", L"EQ_Slider5",
    L"EQ_Slider6", L"EQ_Slider7", L"EQ_Slider8", L"EQ_Slider9", L"EQ_Slider10"};

// Compares byte by byte, so only single-byte letters fold; strings of different lengths are never
// equal.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The decimal index after `prefix` in `name`, within 1..limit (or 0..limit
// - 1 with `fromZero`); -1 for anything else.
int IndexAfter(std::string_view name, std::string_view prefix, int first, int last) {
    // At least one character must follow the prefix, and any non-digit rejects the name. The value
    // > 1000 test stops growth long before int overflow. With prefix "6533_eq_option_", the name
    // "6533_eq_option_07" gives 7; "magic_option_5" with last 4 gives -1.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return -1;
    int value = 0;
    for (const char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9' || value > 1000) return -1;
        value = value * 10 + (c - '0');
    }
    return value >= first && value <= last ? value : -1;
}

}  // namespace

// The link is built with the library but not started; nothing reaches the library until Start.
CHeadsetAudio::CHeadsetAudio(CZo6533Profiledata& profile, audio::IAudioConf* library, Save save,
                             IPrompts* prompts)
    : profile_(profile), link_(library), save_(std::move(save)), prompts_(prompts) {}

void CHeadsetAudio::SetPanels(CVoice6533ControlUI* voice, CMagicControlUI* magic) {
    voice_ = voice;
    magic_ = magic;
}

// Writes the whole of held_ back, so every field goes to the profile, not only the one just
// changed.
void CHeadsetAudio::Store() { profile_.SetSystemSetStages(held_); }

// A given Save callback takes the place of the profile's own save.
void CHeadsetAudio::DoSave() {
    if (save_) {
        save_();
    } else {
        profile_.SaveProfile();
    }
}

// A panel that is not available keeps its status as it was.
void CHeadsetAudio::ShowWriteFailed(bool failed) {
    writeFailed_ = failed;
    if (voice_ != nullptr && voice_->IsAvailable()) voice_->SetStatus(failed ? kWriteFailed : "");
    if (magic_ != nullptr && magic_->IsAvailable()) magic_->SetStatus(failed ? kWriteFailed : "");
}

void CHeadsetAudio::Start() {
    // The panels are enabled only when the link found the headset; otherwise held_ keeps the
    // profile's values.
    if (link_.Start()) ReadAudioState();
    if (voice_ != nullptr) voice_->SetAvailable(link_.Ready());
    if (magic_ != nullptr) magic_->SetAvailable(link_.Ready());
}

// Same order as at attach time: the profile first, then the headset's state over it, then the
// display.
void CHeadsetAudio::OnConnect() {
    LoadProfile();
    Start();
    Refresh();
}

void CHeadsetAudio::ReadAudioState() {
    // Each field changes only when both its read and its parse succeed. A nonzero mute value sets
    // micInSelect to 0, and 0 sets it to 1.
    if (const auto text = link_.Read(Endpoint::kInput, L"MuteControl")) {
        if (const auto value = IntFromText(*text)) {
            micMuted_ = *value != 0;
            held_.micInSelect = micMuted_ ? 0 : 1;
        }
    }
    if (const auto text = link_.Read(Endpoint::kInput, L"VolumeScalarControl", Channel::kAll)) {
        if (const auto level = LevelFromText(*text)) held_.micInValue = *level;
    }
    // The monitor properties are read only when GetAAMaxVol answers; its value is not used.
    if (link_.Read(Endpoint::kInput, L"GetAAMaxVol")) {
        if (const auto text = link_.Read(Endpoint::kInput, L"AAMuteControl")) {
            if (const auto value = IntFromText(*text)) {
                monitorMuted_ = *value != 0;
                held_.micMonitorSelect = monitorMuted_ ? 0 : 1;
            }
        }
        if (const auto text =
                link_.Read(Endpoint::kInput, L"AAVolumeScalarControl", Channel::kFirst)) {
            if (const auto level = LevelFromText(*text)) held_.micMonitorValue = *level;
        }
    }
    if (const auto text = link_.Read(Endpoint::kInput, L"Enable_MAGICVOICE")) {
        const auto value = IntFromText(*text);
        // magicEnable comes from the headset only when input feature piece 0 has the read-back
        // bit; otherwise the profile's value stands.
        if (value && (link_.InputFeature() & audio::kFeatureVoiceReadBack) != 0) {
            held_.magicEnable = *value;
        }
    }
    if (const auto text = link_.Read(Endpoint::kInput, L"MagicVoice_Selection")) {
        const auto value = IntFromText(*text);
        // The headset counts types from 0 and the page from 1, so selection 2 becomes magicType 3;
        // values outside 0..3 are ignored.
        if (value && *value >= 0 && *value < headset_audio::kMagicTypes)
            held_.magicType = *value + 1;
    }
}

void CHeadsetAudio::LoadProfile() {
    held_ = profile_.GetSystemSetStages();
    // A custom type takes the selected custom curve, and any other type takes the profile's curve
    // for that type. Missing bands become 0, and bands past ten are cut.
    const std::vector<int32_t> bands = held_.eqType == kCustomEqType
                                           ? profile_.GetCustomEqValues(held_.customEqSelectIndex)
                                           : profile_.GetEqValues(held_.eqType);
    eqBands_.fill(0);
    std::copy_n(bands.begin(), std::min(bands.size(), eqBands_.size()), eqBands_.begin());
    customEqNames_ = profile_.GetCustomEqNames();
}

void CHeadsetAudio::Refresh() {
    if (magic_ != nullptr) {
        magic_->SetMagicEnabled(held_.magicEnable != 0);
        magic_->SelectMagicType(held_.magicType);
    }
    if (voice_ == nullptr) return;
    voice_->SetMicInOption(held_.micInSelect != 0);
    voice_->SetMicInSlider(held_.micInValue);
    voice_->SetMonitorOption(held_.micMonitorSelect != 0);
    voice_->SetMonitorSlider(held_.micMonitorValue);
    voice_->SelectEqOption(held_.eqType);
    // The list is rebuilt from customEqNames_ before the selection is set, so the index refers to
    // the new list.
    voice_->RemoveAllCustomEq();
    for (const std::string& name : customEqNames_) voice_->AddCustomEqName(name);
    voice_->SelectCustomEq(held_.customEqSelectIndex);
    voice_->SetCustomLayoutEnabled(held_.eqType == kCustomEqType);
    ShowBands();
}

// Without a ready link the profile is only shown. Otherwise the bands, mutes and levels are
// written, and each mute state is kept only if its write succeeded. The headset is then read back
// before Refresh. The magic settings are not written here.
void CHeadsetAudio::ApplyProfile() {
    LoadProfile();
    if (link_.Ready()) {
        WriteBands();
        const bool micMuted = held_.micInSelect == 0;
        if (link_.WriteInt(Endpoint::kInput, L"MuteControl", micMuted ? 1 : 0)) {
            micMuted_ = micMuted;
        }
        link_.WriteScalar(Endpoint::kInput, L"VolumeScalarControl", LevelToScalar(held_.micInValue),
                          Channel::kAll);
        const bool monitorMuted = held_.micMonitorSelect == 0;
        if (link_.WriteInt(Endpoint::kInput, L"AAMuteControl", monitorMuted ? 1 : 0)) {
            monitorMuted_ = monitorMuted;
        }
        link_.WriteScalar(Endpoint::kInput, L"AAVolumeScalarControl",
                          LevelToScalar(held_.micMonitorValue), Channel::kFirst);
        // What the headset took is what the page shows.
        ReadAudioState();
    }
    Refresh();
}

void CHeadsetAudio::ShowBands() {
    if (voice_ == nullptr) return;
    for (int i = 0; i < headset_audio::kBandCount; ++i) {
        voice_->SetBandSlider(i, eqBands_[static_cast<std::size_t>(i)]);
    }
}

void CHeadsetAudio::WriteBands() {
    // Write results are ignored, and the bands are written even when the enable write fails.
    link_.WriteInt(Endpoint::kOutput, L"Enable_EQ_GFX", 1);
    for (std::size_t i = 0; i < kBandProperties.size(); ++i) {
        link_.WriteInt(Endpoint::kOutput, kBandProperties[i], eqBands_[i]);
    }
}

// Without a voice panel every band is 0.
headset_audio::Bands CHeadsetAudio::SliderBands() {
    headset_audio::Bands bands{};
    for (int i = 0; i < headset_audio::kBandCount; ++i) {
        bands[static_cast<std::size_t>(i)] = voice_ != nullptr ? voice_->GetBandSlider(i) : 0;
    }
    return bands;
}

void CHeadsetAudio::OnMagicEnable() {
    if (magic_ == nullptr) return;
    // The new state comes from the panel; if the write fails, the option goes back to
    // held_.magicEnable.
    const bool on = magic_->IsMagicEnabled();
    magic_->SetMagicEnabled(on);
    if (!link_.WriteInt(Endpoint::kInput, L"Enable_MAGICVOICE", on ? 1 : 0)) {
        magic_->SetMagicEnabled(held_.magicEnable != 0);
        ShowWriteFailed(true);
        return;
    }
    // Turning the voice effect on also writes Enable_MICECHO 0, and that result is ignored.
    if (on) link_.WriteInt(Endpoint::kInput, L"Enable_MICECHO", 0);
    ShowWriteFailed(false);
    held_.magicEnable = on ? 1 : 0;
    Store();
    DoSave();
}

void CHeadsetAudio::OnMagicType(int n) {
    // The write result is ignored, so the page and the profile follow the request even when the
    // headset refuses it.
    if (n < 1 || n > headset_audio::kMagicTypes) return;
    link_.WriteInt(Endpoint::kInput, L"MagicVoice_Selection", n - 1);
    held_.magicType = n;
    if (magic_ != nullptr) magic_->SelectMagicType(n);
    Store();
    DoSave();
}

void CHeadsetAudio::OnMicInToggle() {
    if (voice_ == nullptr) return;
    // The new state flips micMuted_, not the control, so each toggle follows what the headset last
    // accepted.
    const bool muted = !micMuted_;
    voice_->SetMicInOption(!muted);
    if (!link_.WriteInt(Endpoint::kInput, L"MuteControl", muted ? 1 : 0)) {
        // The headset kept its state: so does the page.
        voice_->SetMicInOption(!micMuted_);
        ShowWriteFailed(true);
        return;
    }
    ShowWriteFailed(false);
    micMuted_ = muted;
    held_.micInSelect = micMuted_ ? 0 : 1;
    Store();
    DoSave();
}

void CHeadsetAudio::OnMicInLevel() {
    if (voice_ == nullptr) return;
    const int level = voice_->GetMicInSlider();
    if (!link_.WriteScalar(Endpoint::kInput, L"VolumeScalarControl", LevelToScalar(level),
                           Channel::kAll)) {
        // On failure the slider goes back to the last stored level.
        voice_->SetMicInSlider(held_.micInValue);
        ShowWriteFailed(true);
        return;
    }
    ShowWriteFailed(false);
    held_.micInValue = level;
    Store();
    DoSave();
}

void CHeadsetAudio::OnMonitorToggle() {
    if (voice_ == nullptr) return;
    const bool muted = !monitorMuted_;
    voice_->SetMonitorOption(!muted);
    // Same pattern as the mic toggle: on failure the option shows monitorMuted_ again and nothing
    // is stored.
    if (!link_.WriteInt(Endpoint::kInput, L"AAMuteControl", muted ? 1 : 0)) {
        voice_->SetMonitorOption(!monitorMuted_);
        ShowWriteFailed(true);
        return;
    }
    ShowWriteFailed(false);
    monitorMuted_ = muted;
    held_.micMonitorSelect = monitorMuted_ ? 0 : 1;
    Store();
    DoSave();
}

void CHeadsetAudio::OnMonitorLevel() {
    if (voice_ == nullptr) return;
    const int level = voice_->GetMonitorSlider();
    if (!link_.WriteScalar(Endpoint::kInput, L"AAVolumeScalarControl", LevelToScalar(level),
                           Channel::kFirst)) {
        voice_->SetMonitorSlider(held_.micMonitorValue);
        ShowWriteFailed(true);
        return;
    }
    ShowWriteFailed(false);
    held_.micMonitorValue = level;
    Store();
    DoSave();
}

void CHeadsetAudio::OnEqBand(int i) {
    if (voice_ == nullptr || i < 0 || i >= headset_audio::kBandCount) return;
    // Moving a band switches the page to the custom type with no curve selected and writes only
    // that band. held_ is not stored and eqBands_ is unchanged until SaveCustomEq.
    if (held_.eqType != kCustomEqType) {
        held_.eqType = kCustomEqType;
        voice_->SelectEqOption(kCustomEqType);
        voice_->SelectCustomEq(-1);
        voice_->SetCustomLayoutEnabled(true);
    }
    link_.WriteInt(Endpoint::kOutput, kBandProperties[static_cast<std::size_t>(i)],
                   voice_->GetBandSlider(i));
}

void CHeadsetAudio::OnEqOption(int n) {
    // A preset replaces the bands, writes all of them to the headset and is also stored as the
    // profile's curve for that type.
    if (n >= 1 && n <= headset_audio::kPresetCount) {
        eqBands_ = *headset_audio::PresetBands(n);
        ShowBands();
        WriteBands();
        held_.eqType = n;
        if (voice_ != nullptr) {
            voice_->SelectEqOption(n);
            voice_->SetCustomLayoutEnabled(false);
        }
        Store();
        profile_.SetEqValues(n, eqBands_);
        DoSave();
        return;
    }
    // Any other number that is not the custom type is ignored. The custom type loads the combo's
    // selection, and with nothing selected the bands stay as they were.
    if (n != kCustomEqType) return;
    held_.eqType = kCustomEqType;
    if (voice_ != nullptr) {
        voice_->SelectEqOption(kCustomEqType);
        voice_->SetCustomLayoutEnabled(true);
    }
    ApplyCustomEq();
    DoSave();
}

void CHeadsetAudio::ApplyCustomEq() {
    if (voice_ == nullptr) return;
    const int k = voice_->GetCustomEqSelection();
    if (k < 0) return;
    const std::vector<int32_t> bands = profile_.GetCustomEqValues(k);
    eqBands_.fill(0);
    std::copy_n(bands.begin(), std::min(bands.size(), eqBands_.size()), eqBands_.begin());
    ShowBands();
    WriteBands();
    held_.customEqSelectIndex = k;
    Store();
    DoSave();
}

// Returns 1 when saved, 0 when the name matches an existing one ignoring case, and -1 when nothing
// can be saved. An empty name overwrites the selected curve with the sliders. A new name is added
// at the end: with 3 names it gets index 3, and at 20 names it is refused.
int CHeadsetAudio::SaveCustomEq() {
    if (voice_ == nullptr) return -1;
    const std::string name = voice_->GetNameEdit();
    if (name.empty()) {
        const int k = voice_->GetCustomEqSelection();
        if (k < 0) return -1;
        eqBands_ = SliderBands();
        held_.customEqSelectIndex = k;
        Store();
        profile_.SetCustomEqValues(k, eqBands_);
        DoSave();
        return 1;
    }
    const int count = voice_->GetCustomEqCount();
    if (count >= headset_audio::kMaxCustomEqs) return -1;
    for (int i = 0; i < count; ++i) {
        if (SameIgnoringCase(voice_->GetCustomEqName(i), name)) return 0;
    }
    voice_->AddCustomEqName(name);
    customEqNames_.push_back(name);
    eqBands_ = SliderBands();
    // The new entry's index, taken after it joined the combo.
    held_.customEqSelectIndex = voice_->GetCustomEqCount() - 1;
    voice_->SelectCustomEq(held_.customEqSelectIndex);
    Store();
    profile_.SetCustomEqValues(held_.customEqSelectIndex, eqBands_);
    profile_.SetCustomEqNames(customEqNames_);
    DoSave();
    return 1;
}

void CHeadsetAudio::DeleteCustomEq() {
    if (voice_ == nullptr) return;
    const int k = voice_->GetCustomEqSelection();
    if (k < 0) return;
    // The combo row and the profile curve go at the same index, and the names are then rebuilt
    // from the combo so both lists stay aligned.
    voice_->RemoveCustomEq(k);
    // The curve goes with its name; the later ones move down with theirs.
    profile_.RemoveCustomEqValues(k);
    const int count = voice_->GetCustomEqCount();
    customEqNames_.clear();
    for (int i = 0; i < count; ++i) customEqNames_.push_back(voice_->GetCustomEqName(i));
    // If curves remain, the first is selected; if none remain, the page falls back to preset type
    // 1 and its stored curve. Either way the new bands are shown but not written to the headset.
    if (count >= 1) {
        held_.customEqSelectIndex = 0;
        voice_->SelectCustomEq(0);
        Store();
        const std::vector<int32_t> bands = profile_.GetCustomEqValues(0);
        eqBands_.fill(0);
        std::copy_n(bands.begin(), std::min(bands.size(), eqBands_.size()), eqBands_.begin());
    } else {
        voice_->SelectEqOption(1);
        held_.eqType = 1;
        Store();
        const std::vector<int32_t> bands = profile_.GetEqValues(1);
        eqBands_.fill(0);
        std::copy_n(bands.begin(), std::min(bands.size(), eqBands_.size()), eqBands_.begin());
        voice_->SetCustomLayoutEnabled(false);
    }
    ShowBands();
    profile_.SetCustomEqNames(customEqNames_);
    DoSave();
}

// Returns true for a message it consumed, which makes the hook call TellChanged. The magic type
// and EQ options act only when wParam is nonzero.
bool CHeadsetAudio::HandleNotify(const ui::TNotifyUI& msg) {
    if (msg.sender == nullptr) return false;
    const std::string& name = msg.sender->GetName();
    namespace type = ui::notify_type;
    if (msg.type == type::kSelectChanged) {
        if (name == "magic_enable_option") {
            OnMagicEnable();
        } else if (const int n = IndexAfter(name, "magic_option_", 1, 4); n > 0) {
            if (msg.wParam != 0) OnMagicType(n);
        } else if (name == "6533_MicIn_option") {
            OnMicInToggle();
        } else if (name == "6533_MicMoniter_option") {
            OnMonitorToggle();
        } else if (const int eq = IndexAfter(name, "6533_eq_option_", 1, 13); eq > 0) {
            if (msg.wParam != 0) OnEqOption(eq);
        } else {
            return false;
        }
        return true;
    }
    if (msg.type == type::kValueChanged) {
        if (name == "6533_MicIn_slider") {
            OnMicInLevel();
        } else if (name == "6533_MicMoniter_slider") {
            OnMonitorLevel();
        } else if (const int i = IndexAfter(name, "6533_eq_hz_slider_", 0, 9); i >= 0) {
            OnEqBand(i);
        } else {
            return false;
        }
        return true;
    }
    if (msg.type == type::kItemSelect && name == "custom_eq_name_combo") {
        ApplyCustomEq();
        return true;
    }
    if (msg.type == type::kClick && name == "hs_EQ_btn_save") {
        // Only a taken name prompts; a -1 result is silent.
        if (SaveCustomEq() == 0 && prompts_ != nullptr) {
            prompts_->Inform(message_text::kNameTaken, std::nullopt);
        }
        return true;
    }
    if (msg.type == type::kClick && name == "hs_EQ_btn_delete") {
        DeleteCustomEq();
        return true;
    }
    return false;
}

}  // namespace halvorn
