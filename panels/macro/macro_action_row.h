#pragma once

// One row of the macro editor's action list: a list row named "macro_action"
// whose user data is the event as compact JSON, with the action's name, its
// direction (or distance) and an edit for the pause after it
// ("macro_delay"). The labels take their looks from the skin's styles
// ("macro_label_keyboard_style", ...: <Default> lists of the macro layout),
// with built-in looks when the skin has none.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/controls/list_item.h"
#include "profile/macro_store.h"

namespace halvorn::ui {
class CEditUI;
class CPaintManagerUI;
}  // namespace halvorn::ui

namespace halvorn::macro {

inline constexpr std::string_view kActionRowName = "macro_action";
inline constexpr std::string_view kDelayEditName = "macro_delay";
inline constexpr int kRowHeight = 30;

// The language key of the event's name ("keyboard_key_A", "mouse_key_left",
// "mouse_move_to_left_text"); empty when the event names nothing known.
std::string EventNameKey(const MacroEvent& event);

std::string EventToText(const MacroEvent& event);  // compact JSON
// None for an empty or unreadable text.
std::optional<MacroEvent> EventFromText(std::string_view text);

// A new row showing `event`; `manager` (may be null) gives the skin's styles.
std::unique_ptr<ui::CListContainerElementUI> MakeActionRow(const MacroEvent& event,
                                                           ui::CPaintManagerUI* manager);

// The row's event from its user data; none for a row without one.
std::optional<MacroEvent> RowEvent(const ui::CControlUI& row);
ui::CEditUI* RowDelayEdit(ui::CControlUI& row);
// Stores the delay in the row's user data and shows it in its edit.
void SetRowDelay(ui::CControlUI& row, int delay);
// Shows a new event in the row (labels, styles, delay, user data).
void SetRowEvent(ui::CControlUI& row, const MacroEvent& event, ui::CPaintManagerUI* manager);

}  // namespace halvorn::macro
