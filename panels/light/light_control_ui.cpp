// The lighting panel's controls: what the setters show and the getters read,
// and the layout of each effect. The handlers are in light_control_handlers.cpp,
// the music lighting in light_control_audio.cpp.

#include "panels/light/light_control_ui.h"

#include <memory>
#include <string>

#include "models/usb_device.h"
#include "panels/light/light_names.h"
#include "panels/light/light_values.h"
#include "panels/light/mode_layout.h"
#include "platform/ui/controls/color_palette.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_item.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/controls/slider.h"

namespace halvorn {

using namespace light::control;

// Controls are remembered by name in found_. The first call for a name searches the subtree, and
// later calls return the stored pointer.
ui::CControlUI* CLightControlUI::Cached(std::string_view name) {
    auto it = found_.find(name);
    if (it == found_.end()) {
        ui::CControlUI* control = FindSubControl(name);
        // A control not there yet is looked for again next time.
        if (control == nullptr) return nullptr;
        it = found_.emplace(std::string(name), control).first;
    }
    return it->second;
}

// True for this panel itself and for any control below it.
bool CLightControlUI::Owns(const ui::CControlUI* control) const {
    for (; control != nullptr; control = control->GetParent()) {
        if (control == this) return true;
    }
    return false;
}

// --- Set-up ----------------------------------------------------------------------

void CLightControlUI::FillModeList(const std::vector<std::string>& names,
                                   const std::vector<bool>& visible, int maxBrightness,
                                   int maxSpeed) {
    // Each item keeps its name as user data as well as text. A name beyond the end of visible is
    // shown; for example, with three names and two flags, the third item is visible.
    if (auto* combo = Find<ui::CComboUI>(kModeCombo)) {
        combo->RemoveAll();
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto item = std::make_unique<ui::CListLabelElementUI>();
            item->SetFixedHeight(kItemHeight);
            item->SetResourceText(true);  // the names are language keys
            item->SetText(names[i]);
            item->SetUserData(names[i]);
            item->SetVisible(i < visible.size() ? visible[i] : true);
            combo->Add(std::move(item));
        }
    }
    // The slider maxima are set even when the mode combo is missing.
    if (auto* slider = Find<ui::CSliderUI>(kBrightnessSlider)) slider->SetMaxValue(maxBrightness);
    if (auto* slider = Find<ui::CSliderUI>(kSpeedSlider)) slider->SetMaxValue(maxSpeed);
}

// The custom group and the music lighting follow SetLightInfo, which leaves them alone.
// SetAudioLightInfo throws if its combo or preview is missing.
void CLightControlUI::ShowDevice(COvantisUSBDevice& device) {
    const LightModeRecord record = device.GetLightInfo();
    SetLightInfo(record);
    SelectCustomGroup(record.customGroup);
    SetAudioLightInfo(light::UnpackAudioWords(device.HeldAudioLightRecord()));
}

// The layout depends on sameModeAllowed_, so it is reapplied for the mode currently selected,
// which may be negative when none is.
void CLightControlUI::SetSameModeAllowed(bool allowed) {
    sameModeAllowed_ = allowed;
    ApplyModeLayout(deviceKind_, GetSelectedMode());
}

// --- The light record ----------------------------------------------------------------

void CLightControlUI::SetLightInfo(const LightModeRecord& record) {
    // SelectMode already applies the layout; it is applied once more at the end, after the checks
    // and direction are set.
    SelectMode(record.selectItem);
    SetBrightness(record.light);
    SetSpeed(record.speed);
    // Each channel is shown as decimal text, for example 255 for a full channel.
    SetColourText(0, std::to_string(record.red));
    SetColourText(1, std::to_string(record.green));
    SetColourText(2, std::to_string(record.blue));
    SetPaletteColour(light::Argb(record.red, record.green, record.blue));
    SetMultiColour(record.multiColor != 0);
    SelectZzccMode(record.zzccLedMode);
    SetDirection(record.fx);
    ApplyModeLayout(deviceKind_, record.selectItem);
}

void CLightControlUI::SelectMode(int index) {
    if (auto* combo = Find<ui::CComboUI>(kModeCombo)) combo->SelectItem(index, false);
    ApplyModeLayout(deviceKind_, index);
}

// Negative when the combo is missing or has no selection; callers return early on it.
int CLightControlUI::GetSelectedMode() {
    auto* combo = Find<ui::CComboUI>(kModeCombo);
    return combo != nullptr ? combo->GetCurSel() : -1;
}

void CLightControlUI::SelectCustomGroup(int index) {
    if (auto* combo = Find<ui::CComboUI>(kCustomGroupCombo)) combo->SelectItem(index, false);
}

int CLightControlUI::GetSelectedCustomGroup() {
    auto* combo = Find<ui::CComboUI>(kCustomGroupCombo);
    return combo != nullptr ? combo->GetCurSel() : -1;
}

void CLightControlUI::SelectZzccMode(int index) {
    if (auto* combo = Find<ui::CComboUI>(kZzccCombo)) combo->SelectItem(index, false);
}

int CLightControlUI::GetSelectedZzccMode() {
    auto* combo = Find<ui::CComboUI>(kZzccCombo);
    return combo != nullptr ? combo->GetCurSel() : -1;
}

void CLightControlUI::SetBrightness(int value) {
    if (auto* slider = Find<ui::CSliderUI>(kBrightnessSlider)) slider->SetValue(value);
}

int CLightControlUI::GetBrightness() {
    auto* slider = Find<ui::CSliderUI>(kBrightnessSlider);
    return slider != nullptr ? slider->GetValue() : 0;
}

