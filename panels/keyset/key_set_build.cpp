// Building the key code the controls show. A page whose list has no pick
// (and the macro page without a macro) leaves the stored code as it is.

#include <string>

#include "panels/keyset/key_set_control_ui.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/edit.h"

namespace halvorn {

// Builds the code for `page` from that page's controls. `unchanged` (the stored current code) is
// the fallback whenever a pick is missing. GetAssignment passes SelectedFunctionPage(), so when no
// function is picked (-1) the default branch returns the key's default code.
KeyCode CKeySetControlUI::BuildCode(int page) {
    const KeyCode unchanged = pair_.assignment;
    switch (page) {
        case keyset::page::kMouseButton:
        case keyset::page::kDpi:
        case keyset::page::kMedia:
        case keyset::page::kSystem:
        case keyset::page::kCombination: {
            const auto list = keyset::FixedList(page);
            const int row = ComboIndex(keyset::ListComboOfPage(page));
            // A row of -1 (the combo is missing or has no pick) or past the list's end keeps the
            // stored code. With a five-entry list, row 4 gives list[4] and row 5 gives
            // `unchanged`.
            return row >= 0 && static_cast<std::size_t>(row) < list.size() ? list[row] : unchanged;
        }
        case keyset::page::kSwing:
            return keyset::EncodeSwing(ReadRepeat("keyset_mouseswing_"));
        case keyset::page::kWheel:
            return keyset::EncodeWheel(ReadRepeat("keyset_mousewheel_"));
        case keyset::page::kFire:
            // High holds the interval and low holds the count, the same bytes ShowCode puts back
            // into these two edits. Each ReadEdit may also rewrite its edit's text.
            return {keyset::type::kFire,
                    static_cast<uint8_t>(ReadEdit("keyset_mousefire_interval_edit")),
                    static_cast<uint8_t>(ReadEdit("keyset_mousefire_num_edit"))};
        case keyset::page::kKey: {
            // The key itself comes from the capture; the options say the modifier.
            const bool hasKey = !KeyTextKey().empty() && unchanged.type == keyset::type::kKey;
            return {keyset::type::kKey, keyset::ModifierBitOfOption(SelectedModifierOption()),
                    hasKey ? unchanged.low : uint8_t{0}};
        }
        case keyset::page::kMacro: {
            const int macro = ComboIndex("keyset_macro_combo");
            // macroCount_ comes from FillMacroList, so a row beyond the current names keeps the
            // stored code.
            if (macro < 0 || macro >= macroCount_) return unchanged;
            const int mode = ComboIndex("keyset_macro_over_combo");
            // The repeat mode stores the cycle count in low under its own type. Every other mode
            // stores the mode row itself, and -1 (no mode picked) becomes 0.
            if (mode == kRepeatMode) {
                return {keyset::type::kMacroRepeat, static_cast<uint8_t>(macro),
                        static_cast<uint8_t>(ReadEdit("keyset_macro_cycle_edit"))};
            }
            return {keyset::type::kMacro, static_cast<uint8_t>(macro),
                    static_cast<uint8_t>(mode < 0 ? 0 : mode)};
        }
        case keyset::page::kGun: {
            const int gun = ComboIndex("keyset_gunkey_combo");
            // The gun row goes into high with low 0, which is the byte ShowCode selects the gun
            // combo from.
            return gun < 0 ? unchanged : KeyCode{keyset::type::kGun, static_cast<uint8_t>(gun), 0};
        }
        default:
            return pair_.defaultAssignment;
    }
}

// Reads an edit as a number in the range NumberEditRange gives for its name, or 0..0 when it has
// none. A missing edit yields min and nothing is written.
int CKeySetControlUI::ReadEdit(std::string_view name) {
    const auto range = keyset::NumberEditRange(name);
    const int min = range ? range->min : 0;
    const int max = range ? range->max : 0;
    auto* edit = Control<ui::CEditUI>(name);
    if (edit == nullptr) return min;
    const int value = keyset::ReadEditNumber(edit->GetText(), min, max);
    // The edit shows what is stored: a clamped or unreadable entry changes.
    const std::string shown = std::to_string(value);
    // The text is written back only when it differs, so an entry that already reads as the stored
    // number is left alone.
    if (edit->GetText() != shown) edit->SetText(shown);
    return value;
}

int CKeySetControlUI::ComboIndex(std::string_view name) {
    auto* combo = Control<ui::CComboUI>(name);
    // -1 stands for a missing control as well as for whatever GetCurSel reports when nothing is
    // picked, and callers treat both alike.
    return combo == nullptr ? -1 : combo->GetCurSel();
}

// The prefix is joined to each control name, e.g. "keyset_mousewheel_" + "delay_edit" gives
// "keyset_mousewheel_delay_edit", so swing and wheel share this reader.
keyset::RepeatSettings CKeySetControlUI::ReadRepeat(std::string_view prefix) {
    const std::string p(prefix);
    keyset::RepeatSettings s;
    s.delay = ReadEdit(p + "delay_edit");
    s.speed = ReadEdit(p + "speed_edit");
    s.count = ReadEdit(p + "num_edit");
    // Only row 1 gives direction 1. Row 0, any other row and -1 (no pick) all give 0.
    s.direction = ComboIndex(p + "combo") == 1 ? 1 : 0;
    return s;
}

}  // namespace halvorn
