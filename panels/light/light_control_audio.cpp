// The lighting panel's music lighting: its style, its foreground and
// background colours and which of the two the colour controls edit. The
// record reaches the keys through the music lighting, not the settings
// transfer: these handlers store and apply it but write nothing.

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "models/usb_device.h"
#include "panels/light/light_control_ui.h"
#include "panels/light/light_names.h"
#include "panels/light/light_values.h"
#include "platform/ui/controls/color_palette.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/option.h"

namespace halvorn {

using namespace light::control;
namespace notify_type = ui::notify_type;

namespace {

// Foreground or background colour of the record, by target.
struct ColourRef {
    // Pointers into a record the caller owns. A ColourRef is valid only while that record lives,
    // and a ColourRef made from a copy edits only the copy.
    uint8_t* red;
    uint8_t* green;
    uint8_t* blue;
};

// Callers pass colorTypeFlags != 0 as foreground, so any nonzero flag picks the fore* bytes and 0
// picks the back* bytes.
ColourRef Target(AudioLightRecord& record, bool foreground) {
    if (foreground) return {&record.foreRed, &record.foreGreen, &record.foreBlue};
    return {&record.backRed, &record.backGreen, &record.backBlue};
}

// Splits argb into the three channel bytes through the light helpers. Only red, green and blue are
// stored through the reference, so nothing else of argb is kept.
void Write(ColourRef colour, uint32_t argb) {
    *colour.red = light::RedOf(argb);
    *colour.green = light::GreenOf(argb);
    *colour.blue = light::BlueOf(argb);
}

// Rebuilds a packed colour from the three stored bytes. OnAudioColour masks both sides to the low
// 24 bits before comparing, so the top byte never decides that comparison.
uint32_t ArgbOf(ColourRef colour) { return light::Argb(*colour.red, *colour.green, *colour.blue); }

}  // namespace

// --- Operations ----------------------------------------------------------------------

void CLightControlUI::SetAudioLightInfo(const AudioLightRecord& record) {
    // Only the combo and the preview are required here. Every other control is optional and is
    // skipped when it is absent.
    auto* combo = Find<ui::CComboUI>(kAudioModeCombo);
    if (combo == nullptr) throw std::logic_error(" SetAudioLightInfo control is NULL");
    ui::CControlUI* preview = Find<ui::CControlUI>(kAudioPreview);
    if (preview == nullptr) throw std::logic_error("GetAudioLightInfo control is NULL");
    // audio_ changes only after both checks pass, so a throw leaves it as it was. The next
    // GetAudioLightInfo starts from this record.
    audio_ = record;
    // A mutable copy is needed because Target takes a non-const record and record is const.
    AudioLightRecord shown = record;
    combo->SelectItem(record.audioMode, false);
    // Any nonzero colorTypeFlags means the foreground is being edited. For example, 2 shows the
    // foreground just as 1 does.
    const bool foreground = record.colorTypeFlags != 0;
    if (auto* back = Find<ui::COptionUI>(kAudioBackOption)) back->Selected(!foreground, false);
    if (auto* fore = Find<ui::COptionUI>(kAudioForeOption)) fore->Selected(foreground, false);
    if (auto* check = Find<ui::COptionUI>(kAudioMultiColourCheck)) {
        // The multi-colour check belongs to the foreground, so it is disabled while the background
        // option is on.
        check->SetEnabled(foreground);
        // Kept while the background is edited too, so that reading the
        // panel back does not change the foreground's flag.
        check->Selected(record.sevenColorFlags != 0, false);
    }
    const ColourRef colour = Target(shown, foreground);
    const uint8_t channels[] = {*colour.red, *colour.green, *colour.blue};
    // Edit i shows channel i of the edited colour, in red, green, blue order. An edit that is not
    // found is skipped.
    for (std::size_t i = 0; i < kAudioEdits.size(); ++i) {
        if (auto* edit = Find<ui::CEditUI>(kAudioEdits[i]))
            edit->SetText(std::to_string(channels[i]));
    }
    const uint32_t argb = ArgbOf(colour);
    if (auto* palette = Find<ui::CColorPaletteUI>(kAudioPalette)) palette->SetSelectColor(argb);
    preview->SetBkColor(argb);
    // With the own-colours style the colour and palette groups are disabled. With any other style
    // they are enabled.
    const bool ownColours = record.audioMode == kAudioModeOwnColours;
    for (std::string_view name : {kAudioColourLayout, kAudioPaletteLayout}) {
        if (ui::CControlUI* layout = Find<ui::CControlUI>(name)) {
            light::EnableSubtree(*layout, !ownColours);
        }
    }
}

// True only when all five controls that GetAudioLightInfo requires are present. Callers can then
// read the panel without its throw.
bool CLightControlUI::HasAudioControls() {
    return Find<ui::CComboUI>(kAudioModeCombo) != nullptr &&
           Find<ui::CControlUI>(kAudioPreview) != nullptr &&
           Find<ui::COptionUI>(kAudioMultiColourCheck) != nullptr &&
           Find<ui::COptionUI>(kAudioBackOption) != nullptr &&
           Find<ui::COptionUI>(kAudioForeOption) != nullptr;
}

// Without the controls, the unpacked record is only held in audio_. AudioLightRecordShown then
// returns it packed again, unchanged.
void CLightControlUI::ShowAudioLightRecord(const std::array<int, 3>& words) {
    const AudioLightRecord record = light::UnpackAudioWords(words);
    if (HasAudioControls()) {
        SetAudioLightInfo(record);
    } else {
        audio_ = record;
    }
}

std::array<int, 3> CLightControlUI::AudioLightRecordShown() {
    // Reads with takeColour false, which still rewrites audio_ from the controls. The colour bytes
    // come from audio_, not from the preview.
    return light::PackAudioWords(HasAudioControls() ? GetAudioLightInfo(false) : audio_);
}

AudioLightRecord CLightControlUI::GetAudioLightInfo(bool takeColour) {
    auto* combo = Find<ui::CComboUI>(kAudioModeCombo);
    ui::CControlUI* preview = Find<ui::CControlUI>(kAudioPreview);
    auto* check = Find<ui::COptionUI>(kAudioMultiColourCheck);
    auto* back = Find<ui::COptionUI>(kAudioBackOption);
    auto* fore = Find<ui::COptionUI>(kAudioForeOption);
    if (combo == nullptr || preview == nullptr || check == nullptr || back == nullptr ||
        fore == nullptr) {
        throw std::logic_error("GetAudioLightInfo control is NULL");
    }
    // Starts from audio_, so the colour bytes and any field the panel has no control for carry
    // over.
    AudioLightRecord record = audio_;
    // Without a selection the style stays as it was.
    if (const int mode = combo->GetCurSel(); mode >= 0)
        record.audioMode = static_cast<uint8_t>(mode);
    record.sevenColorFlags = check->IsSelected() ? 1 : 0;
    // When back is selected, the result is 1 only if the stored record was on the background (0)
    // and fore also reports selected. For example, stored 0 with both selected gives 1, and stored
    // 1 with back selected gives 0. When back is not selected, the foreground is taken.
    if (back->IsSelected()) {
        record.colorTypeFlags = audio_.colorTypeFlags == 0 && fore->IsSelected() ? 1 : 0;
    } else {
        record.colorTypeFlags = 1;
    }
    // With takeColour, the preview's colour goes into the target chosen by the new flag. Without
    // it, the colour bytes stay those of audio_.
    if (takeColour) Write(Target(record, record.colorTypeFlags != 0), preview->GetBkColor());
    // audio_ is rewritten on every read, so each later read starts from this result.
    audio_ = record;
    return record;
}

// Swatch n is found by kAudioSwatchPrefix followed by the decimal n. A missing swatch gives 0.
uint32_t CLightControlUI::GetAudioPresetColour(int n) {
    ui::CControlUI* swatch = FindSubControl(std::string(kAudioSwatchPrefix) + std::to_string(n));
    return swatch != nullptr ? swatch->GetBkColor() : 0;
}

// All three edits are checked before the channel is. A missing edit throws even for an
// out-of-range channel; otherwise such a channel returns an empty string.
std::string CLightControlUI::GetLightAudioColor(int channel) {
    std::array<ui::CEditUI*, 3> edits{};
    for (std::size_t i = 0; i < edits.size(); ++i) {
        edits[i] = Find<ui::CEditUI>(kAudioEdits[i]);
        if (edits[i] == nullptr) throw std::logic_error("GetLightAudioColor control is NULL");
    }
    if (channel < 0 || channel >= static_cast<int>(edits.size())) return {};
    return edits[static_cast<std::size_t>(channel)]->GetText();
}

uint32_t CLightControlUI::GetAudioPaletteColour() {
    auto* palette = Find<ui::CColorPaletteUI>(kAudioPalette);
    return palette != nullptr ? palette->GetSelectColor() : 0xFF000000u;
}

// --- Handlers ----------------------------------------------------------------------

bool CLightControlUI::HandleAudio(const ui::TNotifyUI& msg, COvantisUSBDevice& device) {
    // Returns true when a music-lighting control's notification was handled. False lets the caller
    // treat it as unhandled.
    const std::string& name = msg.sender->GetName();
    if ((msg.type == notify_type::kItemSelect && name == kAudioModeCombo) ||
        (msg.type == notify_type::kSelectChanged && name == kAudioMultiColourCheck)) {
        // A style or multi-colour change also keeps the preview's colour in the edited target.
        StoreAudio(device, GetAudioLightInfo(true));
    } else if (msg.type == notify_type::kSelectChanged &&
               (name == kAudioBackOption || name == kAudioForeOption)) {
        // Switching target takes no colour from the preview, which still shows the old target.
        // StoreAudio then shows the new target's channels.
        StoreAudio(device, GetAudioLightInfo(false));
    } else if (msg.type == notify_type::kColorChanged && name == kAudioPalette) {
        OnAudioColour(device, GetAudioPaletteColour(), false);
    } else if ((msg.type == notify_type::kKillFocus || msg.type == notify_type::kReturn) &&
               std::find(kAudioEdits.begin(), kAudioEdits.end(), name) != kAudioEdits.end()) {
        // The position in kAudioEdits is the channel index OnAudioEdited uses: 0 red, 1 green, 2
        // blue.
        const auto it = std::find(kAudioEdits.begin(), kAudioEdits.end(), name);
        OnAudioEdited(device, static_cast<int>(it - kAudioEdits.begin()));
    } else if (msg.type != notify_type::kClick) {
        return false;
    } else if (const int n = light::NameIndex(name, kAudioSwatchPrefix); n >= 0) {
        OnAudioColour(device, GetAudioPresetColour(n), true);
    } else if (name == kClearBackButton) {
        // The preview colour is first stored into the edited target. The background is then set to
        // 0, whichever target is edited.
        AudioLightRecord record = GetAudioLightInfo(true);
        Write(Target(record, false), 0);
        StoreAudio(device, record);
    } else {
        return false;
    }
    return true;
}

// Writes the packed words into the device, saves and applies the profile, then redraws the panel
// from the same record. The controls then match what was stored.
void CLightControlUI::StoreAudio(COvantisUSBDevice& device, const AudioLightRecord& record) {
    const std::array<int, 3> words = light::PackAudioWords(record);
    device.SetAudioLightRecord(words[0], words[1], words[2]);
    device.SaveProfile();
    device.ApplyProfile();
    SetAudioLightInfo(record);
}

// A palette pick or a swatch: into the colour being edited. A swatch for
// the foreground ends its colour cycle; a palette pick only when it changes
// the colour.
void CLightControlUI::OnAudioColour(COvantisUSBDevice& device, uint32_t argb, bool swatch) {
    // Reading with takeColour settles the flags first; the new colour then overwrites the target.
    AudioLightRecord record = GetAudioLightInfo(true);
    const bool foreground = record.colorTypeFlags != 0;
    const ColourRef colour = Target(record, foreground);
    // Example: with the foreground at 0x102030 and its cycle on, a palette pick of 0x102030 keeps
    // the cycle, while a pick of 0x102031 or any swatch clears it. The background never changes
    // the flag.
    if (foreground && (swatch || (ArgbOf(colour) & 0xFFFFFFu) != (argb & 0xFFFFFFu))) {
        record.sevenColorFlags = 0;
    }
    Write(colour, argb);
    StoreAudio(device, record);
}

void CLightControlUI::OnAudioEdited(COvantisUSBDevice& device, int channel) {
    // The edit's text is the only input for this channel. GetAudioLightInfo(false) reads the
    // options and combo but neither the edits nor the preview.
    const uint8_t value = light::ParseChannel(GetLightAudioColor(channel));
    AudioLightRecord record = GetAudioLightInfo(false);
    const bool foreground = record.colorTypeFlags != 0;
    const ColourRef colour = Target(record, foreground);
    uint8_t* channels[] = {colour.red, colour.green, colour.blue};
    *channels[channel] = value;
    // Any typed channel on the foreground ends its colour cycle, even when the value is unchanged.
    if (foreground) record.sevenColorFlags = 0;
    StoreAudio(device, record);
}

}  // namespace halvorn
