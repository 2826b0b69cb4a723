#pragma once

// The key assignment panel of a keyboard or mouse page: the user picks a key
// on the device picture, then gives it another function (a mouse button, a
// repeated movement or wheel turn, a DPI step, rapid fire, a keyboard key
// with one modifier, a media or system key, a macro, a gun preset or a
// ready-made combination). The panel turns its controls into one assignment
// and back; the device keeps the list (one pair of current and default per
// key), puts it into the profile and writes it to the hardware.
//
// Set-up, by whoever builds the page: SetDeviceKind, FillMacroList (again
// whenever the macro names change), ShowPanel(false).
// Wiring, by the main window: SetPrompts, SetCaptureRequest; then it hands
// the panel of the shown device every notification (HandleNotify), the key
// clicks on the picture while the key page shows (SelectKey) and the
// captured single key (OnCapturedKey).
//
// Only keyboards (kind 1) and mice (kind 2) offer key assignment: for any
// other kind every entry point does nothing and returns false.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "panels/keyset/key_assignment_codes.h"
#include "panels/prompts.h"
#include "platform/input/hook_records.h"
#include "platform/ui/controls/layouts.h"
#include "platform/ui/notify.h"
#include "profile/profile_records.h"

namespace halvorn::ui {
class CComboUI;
class CEditUI;
class COptionUI;
class CTabLayoutUI;
}  // namespace halvorn::ui

namespace halvorn {

class COvantisUSBDevice;

class CKeySetControlUI : public ui::CHorizontalLayoutUI {
public:
    static constexpr int kKeyboardKind = 1;
    static constexpr int kMouseKind = 2;
    static constexpr int kMacroItemHeight = 30;
    // The play mode of the macro combo that repeats a number of times.
    static constexpr int kRepeatMode = 4;
    static constexpr const char* kModifierOptionPrefix = "key_ComBox_check_";

    std::string_view GetClass() const override { return "KeySetControl"; }

    // --- Set-up ---------------------------------------------------------------

    // Keyboards offer no DPI step and no gun preset: their items are hidden.
    void SetDeviceKind(int kind);
    int GetDeviceKind() const { return kind_; }
    // The items of "keyset_macro_combo", one per name, nothing selected; a
    // second call replaces the first's items.
    void FillMacroList(const std::vector<std::string>& names);
    // Without prompts messages go to the trace.
    void SetPrompts(IPrompts* prompts) { prompts_ = prompts; }
    // Asked with true when the key edit gains the focus (the next key press
    // is to be captured) and with false when it loses it.
    void SetCaptureRequest(std::function<void(bool)> request) { capture_ = std::move(request); }

    // --- Entry points of the main window ---------------------------------------

    // The panel's own controls: the function and value combos ("itemselect"),
    // the number edits ("killfocus"), the modifier options ("selectchanged"),
    // the key edit (focus), the four buttons ("click"). True when it acted.
    bool HandleNotify(const ui::TNotifyUI& msg, COvantisUSBDevice& device);
    // A click on key button `index` while the key page shows: the key becomes
    // the one edited and its assignment shows. False (and nothing changes)
    // when the key carries no assignment, or on a mouse for its last left
    // button ("message_text_6").
    bool SelectKey(COvantisUSBDevice& device, int index);
    // The key pressed while the key edit has the focus (key downs; releases
    // are ignored): shown and applied. False when it is no keyboard key.
    bool OnCapturedKey(COvantisUSBDevice& device, uint32_t message,
                       const input::KeyboardHookRecord& record);
    // The profile switched: edits not downloaded are gone.
    void CancelPendingEdit();
    // Before edits not downloaded would be left behind (the program ends,
    // another profile is picked): asks "keys_unsaved_save_text"; save
    // downloads them, don't save leaves them pending for the caller to drop,
    // cancel keeps them. True when the caller may go on: nothing pending,
    // don't save, or saved with the key table in the device. Without prompts
    // nothing can be asked: false while an edit is pending.
    bool SettlePendingEdit(COvantisUSBDevice& device);
    // The key being edited as the device holds it now (after a profile load
    // or a macro renumbering); nothing without one.
    void ShowKeyAgain(COvantisUSBDevice& device);

