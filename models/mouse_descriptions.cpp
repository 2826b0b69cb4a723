// The mouse's button texts: each button's tooltip names the button and its
// function, the page's assignment list shows the same, and the logo light
// tells the current effect.

#include "controls/device_key_button.h"
#include "models/key_descriptions.h"
#include "models/mouse_device.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/list.h"
#include "platform/ui/controls/list_item.h"

namespace halvorn {

namespace {

constexpr uint8_t kGunType = 0x72;
constexpr uint8_t kOffType = 0xD0;
constexpr int kGunPresets = 4;
constexpr int kUserLightBase = 10;
constexpr int kRowHeight = 25;
constexpr int kTitleWidth = 200;
constexpr int kTextWidth = 180;
constexpr ui::Color kTitleColour = 0xFFFFFFFF;
constexpr ui::Color kTextColour = 0xFF0099FF;

std::optional<std::string> DescribeMouseAssignment(const KeyCode& code,
                                                   std::span<const std::string> macros,
                                                   const keyboard::TranslateFn& translate) {
    // Gun codes carry the preset number in code.high: high 2 gives the key gun_3_txt. A high of 4
    // or more has no text, so the caller leaves that button untouched.
    if (code.type == kGunType) {
        if (code.high >= kGunPresets) return std::nullopt;
        return translate("gun_" + std::to_string(code.high + 1) + "_txt");
    }
    // Off codes get their own text; everything else is described like a keyboard assignment.
    if (code.type == kOffType) return translate("close_text");
    return keyboard::DescribeAssignment(code, macros, translate);
}

// A new row of the assignment list: the button's name and its function.
void AppendRow(ui::CListUI& list) {
    // Children are added title first and text second, and RebuildButtonDescriptions reads them at
    // indexes 0 and 1. The row starts hidden and disabled until a button's text is written into
    // it.
    auto row = std::make_unique<ui::CListContainerElementUI>();
    row->SetFixedHeight(kRowHeight);
    auto title = std::make_unique<ui::CLabelUI>();
    title->SetFixedWidth(kTitleWidth);
    title->SetTextColor(kTitleColour);
    auto text = std::make_unique<ui::CLabelUI>();
    text->SetFixedWidth(kTextWidth);
    text->SetTextColor(kTextColour);
    text->SetTextAlign(text->GetTextAlign() | ui::text_align::kEndEllipsis);
    row->Add(std::move(title));
    row->Add(std::move(text));
    row->SetVisible(false);
    row->SetEnabled(false);
    list.Add(std::move(row));
}

}  // namespace

std::string COvantisMouseDevice::TranslateText(std::string_view key) {
    // Translation goes through a label in the skin: with resource text switched on, setting the
    // key makes the label resolve it. Without that label the key comes back untranslated. The
    // label keeps the last key's text afterwards.
    ui::CControlUI* label = FindSubControl("text_test");
    if (label == nullptr) return std::string(key);
    label->SetResourceText(true);
    label->SetText(key);
    return label->GetText();
}

void COvantisMouseDevice::RebuildButtonDescriptions() {
    const keyboard::TranslateFn translate = [this](std::string_view key) {
        return TranslateText(key);
    };
    auto* list = dynamic_cast<ui::CListUI*>(FindSubControl("device_setkeyinfo_list"));
    // Rows are rebuilt from scratch on every call.
    if (list != nullptr) list->RemoveAll();
    const auto& buttons = mouse::Buttons();
    for (std::size_t k = 0; k < keyList_.size() && k < buttons.size(); ++k) {
        const auto description =
            DescribeMouseAssignment(keyList_[k].assignment, macroNames_, translate);
        auto* button = KeyButton(static_cast<int>(k));
        // A skipped button keeps its previous tooltip and gets no row at this point. The while
        // loop below later pads its index with a hidden, empty row, so row k always belongs to
        // button k.
        if (!description || button == nullptr) continue;
        const std::string title = translate(buttons[k].nameKey);
        // The skin's tooltips have no title line: the text starts with it.
        button->SetToolTip(title + "\n" + *description);
        // Marks whether the button still has its default assignment.
        button->SetKeyDefault(keyList_[k].assignment == keyList_[k].defaultAssignment);
        if (list == nullptr) continue;
        while (list->GetCount() < static_cast<int>(k) + 1) AppendRow(*list);
        auto* row = dynamic_cast<ui::CContainerUI*>(list->GetItemAt(static_cast<int>(k)));
        if (row == nullptr || row->GetCount() < 2) continue;
        row->GetItemAt(0)->SetText(title);
        row->GetItemAt(1)->SetText(*description);
        // A row for each button the mouse has, whether or not the page shows
        // at this moment (a page behind its receiver fills while hidden).
        row->SetVisible(buttonPositions_[k] != mouse::kNoPosition);
    }
    if (logoButton_ != nullptr) {
        // Numbers from 10 up are user lights: 12 names userLightNames_[2]. Below 10, the number
        // indexes effectList_. A negative number becomes a huge size_t and leaves the effect name
        // empty.
        const int item = LightRecord().selectItem;
        std::string effect;
        if (item >= kUserLightBase) {
            const auto user = static_cast<std::size_t>(item - kUserLightBase);
            if (user < userLightNames_.size()) effect = userLightNames_[user];
        } else if (static_cast<std::size_t>(item) < effectList_.size()) {
            effect = translate(effectList_[static_cast<std::size_t>(item)].name);
        }
        logoButton_->SetToolTip("Logo\n" + translate("Light_Set") + "\n" +
                                translate("Overall_Light_Set") + effect);
    }
    if (list != nullptr) {
        // The list is shown and repainted only after all rows are filled.
        list->SetVisible(true);
        list->Invalidate();
    }
}

}  // namespace halvorn
