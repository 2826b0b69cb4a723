/*
 * Gives each control, button and menu item of the macro panel the string name by which the panel
 * finds it with FindSubControl and recognises it as the sender of a notification, so the layout,
 * the menu and the code must use the same spelling. The second namespace holds language keys of
 * the texts the panel shows.
 */
#pragma once

// The names the macro editor's layout and menu give their controls and items.

#include <string_view>

namespace halvorn::macro::name {

// The panel looks these two lists up once and keeps the pointers; if the layout names them
// differently, both lookups give null and most operations return early.
inline constexpr std::string_view kNameList = "macro_name_list";
inline constexpr std::string_view kActionList = "macro_action_list";
// These two layouts, together with the export, delete and rename buttons, are enabled or disabled
// as whole trees, depending on whether a macro is selected.
inline constexpr std::string_view kActionLayout = "macro_action_layout";
inline constexpr std::string_view kMoveLayout = "mouse_move_layout";
inline constexpr std::string_view kNameTab = "macro_name_tab";
inline constexpr std::string_view kActionTools = "macro_tab_macroaction_edit";
inline constexpr std::string_view kDelayTools = "macro_tab_macrodelay_edit";
inline constexpr std::string_view kNameEdit = "macro_edit_macroname";
// Read as an option control: when it is selected, recording from the start button uses fixed
// delays, and so do the menu items that carry no mode of their own.
inline constexpr std::string_view kCheckTime = "macro_check_time";
inline constexpr std::string_view kFixedTimeEdit = "macro_fixed_time_edit";

// HandleNotify compares the click sender's name with each of these; while recording, only the stop
// button is acted on.
inline constexpr std::string_view kAdd = "macro_btn_name_add";
inline constexpr std::string_view kDelete = "macro_btn_name_sub";
inline constexpr std::string_view kRename = "macro_btn_name_edit";
inline constexpr std::string_view kImport = "macro_btn_import";
inline constexpr std::string_view kExport = "macro_btn_export";
inline constexpr std::string_view kSave = "macro_btn_save";
inline constexpr std::string_view kCancel = "macro_btn_cancel";
inline constexpr std::string_view kUp = "macro_btn_up";
inline constexpr std::string_view kDown = "macro_btn_down";
inline constexpr std::string_view kTop = "macro_btn_uptop";
inline constexpr std::string_view kBottom = "macro_btn_downbottom";
inline constexpr std::string_view kDeleteRow = "macro_btn_delete";
inline constexpr std::string_view kDeleteAll = "macro_btn_deleteall";
inline constexpr std::string_view kStart = "macro_btn_starredio";
inline constexpr std::string_view kStop = "macro_btn_stopredio";

// Each move button goes with the edit of the same direction below it; InsertMove takes the
// distance from that edit.
inline constexpr std::string_view kMoveLeft = "macro_inset_moveleftkey_btn";
inline constexpr std::string_view kMoveRight = "macro_inset_moverightkey_btn";
inline constexpr std::string_view kMoveUp = "macro_inset_moveupkey_btn";
inline constexpr std::string_view kMoveDown = "macro_inset_movedownkey_btn";
inline constexpr std::string_view kMoveLeftEdit = "mouse_x_left_edit";
inline constexpr std::string_view kMoveRightEdit = "mouse_x_right_edit";
inline constexpr std::string_view kMoveUpEdit = "mouse_y_up_edit";
inline constexpr std::string_view kMoveDownEdit = "mouse_y_down_edit";

// Menu items.
inline constexpr std::string_view kBeforeMeasured = "redio_previous_record_time";
// The Before items record in front of the selected action, the After items behind it; the Measured
// ones take the time mode from the check box, while the Fixed and None ones set it themselves.
inline constexpr std::string_view kBeforeFixed = "redio_previous_constant_time";
inline constexpr std::string_view kBeforeNone = "redio_previous_ignore_time";
inline constexpr std::string_view kAfterMeasured = "redio_later_record_time";
inline constexpr std::string_view kAfterFixed = "redio_later_constant_time";
inline constexpr std::string_view kAfterNone = "redio_later_ignore_time";
// Starts a replace capture with no timing.
inline constexpr std::string_view kReplaceKey = "macro_action_edit";

}  // namespace halvorn::macro::name

namespace halvorn::macro::text {
inline constexpr std::string_view kConfirmDelete = "message_text_4";
inline constexpr std::string_view kConfirmDeleteUsed = "message_text_2";
// These two go to Inform: the prompts show them, or they are written to the trace when no prompts
// are plugged in.
inline constexpr std::string_view kImportFailed = "macro_import_failed_text";
inline constexpr std::string_view kExportFailed = "macro_export_failed_text";
}  // namespace halvorn::macro::text