    // --- What the notifications do --------------------------------------------

    // The assignment built from the controls goes to the device, its labels
    // are rebuilt and the buttons enabled.
    bool Apply(COvantisUSBDevice& device);
    // Macros, key table, profile file. A macro block too long for the device
    // stops it ("message_text_16" with the count); a failed macro write
    // ("message_text_7") goes on. A key table that cannot be written shows
    // "message_text_7" and keeps the edit pending.
    bool Download(COvantisUSBDevice& device);

    // --- Records -----------------------------------------------------------------

    // Stores current and default of key `pair.position` and shows the current.
    void ShowAssignmentPair(const KeyAssignRecord& pair);
    void ShowDefaultAssignment();
    void ShowCurrentAssignment();
    // Replaces the stored current code without showing it.
    void SetCurrentAssignment(const KeyCode& code) { pair_.assignment = code; }
    // Builds the current code from the controls, stores it and returns the
    // pair.
    KeyAssignRecord GetAssignment();
    const KeyAssignRecord& StoredAssignment() const { return pair_; }
    // Whether a key is being edited (a pair was shown).
    bool HasKey() const { return hasKey_; }

    // --- Controls ------------------------------------------------------------------

    // Selects modifier option `n` (0..4) after deselecting all five; any other
    // number leaves all deselected. No notifications.
    void SelectModifierOption(int n);
    // The first selected option, -1 when none.
    int SelectedModifierOption();
    // The page number of the selected function, -1 when none.
    int SelectedFunctionPage();
    // The language key of the key text ("" when empty).
    std::string KeyTextKey();
    void EnableButtons(bool enable);
    void ShowPanel(bool show);
    void ShowMacroCycle(bool show);
    bool KeyEditPending() const { return pending_; }

private:
    template <typename T = ui::CControlUI>
    T* Control(std::string_view name);
    ui::CComboUI* FunctionCombo();
    ui::CTabLayoutUI* Pages();
    bool Owns(const ui::CControlUI* control) const;
    bool Offered() const { return kind_ == kKeyboardKind || kind_ == kMouseKind; }

    // key_set_show.cpp
    void ShowCode(const KeyCode& code);
    void ShowKeyRecord(const KeyCode& code);
    void ShowMacroRecord(const KeyCode& code);
    void ShowPage(int page);
    bool SelectComboRow(std::string_view combo, int row);
    void SetKeyText(std::string_view nameKey);
    void SetEditNumber(std::string_view edit, int value);

    // key_set_build.cpp
    KeyCode BuildCode(int page);
    int ReadEdit(std::string_view edit);
    int ComboIndex(std::string_view combo);
    keyset::RepeatSettings ReadRepeat(std::string_view prefix);

    bool OnFunctionSelected(COvantisUSBDevice& device);
    bool OnDefaultClicked(COvantisUSBDevice& device);
    bool OnCancelClicked();
    void Inform(std::string_view textId);

    int kind_ = 0;
    IPrompts* prompts_ = nullptr;
    std::function<void(bool)> capture_;
    KeyAssignRecord pair_;
    bool hasKey_ = false;
    bool pending_ = false;
    int macroCount_ = 0;

    // Looked up by name on first use; they live as long as the panel.
    std::map<std::string, ui::CControlUI*, std::less<>> controls_;
};

template <typename T>
T* CKeySetControlUI::Control(std::string_view name) {
    auto it = controls_.find(name);
    if (it == controls_.end()) {
        ui::CControlUI* found = FindSubControl(name);
        if (found == nullptr) return nullptr;  // looked for again next time
        it = controls_.emplace(std::string(name), found).first;
    }
    return dynamic_cast<T*>(it->second);
}

}  // namespace halvorn
