#include "panels/audio/voice6533_control_ui.h"

#include <memory>

#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_item.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/controls/slider.h"

namespace halvorn {

namespace {
constexpr std::string_view kCustomLayout = "custom_eq_option_layout";
constexpr std::string_view kNameCombo = "custom_eq_name_combo";
constexpr std::string_view kNameEdit = "custom_eq_name_edit";
constexpr std::string_view kMicOption = "6533_MicIn_option";
constexpr std::string_view kMicSlider = "6533_MicIn_slider";
constexpr std::string_view kMonitorOption = "6533_MicMoniter_option";
constexpr std::string_view kMonitorSlider = "6533_MicMoniter_slider";
constexpr std::string_view kSettings = "voice_settings_layout";
constexpr std::string_view kStatus = "voice_audio_status";
}  // namespace

void CVoice6533ControlUI::SelectEqOption(int n) {
    for (int i = 1; i <= kEqOptions; ++i) {
        if (auto* option = controls_.Find<ui::COptionUI>(EqOptionName(i))) {
            option->Selected(false, false);
        }
    }
    eqOption_ = n >= 1 && n <= kEqOptions ? n : 0;
    if (eqOption_ == 0) return;
    if (auto* option = controls_.Find<ui::COptionUI>(EqOptionName(n)))
        option->Selected(true, false);
}

void CVoice6533ControlUI::SetBandSlider(int i, int value) {
    if (auto* slider = controls_.Find<ui::CSliderUI>(BandSliderName(i))) slider->SetValue(value);
}

int CVoice6533ControlUI::GetBandSlider(int i) {
    auto* slider = controls_.Find<ui::CSliderUI>(BandSliderName(i));
    return slider != nullptr ? slider->GetValue() : -1;
}

void CVoice6533ControlUI::SetCustomLayoutEnabled(bool enabled) {
    if (auto* layout = controls_.Find<ui::CControlUI>(kCustomLayout)) layout->SetEnabled(enabled);
}

bool CVoice6533ControlUI::IsCustomLayoutEnabled() {
    auto* layout = controls_.Find<ui::CControlUI>(kCustomLayout);
    return layout != nullptr && layout->IsEnabled();
}

void CVoice6533ControlUI::SetMicInOption(bool on) {
    if (auto* option = controls_.Find<ui::COptionUI>(kMicOption)) option->Selected(on, false);
}

bool CVoice6533ControlUI::IsMicInOption() {
    auto* option = controls_.Find<ui::COptionUI>(kMicOption);
    return option != nullptr && option->IsSelected();
}

void CVoice6533ControlUI::SetMicInSlider(int value) {
    if (auto* slider = controls_.Find<ui::CSliderUI>(kMicSlider)) slider->SetValue(value);
}

int CVoice6533ControlUI::GetMicInSlider() {
    auto* slider = controls_.Find<ui::CSliderUI>(kMicSlider);
    return slider != nullptr ? slider->GetValue() : -1;
}

void CVoice6533ControlUI::SetMonitorOption(bool on) {
    if (auto* option = controls_.Find<ui::COptionUI>(kMonitorOption)) option->Selected(on, false);
}

bool CVoice6533ControlUI::IsMonitorOption() {
    auto* option = controls_.Find<ui::COptionUI>(kMonitorOption);
    return option != nullptr && option->IsSelected();
}

void CVoice6533ControlUI::SetMonitorSlider(int value) {
    if (auto* slider = controls_.Find<ui::CSliderUI>(kMonitorSlider)) slider->SetValue(value);
}

int CVoice6533ControlUI::GetMonitorSlider() {
    auto* slider = controls_.Find<ui::CSliderUI>(kMonitorSlider);
    return slider != nullptr ? slider->GetValue() : -1;
}

std::string CVoice6533ControlUI::GetNameEdit() {
    auto* edit = controls_.Find<ui::CEditUI>(kNameEdit);
    return edit != nullptr ? edit->GetRawText() : std::string();
}

void CVoice6533ControlUI::SetNameEdit(std::string_view text) {
    if (auto* edit = controls_.Find<ui::CEditUI>(kNameEdit)) edit->SetText(text);
}

void CVoice6533ControlUI::AddCustomEqName(std::string_view name) {
    auto* combo = controls_.Find<ui::CComboUI>(kNameCombo);
    if (combo == nullptr) return;
    auto item = std::make_unique<ui::CListLabelElementUI>();
    item->SetFixedHeight(kItemHeight);
    item->SetText(name);
    item->SetUserData(name);
    combo->Add(std::move(item));
}

int CVoice6533ControlUI::GetCustomEqSelection() {
    auto* combo = controls_.Find<ui::CComboUI>(kNameCombo);
    return combo != nullptr ? combo->GetCurSel() : -1;
}

int CVoice6533ControlUI::GetCustomEqCount() {
    auto* combo = controls_.Find<ui::CComboUI>(kNameCombo);
    return combo != nullptr ? combo->GetCount() : 0;
}

std::string CVoice6533ControlUI::GetCustomEqName(int i) {
    auto* combo = controls_.Find<ui::CComboUI>(kNameCombo);
    if (combo == nullptr || i < 0 || i >= combo->GetCount()) return {};
    return combo->GetItemAt(i)->GetUserData();
}

void CVoice6533ControlUI::SelectCustomEq(int i) {
    if (auto* combo = controls_.Find<ui::CComboUI>(kNameCombo)) {
        if (i >= 0 && i < combo->GetCount()) {
            combo->SelectItem(i, false);
        } else {
            combo->SelectItem(-1, false);
        }
    }
    SetNameEdit("");
}

void CVoice6533ControlUI::RemoveCustomEq(int i) {
    auto* combo = controls_.Find<ui::CComboUI>(kNameCombo);
    if (combo == nullptr || i < 0 || i >= combo->GetCount()) return;
    combo->SelectItem(-1, false);
    combo->Remove(combo->GetItemAt(i));
}

void CVoice6533ControlUI::RemoveAllCustomEq() {
    if (auto* combo = controls_.Find<ui::CComboUI>(kNameCombo)) {
        combo->SelectItem(-1, false);
        combo->RemoveAll();
    }
}

void CVoice6533ControlUI::SetAvailable(bool available) {
    available_ = available;
    // Every control greys, not only the area: a greyed area would still
    // show its switches in their "on" colour.
    if (auto* settings = controls_.Find<ui::CControlUI>(kSettings)) {
        settings->FindControl([available](ui::CControlUI* control) {
            control->SetEnabled(available);
            return false;
        });
    }
    SetStatus(available ? "" : "headset_audio_unavailable_text");
}

void CVoice6533ControlUI::SetStatus(std::string_view textId) {
    auto* status = controls_.Find<ui::CControlUI>(kStatus);
    if (status == nullptr) return;
    status->SetResourceText(true);
    status->SetText(textId);
    status->SetVisible(!textId.empty());
}

std::string CVoice6533ControlUI::GetStatus() {
    auto* status = controls_.Find<ui::CControlUI>(kStatus);
    return status != nullptr && status->IsVisible() ? status->GetRawText() : std::string();
}

}  // namespace halvorn
