// The key assignment panel: set-up, the entry points of the main window and
// the controls. Showing a code is in key_set_show.cpp, building one from the
// controls in key_set_build.cpp.

#include "panels/keyset/key_set_control_ui.h"

#include <charconv>
#include <memory>
#include <system_error>

#include "models/usb_device.h"
#include "panels/key_download.h"
#include "platform/trace/trace.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_item.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/paint_manager.h"

namespace halvorn {

namespace {

// Names of the panel's controls, resolved through Control<>, which caches each one on its first
// successful lookup.
constexpr std::string_view kLayout = "keyset_layout";
constexpr std::string_view kHint = "keyset_hint_text";
constexpr std::string_view kFunctionCombo = "keyset_function_combo";
constexpr std::string_view kPages = "function_switch_tablayout";
constexpr std::string_view kKeyEdit = "keyset_keyboard_text_edit";
constexpr std::string_view kMacroCombo = "keyset_macro_combo";
constexpr std::string_view kMacroModeCombo = "keyset_macro_over_combo";
constexpr std::string_view kMacroCycleLayout = "keyset_macro_cycle_layout";
constexpr std::string_view kSaveButton = "key_butt_keysave";
constexpr std::string_view kDefaultButton = "key_butt_keydefalut";
constexpr std::string_view kCancelButton = "key_butt_keycancel";
constexpr std::string_view kDownloadButton = "key_butt_prosave";

// The combos whose pick is applied as it stands.
constexpr std::string_view kValueCombos[] = {
    "keyset_mousekey_combo", "keyset_mouseswing_combo", "keyset_mousewheel_combo",
    "keyset_mousedpi_combo", "keyset_media_combo",      "keyset_system_combo",
    "keyset_macro_combo",    "keyset_gunkey_combo",     "keyset_combokey_combo",
};

// A linear match against kValueCombos. The function combo and the macro mode combo are checked
// before this in HandleNotify, because they need more than an Apply.
bool IsValueCombo(std::string_view name) {
    for (std::string_view combo : kValueCombos) {
        if (combo == name) return true;
    }
    return false;
}

// The option number of "key_ComBox_check_<n>", or -1.
int ModifierOptionOf(std::string_view name) {
    const std::string_view prefix = CKeySetControlUI::kModifierOptionPrefix;
    // The name must be the prefix plus exactly one character. "key_ComBox_check_3" gives 3, while
    // "key_ComBox_check_12" fails the length test and gives -1. The digit must also be below
    // kModifierOptions.
    if (name.size() != prefix.size() + 1 || name.substr(0, prefix.size()) != prefix) return -1;
    const char digit = name.back();
    return digit >= '0' && digit < '0' + keyset::kModifierOptions ? digit - '0' : -1;
}

// Both plain and system key downs count, but only when the record's key-up flag is clear.
bool IsKeyDown(uint32_t message, const input::KeyboardHookRecord& record) {
    return (message == input::kKeyDown || message == input::kSysKeyDown) &&
           (record.flags & input::kKeyUpFlag) == 0;
}

}  // namespace

// --- Set-up ---------------------------------------------------------------------------

void CKeySetControlUI::SetDeviceKind(int kind) {
    // kind_ is stored before the combo lookup, so Offered() follows the kind even when the
    // function combo is missing.
    kind_ = kind;
    ui::CComboUI* combo = FunctionCombo();
    if (combo == nullptr) return;
    const bool keyboard = kind == kKeyboardKind;
    for (int i = 0; i < combo->GetCount(); ++i) {
        ui::CControlUI* item = combo->GetItemAt(i);
        // Items carry their page number as decimal text, the same form ShowPage matches and
        // SelectedFunctionPage parses.
        const std::string& page = item->GetUserData();
        if (page == std::to_string(keyset::page::kDpi) ||
            page == std::to_string(keyset::page::kGun)) {
            item->SetVisible(!keyboard);
        }
    }
}

void CKeySetControlUI::FillMacroList(const std::vector<std::string>& names) {
    // The count is set before the combo is looked up, so BuildCode and ShowMacroRecord bound macro
    // numbers by the names even without a combo.
    macroCount_ = static_cast<int>(names.size());
    auto* combo = Control<ui::CComboUI>(kMacroCombo);
    if (combo == nullptr) return;
    combo->RemoveAll();
    for (const std::string& name : names) {
        auto item = std::make_unique<ui::CListLabelElementUI>();
        item->SetFixedHeight(kMacroItemHeight);
        item->SetText(name);
        combo->Add(std::move(item));
    }
    combo->SelectItem(-1, false);
    // A key on a macro shows its macro again in the new list.
    if (hasKey_) ShowCurrentAssignment();
}

void CKeySetControlUI::ShowKeyAgain(COvantisUSBDevice& device) {
    // Re-reads the pair of the device's selected key. If the device no longer holds one, the key
    // is dropped and the hint shows in place of the panel.
    if (!hasKey_) return;
    const std::optional<KeyAssignRecord> pair = device.GetKeyAssignment(device.SelectedKey());
    if (!pair) {
        hasKey_ = false;
        ShowPanel(false);
        return;
    }
    ShowAssignmentPair(*pair);
}

// --- Entry points -----------------------------------------------------------------------

bool CKeySetControlUI::HandleNotify(const ui::TNotifyUI& msg, COvantisUSBDevice& device) {
    // Notifications for controls outside this panel return false, so the main window can hand them
    // on.
    if (!Offered() || !Owns(msg.sender)) return false;
    const std::string& name = msg.sender->GetName();
    if (msg.type == ui::notify_type::kItemSelect) {
        if (name == kFunctionCombo) return OnFunctionSelected(device);
        if (name == kMacroModeCombo) {
            // The cycle edit's visibility is set before Apply builds the code from the new mode.
            ShowMacroCycle(ComboIndex(kMacroModeCombo) == kRepeatMode);
            return Apply(device);
        }
        // Short-circuit: a combo not in kValueCombos is neither applied nor claimed.
        return IsValueCombo(name) && Apply(device);
    }
    if (msg.type == ui::notify_type::kSetFocus || msg.type == ui::notify_type::kKillFocus) {
        if (name == kKeyEdit) {
            // Focus on the key edit is claimed even when no capture callback is set.
            if (capture_) capture_(msg.type == ui::notify_type::kSetFocus);
            return true;
        }
        // Only edits that have a number range are read and applied when they lose the focus.
        if (msg.type == ui::notify_type::kKillFocus && keyset::NumberEditRange(name)) {
            ReadEdit(name);  // shows what it will store
            return Apply(device);
        }
        return false;
    }
    if (msg.type == ui::notify_type::kSelectChanged) {
        const int option = ModifierOptionOf(name);
        if (option < 0) return false;
        // Re-selecting through SelectModifierOption deselects the other options, so at most one
        // modifier is on when BuildCode reads it.
        SelectModifierOption(option);
        return Apply(device);
    }
    if (msg.type != ui::notify_type::kClick) return false;
    if (name == kSaveButton) return Apply(device);
    if (name == kDefaultButton) return OnDefaultClicked(device);
    if (name == kCancelButton) return OnCancelClicked();
    if (name == kDownloadButton) return Download(device);
    return false;
}

bool CKeySetControlUI::SelectKey(COvantisUSBDevice& device, int index) {
    if (!Offered()) return false;
    // The mouse check comes before device.SelectKey, so a refused key leaves the device's
    // selection as it was.
    if (kind_ == kMouseKind && !keyset::MayEditMouseKey(device.GetKeyAssignments(), index)) {
        Inform("message_text_6");
        return false;
    }
    device.SelectKey(index);
    const std::optional<KeyAssignRecord> pair = device.GetKeyAssignment(index);
    // When the key has no assignment, hasKey_ is cleared, so Apply and OnCapturedKey do nothing
    // until another key is shown.
    if (!pair) {
        hasKey_ = false;
        ShowPanel(false);
        return false;
    }
    ShowPanel(true);
    ShowAssignmentPair(*pair);
    return true;
}

bool CKeySetControlUI::OnCapturedKey(COvantisUSBDevice& device, uint32_t message,
                                     const input::KeyboardHookRecord& record) {
    if (!Offered() || !hasKey_ || !IsKeyDown(message, record)) return false;
    auto* edit = Control<ui::CEditUI>(kKeyEdit);
    // A key is captured only while the key edit has the focus, which matches the capture_(true)
    // request sent from HandleNotify.
    if (edit == nullptr || !edit->IsFocused()) return false;
    const auto captured = keyset::ResolveCapturedKey(
        record.scanCode, (record.flags & input::kExtendedKeyFlag) != 0, SelectedModifierOption());
    if (!captured) return false;
    // The resolved option and name are shown first, because Apply rebuilds the code from the
    // controls.
    SelectModifierOption(captured->option);
    SetKeyText(captured->nameKey);
    // The captured code is stored before Apply. BuildCode's key branch then keeps its low byte,
    // since the key text is now set, provided the captured type is a key. It takes the modifier
    // from the option selected above.
    pair_.assignment = captured->code;
    return Apply(device);
}

// Only the panel's state is reset; the device's list is not touched.
void CKeySetControlUI::CancelPendingEdit() {
    pending_ = false;
    EnableButtons(false);
    hasKey_ = false;
    ShowPanel(false);
}

bool CKeySetControlUI::SettlePendingEdit(COvantisUSBDevice& device) {
    if (!Offered() || !pending_) return true;
    // Without prompts nothing can be asked, so the caller is held back while an edit is pending.
    if (prompts_ == nullptr) return false;
    switch (prompts_->Ask(message_text::kSaveKeysFirst)) {
        case Answer::kYes:
            Download(device);
            return !pending_;  // a refused download was told and stays pending
        case Answer::kNo:
            return true;
        case Answer::kCancel:
            break;
    }
    // Cancel falls through to here and keeps the edit pending.
    return false;
}

// --- What the notifications do ----------------------------------------------------------

bool CKeySetControlUI::Apply(COvantisUSBDevice& device) {
    if (!Offered() || !hasKey_) return false;
    // GetAssignment overwrites pair_.assignment with the built code whether or not the device
    // accepts it.
    const KeyAssignRecord record = GetAssignment();
    if (!device.SetKeyAssignment(record)) {
        Trace("key assignment of a key the device does not carry: " +
              std::to_string(record.position));
        return false;
    }
    // Labels, pending state and buttons change only after the device accepted the record.
    device.RefreshKeyLabels();
    pending_ = true;
    EnableButtons(true);
    return true;
}

// Returns true whenever the panel is offered, whatever the download's result. Only a successful
// download clears pending_ and disables the buttons.
bool CKeySetControlUI::Download(COvantisUSBDevice& device) {
    if (!Offered()) return false;
    if (DownloadKeyAssignments(device, prompts_)) {
        pending_ = false;
        EnableButtons(false);
    }
    return true;
}

bool CKeySetControlUI::OnFunctionSelected(COvantisUSBDevice& device) {
    const int page = SelectedFunctionPage();
    ShowPage(page);
    // On the key page the key text and options are cleared, so the Apply below builds a key code
    // with low byte 0.
    if (page == keyset::page::kKey) {
        SetKeyText("");
        SelectModifierOption(-1);
    }
    return Apply(device);
}

bool CKeySetControlUI::OnDefaultClicked(COvantisUSBDevice& device) {
    if (!hasKey_) return false;
    // ShowCode shows the default page for a code equal to the default, so a following Apply builds
    // through BuildCode's default branch and sends the default code.
    ShowDefaultAssignment();
    if (kind_ == kKeyboardKind) {
        // The keyboard path downloads only when Apply succeeded, yet returns true either way.
        if (Apply(device)) Download(device);
        return true;
    }
    // A mouse only shows it: the user saves or downloads it.
    pending_ = true;
    EnableButtons(true);
    return true;
}

// pair_.assignment holds the code last built by GetAssignment, so this shows the last applied
// code; the device is not written.
bool CKeySetControlUI::OnCancelClicked() {
    if (hasKey_) ShowCurrentAssignment();
    pending_ = false;
    EnableButtons(false);
    return true;
}

void CKeySetControlUI::Inform(std::string_view textId) {
    if (prompts_ != nullptr) {
        // The message carries no value.
        prompts_->Inform(textId, std::nullopt);
    } else {
        Trace(std::string(textId));
    }
}

// --- Records ------------------------------------------------------------------------------

void CKeySetControlUI::ShowAssignmentPair(const KeyAssignRecord& pair) {
    // The whole pair is replaced. ShowCode can still clear bytes of pair_.assignment
    // (ShowKeyRecord) so that it builds back the same.
    pair_ = pair;
    hasKey_ = true;
    ShowCode(pair_.assignment);
}

void CKeySetControlUI::ShowDefaultAssignment() { ShowCode(pair_.defaultAssignment); }

void CKeySetControlUI::ShowCurrentAssignment() { ShowCode(pair_.assignment); }

KeyAssignRecord CKeySetControlUI::GetAssignment() {
    // A page of -1 (no function picked) makes BuildCode return the key's default code.
    pair_.assignment = BuildCode(SelectedFunctionPage());
    return pair_;
}

// --- Controls -------------------------------------------------------------------------------

ui::CComboUI* CKeySetControlUI::FunctionCombo() { return Control<ui::CComboUI>(kFunctionCombo); }

ui::CTabLayoutUI* CKeySetControlUI::Pages() { return Control<ui::CTabLayoutUI>(kPages); }

// Walks up the parent chain, counting the panel itself as its own control.
bool CKeySetControlUI::Owns(const ui::CControlUI* control) const {
    for (; control != nullptr; control = control->GetParent()) {
        if (control == this) return true;
    }
    return false;
}

void CKeySetControlUI::SelectModifierOption(int n) {
    for (int i = 0; i < keyset::kModifierOptions; ++i) {
        // Each option is set explicitly, so an `n` outside 0..4 leaves every option deselected.
        auto* option = Control<ui::COptionUI>(kModifierOptionPrefix + std::to_string(i));
        if (option != nullptr) option->Selected(i == n, false);
    }
}

int CKeySetControlUI::SelectedModifierOption() {
    for (int i = 0; i < keyset::kModifierOptions; ++i) {
        auto* option = Control<ui::COptionUI>(kModifierOptionPrefix + std::to_string(i));
        // Returns the lowest selected index. Missing options are skipped.
        if (option != nullptr && option->IsSelected()) return i;
    }
    return -1;
}

int CKeySetControlUI::SelectedFunctionPage() {
    ui::CComboUI* combo = FunctionCombo();
    if (combo == nullptr) return -1;
    const int index = combo->GetCurSel();
    if (index < 0) return -1;
    const std::string& data = combo->GetItemAt(index)->GetUserData();
    int page = -1;
    // The whole user data must parse. "7" gives 7, while "7a" or "" gives -1.
    const auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), page);
    return error == std::errc() && end == data.data() + data.size() ? page : -1;
}

