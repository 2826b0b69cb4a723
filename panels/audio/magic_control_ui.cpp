#include "panels/audio/magic_control_ui.h"

#include "platform/ui/controls/option.h"

namespace halvorn {

namespace {
constexpr std::string_view kEnableOption = "magic_enable_option";
constexpr std::string_view kTypeLayout = "magic_option_layout";
constexpr std::string_view kSettings = "magic_settings_layout";
constexpr std::string_view kStatus = "magic_audio_status";
}  // namespace

void CMagicControlUI::SetMagicEnabled(bool on) {
    if (auto* option = controls_.Find<ui::COptionUI>(kEnableOption)) option->Selected(on, false);
    if (auto* layout = controls_.Find<ui::CControlUI>(kTypeLayout)) layout->SetEnabled(on);
}

bool CMagicControlUI::IsMagicEnabled() {
    auto* option = controls_.Find<ui::COptionUI>(kEnableOption);
    return option != nullptr && option->IsSelected();
}

void CMagicControlUI::SelectMagicType(int n) {
    for (int i = 1; i <= kTypes; ++i) {
        if (auto* option = controls_.Find<ui::COptionUI>(TypeOptionName(i))) {
            option->Selected(false, false);
        }
    }
    magicType_ = n >= 1 && n <= kTypes ? n : 0;
    if (magicType_ == 0) return;
    if (auto* option = controls_.Find<ui::COptionUI>(TypeOptionName(n))) {
        option->Selected(true, false);
    }
}

void CMagicControlUI::SetAvailable(bool available) {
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

void CMagicControlUI::SetStatus(std::string_view textId) {
    auto* status = controls_.Find<ui::CControlUI>(kStatus);
    if (status == nullptr) return;
    status->SetResourceText(true);
    status->SetText(textId);
    status->SetVisible(!textId.empty());
}

}  // namespace halvorn
