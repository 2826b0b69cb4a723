// Showing a key code in the panel's controls: the page of its function and
// the values on that page. A code equal to the key's default shows the
// default page, whatever its type.

#include <string>

#include "panels/keyset/key_set_control_ui.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/layouts.h"

namespace halvorn {

void CKeySetControlUI::ShowCode(const KeyCode& code) {
    int page = keyset::page::kDefault;
    if (code != pair_.defaultAssignment) {
        page = keyset::PageOfType(code.type);
        switch (page) {
            case keyset::page::kMouseButton:
            case keyset::page::kDpi:
            case keyset::page::kMedia:
            case keyset::page::kSystem:
                SelectComboRow(keyset::ListComboOfPage(page), keyset::FixedListRow(page, code));
                break;
            case keyset::page::kSwing: {
                const keyset::RepeatSettings s = keyset::DecodeSwing(code);
                SetEditNumber("keyset_mouseswing_delay_edit", s.delay);
                SetEditNumber("keyset_mouseswing_speed_edit", s.speed);
                SetEditNumber("keyset_mouseswing_num_edit", s.count);
                SelectComboRow("keyset_mouseswing_combo", s.direction);
                break;
            }
            case keyset::page::kWheel: {
                const keyset::RepeatSettings s = keyset::DecodeWheel(code);
                SetEditNumber("keyset_mousewheel_delay_edit", s.delay);
                SetEditNumber("keyset_mousewheel_speed_edit", s.speed);
                SetEditNumber("keyset_mousewheel_num_edit", s.count);
                SelectComboRow("keyset_mousewheel_combo", s.direction);
                break;
            }
            case keyset::page::kFire:
                SetEditNumber("keyset_mousefire_interval_edit", code.high);
                SetEditNumber("keyset_mousefire_num_edit", code.low);
                break;
            case keyset::page::kKey:
                ShowKeyRecord(code);
                break;
            case keyset::page::kMacro:
                ShowMacroRecord(code);
                break;
            case keyset::page::kGun:
                SelectComboRow("keyset_gunkey_combo", code.high);
                break;
            default:
                break;
        }
    }
    ShowPage(page);
}

void CKeySetControlUI::ShowKeyRecord(const KeyCode& code) {
    const keyset::KeyView view = keyset::ViewOfKeyRecord(code);
    SelectModifierOption(view.option);
    SetKeyText(view.nameKey);
    // What the controls cannot show is dropped from the stored record too,
    // so that it builds back the same.
    if (code != pair_.assignment) return;
    if (view.clearParams) pair_.assignment.high = pair_.assignment.low = 0;
    if (view.clearModifier) pair_.assignment.high = 0;
}

void CKeySetControlUI::ShowMacroRecord(const KeyCode& code) {
    auto* macros = Control<ui::CComboUI>("keyset_macro_combo");
    auto* modes = Control<ui::CComboUI>("keyset_macro_over_combo");
    // Macro numbers count from 0: the list's length is already beyond it.
    const bool exists = code.high < macroCount_;
    if (!exists) {
        if (macros != nullptr) macros->SelectItem(-1, false);
        if (modes != nullptr) modes->SelectItem(-1, false);
        ShowMacroCycle(false);
        return;
    }
    SelectComboRow("keyset_macro_combo", code.high);
    if (code.type == keyset::type::kMacroRepeat) {
        SetEditNumber("keyset_macro_cycle_edit", code.low);
        SelectComboRow("keyset_macro_over_combo", kRepeatMode);
        ShowMacroCycle(true);
        return;
    }
    // Only the play modes before the repeat count are modes of type 0x70.
    if (code.low < kRepeatMode) {
        SelectComboRow("keyset_macro_over_combo", code.low);
    } else if (modes != nullptr) {
        modes->SelectItem(-1, false);
    }
    ShowMacroCycle(false);
}

void CKeySetControlUI::ShowPage(int page) {
    ui::CComboUI* combo = FunctionCombo();
    int item = -1;
    if (combo != nullptr && page >= 0) {
        const std::string data = std::to_string(page);
        for (int i = 0; i < combo->GetCount(); ++i) {
            if (combo->GetItemAt(i)->GetUserData() == data) {
                item = i;
                break;
            }
        }
    }
    if (item < 0) {
        ShowPanel(false);
        return;
    }
    ShowPanel(true);
    // A function this device does not offer shows no function: building
    // then gives the default.
    if (!combo->SelectItem(item, false)) combo->SelectItem(-1, false);
    if (ui::CTabLayoutUI* pages = Pages()) pages->SelectItem(page, false);
}

bool CKeySetControlUI::SelectComboRow(std::string_view name, int row) {
    auto* combo = Control<ui::CComboUI>(name);
    if (combo == nullptr || row < 0 || row >= combo->GetCount()) return false;
    return combo->SelectItem(row, false);
}

void CKeySetControlUI::SetEditNumber(std::string_view name, int value) {
    if (auto* edit = Control<ui::CEditUI>(name)) edit->SetText(std::to_string(value));
}

}  // namespace halvorn