std::string CKeySetControlUI::KeyTextKey() {
    auto* edit = Control<ui::CEditUI>(kKeyEdit);
    // The language key lives in the user data, not the shown text, which is translated.
    return edit == nullptr ? std::string() : edit->GetUserData();
}

void CKeySetControlUI::SetKeyText(std::string_view nameKey) {
    auto* edit = Control<ui::CEditUI>(kKeyEdit);
    if (edit == nullptr) return;
    // The edit shows the key's name in the page's language; the key stays
    // with it for what is built.
    edit->SetUserData(nameKey);
    // Without a paint manager, or for an empty key, the raw key is shown as the text.
    ui::CPaintManagerUI* manager = GetManager();
    if (nameKey.empty() || manager == nullptr) {
        edit->SetText(nameKey);
    } else {
        edit->SetText(manager->Context().Language().Text(nameKey));
    }
}

void CKeySetControlUI::EnableButtons(bool enable) {
    // The default button is not among these and keeps its state.
    for (std::string_view name : {kSaveButton, kCancelButton, kDownloadButton}) {
        if (ui::CControlUI* button = Control(name)) button->SetEnabled(enable);
    }
}

void CKeySetControlUI::ShowPanel(bool show) {
    // The editing layout and the hint always show opposite to each other.
    if (ui::CControlUI* layout = Control(kLayout)) layout->SetVisible(show);
    if (ui::CControlUI* hint = Control(kHint)) hint->SetVisible(!show);
}

void CKeySetControlUI::ShowMacroCycle(bool show) {
    if (ui::CControlUI* layout = Control(kMacroCycleLayout)) layout->SetVisible(show);
}

}  // namespace halvorn