void CLightControlUI::SetSpeed(int value) {
    if (auto* slider = Find<ui::CSliderUI>(kSpeedSlider)) slider->SetValue(value);
}

int CLightControlUI::GetSpeed() {
    auto* slider = Find<ui::CSliderUI>(kSpeedSlider);
    return slider != nullptr ? slider->GetValue() : 0;
}

void CLightControlUI::SetColourText(int channel, std::string_view text) {
    // Channels outside 0..2 are ignored; 0 is red, 1 green and 2 blue, as SetLightInfo uses them.
    if (channel < 0 || channel >= 3) return;
    if (auto* edit = Find<ui::CEditUI>(kColourEdits[channel])) edit->SetText(text);
}

std::string CLightControlUI::GetColourText(int channel) {
    if (channel < 0 || channel >= 3) return {};
    auto* edit = Find<ui::CEditUI>(kColourEdits[channel]);
    return edit != nullptr ? edit->GetText() : std::string();
}

// The palette and the preview are always given the same colour.
void CLightControlUI::SetPaletteColour(uint32_t argb) {
    if (auto* palette = Find<ui::CColorPaletteUI>(kPalette)) palette->SetSelectColor(argb);
    if (auto* preview = Find<ui::CControlUI>(kPreview)) preview->SetBkColor(argb);
}

uint32_t CLightControlUI::GetPaletteColour() {
    auto* palette = Find<ui::CColorPaletteUI>(kPalette);
    return palette != nullptr ? palette->GetSelectColor() : 0xFF000000u;
}

void CLightControlUI::SetMultiColour(bool on) {
    if (auto* check = Find<ui::COptionUI>(kMultiColourCheck)) check->Selected(on, false);
}

bool CLightControlUI::GetMultiColour() {
    auto* check = Find<ui::COptionUI>(kMultiColourCheck);
    return check != nullptr && check->IsSelected();
}

// Any nonzero direction selects the first option and 0 the second. For example, fx 1 selects the
// first, matching what the direction handler writes.
void CLightControlUI::SetDirection(int direction) {
    if (auto* first = Find<ui::COptionUI>(light::group::kDirectionFirst)) {
        first->Selected(direction != 0, false);
    }
    if (auto* second = Find<ui::COptionUI>(light::group::kDirectionSecond)) {
        second->Selected(direction == 0, false);
    }
}

// Found by kColourSwatchPrefix followed by the decimal n; a missing swatch gives 0.
uint32_t CLightControlUI::GetPresetColour(int n) {
    ui::CControlUI* swatch = FindSubControl(std::string(kColourSwatchPrefix) + std::to_string(n));
    return swatch != nullptr ? swatch->GetBkColor() : 0;
}

// --- Layout of an effect -------------------------------------------------------------

void CLightControlUI::ApplyModeLayout(int kind, int mode) {
    namespace group = light::group;
    // Each layout field is optional. An empty one leaves its control as it is, so a mode changes
    // only what its layout names.
    const light::ModeLayout layout = light::ModeLayoutFor(kind, mode, sameModeAllowed_);
    // Changes only the named control itself, not its children.
    const auto enable = [this](std::string_view name, const std::optional<bool>& on) {
        if (!on) return;
        if (ui::CControlUI* control = Find<ui::CControlUI>(name)) control->SetEnabled(*on);
    };
    // The small groups take their controls along, so that these look as
    // they act.
    const auto enableAll = [this](std::string_view name, const std::optional<bool>& on) {
        if (!on) return;
        if (ui::CControlUI* control = Find<ui::CControlUI>(name))
            light::EnableSubtree(*control, *on);
    };
    // Visibility is set apart from enabling, so speed and direction can be shown and enabled
    // independently.
    const auto show = [this](std::string_view name, const std::optional<bool>& on) {
        if (!on) return;
        if (ui::CControlUI* control = Find<ui::CControlUI>(name)) control->SetVisible(*on);
    };
    enable(group::kEffect, layout.effectEnabled);
    // The colour group holds the palette and the edits: it goes first, so
    // that their own states are the ones that stay.
    enable(group::kColour, layout.colourEnabled);
    enable(group::kMultiColour, layout.multiColourEnabled);
    enableAll(group::kColourEdits, layout.colourEditsEnabled);
    enableAll(group::kPalette, layout.paletteEnabled);
    enableAll(group::kBrightness, layout.brightnessEnabled);
    enableAll(group::kSpeed, layout.speedEnabled);
    show(group::kSpeed, layout.speedVisible);
    enableAll(group::kDirection, layout.directionEnabled);
    show(group::kDirection, layout.directionVisible);
    show(group::kCustomGroup, layout.customGroupVisible);
    show(group::kZzcc, layout.zzccVisible);
    show(group::kAudioMode, layout.audioModeVisible);
    show(group::kSameMode, layout.sameModeVisible);
    // colourTabPage picks which page of the colour tabs is shown.
    if (layout.colourTabPage) {
        if (auto* tabs = Find<ui::CTabLayoutUI>(group::kColourTabs)) {
            tabs->SelectItem(*layout.colourTabPage, false);
        }
    }
    // directionTexts relabels both direction options with language keys, the way the mode names
    // are set.
    if (layout.directionTexts) {
        for (const auto& [name, text] :
             {std::pair{group::kDirectionFirst, layout.directionTexts->first},
              std::pair{group::kDirectionSecond, layout.directionTexts->second}}) {
            if (ui::CControlUI* option = Find<ui::CControlUI>(name)) {
                option->SetResourceText(true);
                option->SetText(text);
            }
        }
    }
}

}  // namespace halvorn
