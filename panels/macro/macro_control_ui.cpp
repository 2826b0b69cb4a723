/*
 * Implements the macro panel: an optional MacroStore built from the data folder, index file name
 * and clock holds the saved macros, the name list mirrors the store's names, and the action list
 * holds the selected macro's events as rows. Notifications and menu choices are routed through
 * HandleNotify and HandleMenuCommand to the operations below. The rows are the working copy: every
 * row change ends in SaveSelectedMacro, which rebuilds the events from the rows through
 * CollectEvents and writes them to the store. Changes to the names go out through NamesChanged to
 * the names handler and the device. SetDataFolder must run before LoadMacroList; without a store,
 * operations return kInvalid and the rows stay empty.
 */
#include "panels/macro/macro_control_ui.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <system_error>
#include <utility>

#include "models/usb_device.h"
#include "panels/macro/control_tree.h"
#include "panels/macro/macro_action_row.h"
#include "panels/macro/macro_control_names.h"
#include "platform/fs/file_name.h"
#include "platform/trace/trace.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list.h"
#include "platform/ui/controls/list_item.h"
#include "platform/ui/controls/option.h"

namespace halvorn {
namespace fs = std::filesystem;
namespace name = macro::name;

// --- Set-up ----------------------------------------------------------------------

void CMacroControlUI::SetDataFolder(fs::path folder, std::string indexFileName) {
    // The old store is dropped first, so an empty folder leaves no store at all and every macro
    // operation then returns kInvalid.
    dataFolder_ = std::move(folder);
    indexFileName_ = std::move(indexFileName);
    store_.reset();
    if (dataFolder_.empty()) return;
    std::error_code error;
    // The error_code overload does not throw; a failure is only traced, and the store is built
    // anyway.
    fs::create_directories(dataFolder_, error);
    if (error)
        Trace("cannot make the data folder " + dataFolder_.string() + ": " + error.message());
    store_.emplace(dataFolder_, indexFileName_, clock_);
}

void CMacroControlUI::LoadMacroList() {
    StopCapture();  // the rows are about to be rebuilt: keep what was recorded
    if (store_) store_.emplace(dataFolder_, indexFileName_, clock_);  // the clock may be new
    // SelectedMacro gives -1 when nothing is selected; the max turns that into 0. An index past
    // the end is clamped by ShowMacroNames to the last name; for example, 5 with three macros
    // selects index 2.
    const int before = SelectedMacro();
    ShowMacroNames(std::max(before, 0));
}

std::vector<std::string> CMacroControlUI::GetMacroNames() {
    return store_ ? store_->Names() : std::vector<std::string>{};
}

// --- Routing ---------------------------------------------------------------------

bool CMacroControlUI::Owns(const ui::CControlUI* control) const {
    // Walks up the parent chain to the root, so notifications from any descendant, including rows
    // and their delay edits, belong to this panel.
    for (; control != nullptr; control = control->GetParent()) {
        if (control == this) return true;
    }
    return false;
}

bool CMacroControlUI::HandleNotify(const ui::TNotifyUI& msg, COvantisUSBDevice& device) {
    // Notifications of other panels go back with false, so the caller can hand them on elsewhere.
    if (!Owns(msg.sender)) return false;
    const std::string& sender = msg.sender->GetName();
    if (msg.type == ui::notify_type::kItemSelect) {
        // Only a selection in the name list is handled; selecting a row in the action list falls
        // through with false.
        if (msg.sender != NameList()) return false;
        ShowSelectedMacro();
        return true;
    }
    if (msg.type == ui::notify_type::kKillFocus) {
        if (sender != macro::kDelayEditName || capturing_) return false;
        // Leaving a delay edit saves the whole macro; CollectEvents also rewrites the edit to the
        // value stored.
        SaveSelectedMacro();
        return true;
    }
    if (msg.type == ui::notify_type::kMenu) {
        if (sender != macro::kActionRowName || capturing_) return false;
        // A right-click on a row opens the action menu; its choice comes back through
        // HandleMenuCommand.
        if (menuOpener_) menuOpener_(kMenuLayout);
        return true;
    }
    if (msg.type != ui::notify_type::kClick) return false;
    // Checked before the capturing test, so that stopping works while recording.
    if (sender == name::kStop) {
        StopCapture();
        return true;
    }
    if (capturing_) return false;  // only the stop button while recording
    if (sender == name::kAdd) {
        AddMacro(&device);
    } else if (sender == name::kDelete) {
        DeleteSelectedMacro(&device);
    } else if (sender == name::kRename) {
        RenameSelectedMacro(&device);
    } else if (sender == name::kImport) {
        ImportFromDialog(&device);
    } else if (sender == name::kExport) {
        ExportToDialog();
    } else if (sender == name::kSave) {
        SaveSelectedMacro();
    } else if (sender == name::kCancel) {
        ReloadSelectedMacro();
    } else if (sender == name::kUp) {
        // Neighbours of the selection go to MoveSelectedRow, which clamps them: Up on row 0 asks
        // for -1, which is clamped to 0, so nothing moves, but the macro is still saved.
        MoveSelectedRow(SelectedRow() - 1);
    } else if (sender == name::kDown) {
        MoveSelectedRow(SelectedRow() + 1);
    } else if (sender == name::kTop) {
        MoveSelectedRow(0);
    } else if (sender == name::kBottom) {
        ui::CListUI* list = ActionList();
        // With an empty list this asks for -1, but MoveSelectedRow returns early because no row
        // can be selected.
        MoveSelectedRow(list != nullptr ? list->GetCount() - 1 : 0);
    } else if (sender == name::kDeleteRow) {
        DeleteSelectedRow();
    } else if (sender == name::kDeleteAll) {
        DeleteAllRows();
    } else if (sender == name::kStart) {
        const auto* check = dynamic_cast<ui::COptionUI*>(Control(name::kCheckTime));
        const bool fixed = check != nullptr && check->IsSelected();
        StartCapture(input::capture_kind::kMacroEnd,
                     fixed ? macro::TimeMode::kFixed : macro::TimeMode::kMeasured);
    } else if (sender == name::kMoveLeft) {
        InsertMove(macro::MoveDirection::kLeft);
    } else if (sender == name::kMoveRight) {
        InsertMove(macro::MoveDirection::kRight);
    } else if (sender == name::kMoveUp) {
        InsertMove(macro::MoveDirection::kUp);
    } else if (sender == name::kMoveDown) {
        InsertMove(macro::MoveDirection::kDown);
    } else {
        return false;
    }
    return true;
}

bool CMacroControlUI::HandleMenuCommand(std::string_view item, COvantisUSBDevice& device) {
    (void)device;
    struct Recording {
        std::string_view item;
        int kind;
        std::optional<macro::TimeMode> mode;  // none: as the check box says
    };
    // Maps each recording item to its capture kind and time mode; std::nullopt means that the
    // check box decides between fixed and measured.
    static constexpr Recording kRecordings[] = {
        {name::kBeforeMeasured, input::capture_kind::kMacroBefore, std::nullopt},
        {name::kBeforeFixed, input::capture_kind::kMacroBefore, macro::TimeMode::kFixed},
        {name::kBeforeNone, input::capture_kind::kMacroBefore, macro::TimeMode::kNone},
        {name::kAfterMeasured, input::capture_kind::kMacroAfter, std::nullopt},
        {name::kAfterFixed, input::capture_kind::kMacroAfter, macro::TimeMode::kFixed},
        {name::kAfterNone, input::capture_kind::kMacroAfter, macro::TimeMode::kNone},
        {name::kReplaceKey, input::capture_kind::kMacroReplace, macro::TimeMode::kNone},
    };
    for (const Recording& r : kRecordings) {
        if (r.item != item) continue;
        macro::TimeMode mode = macro::TimeMode::kMeasured;
        if (r.mode) {
            mode = *r.mode;
        } else if (const auto* check = dynamic_cast<ui::COptionUI*>(Control(name::kCheckTime));
                   check != nullptr && check->IsSelected()) {
            mode = macro::TimeMode::kFixed;
        }
        // While recording, the item is still claimed with true but starts nothing.
        if (!capturing_) StartCapture(r.kind, mode);
        return true;
    }
    // Any other item is looked up as a set of ready-made events; an empty result means the item is
    // not one of this menu's.
    std::vector<MacroEvent> events = macro::MenuEvents(item);
    if (events.empty()) return false;
    if (!capturing_) InsertEvents(events);
    return true;
}

void CMacroControlUI::DoEvent(ui::UIEvent& event) {
    // One-shot: the timer is killed on its first tick, and then the selected row is scrolled into
    // view.
    if (event.type == ui::UIEventType::Timer && event.timerId == kScrollTimerId) {
        KillTimer(kScrollTimerId);
        if (ui::CListUI* list = ActionList(); list != nullptr && list->GetCurSel() >= 0) {
            list->EnsureVisible(list->GetCurSel());
        }
        return;
    }
    CHorizontalLayoutUI::DoEvent(event);
}

// --- Macros ----------------------------------------------------------------------

MacroResult CMacroControlUI::AddMacro(COvantisUSBDevice* device) {
    if (!store_) return MacroResult::kInvalid;
    const MacroResult result = store_->Add();
    if (result != MacroResult::kDone) return result;
    // Selects the last name, where the new macro is expected to be, which also loads its rows.
    ShowMacroNames(store_->Count() - 1);
    NamesChanged(device);
    return result;
}

MacroRenameResult CMacroControlUI::RenameSelectedMacro(COvantisUSBDevice* device) {
    const int index = SelectedMacro();
    auto* edit = dynamic_cast<ui::CEditUI*>(Control(name::kNameEdit));
    if (!store_ || index < 0 || edit == nullptr) return MacroRenameResult::kInvalid;
    const MacroRenameResult result = store_->Rename(index, edit->GetText());
    // Only kTaken is reported to the user; other failures return silently.
    if (result == MacroRenameResult::kTaken) Inform(message_text::kNameTaken);
    if (result != MacroRenameResult::kRenamed) return result;
    // The edit is cleared only after success, so a refused name stays there to be corrected.
    edit->SetText("");
    // Updates the one item in place rather than calling ShowMacroNames, which would reload the
    // rows from the store and drop unsaved row edits.
    if (ui::CListUI* list = NameList(); list != nullptr && index < list->GetCount()) {
        const std::vector<std::string> names = store_->Names();
        if (index < static_cast<int>(names.size())) list->GetItemAt(index)->SetText(names[index]);
    }
    NamesChanged(device);
    if (device != nullptr) device->RefreshPage();  // keys show macro names
    return result;
}

ui::FileDialogOptions CMacroControlUI::DialogOptions() const {
    ui::FileDialogOptions options;
    options.owner = owner_;
    options.filters = {{kFilterDescription, kFilterPattern}};
    options.filterIndex = 1;
    options.defaultSuffix = "mac";
    return options;
}

MacroResult CMacroControlUI::ImportFromDialog(COvantisUSBDevice* device) {
    if (dialogs_ == nullptr || !store_) return MacroResult::kInvalid;
    // A full store is refused before the dialog opens.
    if (store_->Count() >= MacroStore::kMaxMacros) return MacroResult::kRefused;
    const std::optional<fs::path> path = dialogs_->OpenFile(DialogOptions());
    // A cancelled dialog gives kRefused with no message.
    if (!path || path->empty()) return MacroResult::kRefused;
    const MacroResult result = store_->Import(*path);
    // A kRefused from the store is also silent; any other failure is reported.
    if (result == MacroResult::kRefused) return result;
    if (result != MacroResult::kDone) {
        Inform(macro::text::kImportFailed);
        return result;
    }
    ShowMacroNames(store_->Count() - 1);
    NamesChanged(device);
    return result;
}

MacroResult CMacroControlUI::ExportToDialog() {
    const int index = SelectedMacro();
    if (dialogs_ == nullptr || !store_ || index < 0) return MacroResult::kInvalid;
    ui::FileDialogOptions options = DialogOptions();
    const std::vector<std::string> names = store_->Names();
    // The macro's name is suggested only when it with ".mac" passes IsPlainFileName; otherwise the
    // dialog opens with no name.
    if (index < static_cast<int>(names.size()) && IsPlainFileName(names[index] + ".mac")) {
        options.initialName = names[index] + ".mac";
    }
    const std::optional<fs::path> path = dialogs_->SaveFile(options);
    if (!path || path->empty()) return MacroResult::kRefused;
    const MacroResult result = store_->Export(index, *path);
    if (result != MacroResult::kDone) Inform(macro::text::kExportFailed);
    return result;
}

void CMacroControlUI::NamesChanged(COvantisUSBDevice* device) {
    if (namesHandler_) namesHandler_(GetMacroNames());
    if (device != nullptr) device->LoadDefaults();  // the device's macro names
}

void CMacroControlUI::ShowMacroNames(int select) {
    ui::CListUI* list = NameList();
    if (list == nullptr) return;
    // Rebuilt from scratch; each item's user data is the store's identifier at the same index.
    list->RemoveAll();
    const std::vector<std::string> names = GetMacroNames();
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        auto item = std::make_unique<ui::CListLabelElementUI>();
        item->SetFixedHeight(kNameItemHeight);
        item->SetText(names[i]);
        item->SetUserData(store_->IdentifierAt(i));
        list->Add(std::move(item));
    }
    // A select past the end picks the last name; with no names the list is asked to select -1, so
    // ShowSelectedMacro disables the tools and empties the rows.
    list->SelectItem(select < list->GetCount() ? select : list->GetCount() - 1, false);
    // The rows are read again from the store, so unsaved row edits are lost.
    ShowSelectedMacro();
}

void CMacroControlUI::SelectMacro(int index) {
    ui::CListUI* list = NameList();
    if (list == nullptr) return;
    list->SelectItem(index, false);
    ShowSelectedMacro();
}

int CMacroControlUI::SelectedMacro() {
    ui::CListUI* list = NameList();
    return list != nullptr ? list->GetCurSel() : -1;
}

void CMacroControlUI::ShowSelectedMacro() {
    const int index = SelectedMacro();
    // No selection disables the tools and shows no rows.
    EnableMacroTools(index >= 0);
    ShowRows(index >= 0 && store_ ? store_->Read(index) : std::vector<MacroEvent>{});
}

// A reload is just reading the store again for the current selection.
void CMacroControlUI::ReloadSelectedMacro() { ShowSelectedMacro(); }

void CMacroControlUI::EnableMacroTools(bool on) {
    for (std::string_view control :
         {name::kActionLayout, name::kMoveLayout, name::kExport, name::kDelete, name::kRename}) {
        macro::SetEnabledTree(Control(control), on);
    }
}

MacroResult CMacroControlUI::SaveSelectedMacro() {
    const int index = SelectedMacro();
    if (!store_ || index < 0) return MacroResult::kInvalid;
    // The rows are the source of what is saved; a failure is only traced.
    const MacroResult result = store_->Save(index, CollectEvents());
    if (result != MacroResult::kDone) Trace("macro not saved: " + std::to_string(index));
    return result;
}

// --- Rows ------------------------------------------------------------------------

void CMacroControlUI::ShowRows(const std::vector<MacroEvent>& events) {
    ui::CListUI* list = ActionList();
    if (list == nullptr) return;
    list->RemoveAll();
    for (const MacroEvent& event : events) list->Add(macro::MakeActionRow(event, GetManager()));
}

// Has side effects: each row's delay edit and user data are rewritten to the parsed event.
std::vector<MacroEvent> CMacroControlUI::CollectEvents() {
    std::vector<MacroEvent> events;
    ui::CListUI* list = ActionList();
    if (list == nullptr) return events;
    for (int i = 0; i < list->GetCount(); ++i) {
        ui::CControlUI* row = list->GetItemAt(i);
        std::optional<MacroEvent> event = macro::RowEvent(*row);
        if (!event) break;  // a row without an event ends the macro
        if (ui::CEditUI* edit = macro::RowDelayEdit(*row)) {
            // When the parsed number differs from the edit's text, the row is set to that number,
            // so the edit and the store agree.
            event->delay = macro::ParseDelayText(edit->GetText());
            // What is stored is what the edit shows.
            if (edit->GetText() != std::to_string(event->delay))
                macro::SetRowDelay(*row, event->delay);
        }
        // Refreshing the user data makes later RowEvent calls see the edited delay.
        row->SetUserData(macro::EventToText(*event));
        events.push_back(*event);
    }
    return events;
}

// Same side effects as CollectEvents.
std::vector<MacroEvent> CMacroControlUI::RowEvents() { return CollectEvents(); }

int CMacroControlUI::SelectedRow() {
    ui::CListUI* list = ActionList();
    return list != nullptr ? list->GetCurSel() : -1;
}

void CMacroControlUI::MoveSelectedRow(int target) {
    ui::CListUI* list = ActionList();
    const int from = SelectedRow();
    if (list == nullptr || from < 0) return;
    // The count is at least 1 here because a row is selected. For example, with 5 rows, Down on
    // row 4 asks for 5, which is clamped to 4, so nothing moves.
    target = std::clamp(target, 0, list->GetCount() - 1);
    if (target != from) {
        // Collected first so that the moved row keeps its edited delay; when a row without an
        // event cut the collection short, indices beyond it cannot be moved and nothing is saved.
        std::vector<MacroEvent> events = CollectEvents();
        if (from >= static_cast<int>(events.size()) || target >= static_cast<int>(events.size())) {
            return;
        }
        const MacroEvent moved = events[from];
        // Rebuilt at its new place from what it holds.
        list->Remove(list->GetItemAt(from));
        list->AddAt(macro::MakeActionRow(moved, GetManager()), target);
        // The selection follows the moved row.
        list->SelectItem(target, false);
        ScrollToSelection();
    }
    // Saved even when nothing moved.
    SaveSelectedMacro();
}

void CMacroControlUI::DeleteSelectedRow() {
    ui::CListUI* list = ActionList();
    const int row = SelectedRow();
    if (list == nullptr || row < 0) return;
    list->Remove(list->GetItemAt(row));
    // The next row takes its place, so that deleting again goes on.
    if (list->GetCount() > 0) list->SelectItem(std::min(row, list->GetCount() - 1), false);
    SaveSelectedMacro();
}

void CMacroControlUI::DeleteAllRows() {
    // The save that follows writes an empty macro.
    if (ui::CListUI* list = ActionList()) list->RemoveAll();
    SaveSelectedMacro();
}

void CMacroControlUI::InsertEvents(const std::vector<MacroEvent>& events) {
    ui::CListUI* list = ActionList();
    // Nothing is inserted without a selected macro.
    if (list == nullptr || SelectedMacro() < 0) return;
    int at = SelectedRow() + 1;  // the top without a selection
    for (MacroEvent event : events) {
        // At kMaxEvents rows the remaining events are dropped without a message.
        if (list->GetCount() >= MacroStore::kMaxEvents) break;
        // Each event's own delay is replaced by the fixed delay.
        event.delay = fixedDelay_;
        list->AddAt(macro::MakeActionRow(event, GetManager()), at);
        // Each new row is selected, so the last one ends up selected; at moves on so that the
        // events keep their order.
        list->SelectItem(at, false);
        ++at;
    }
    ScrollToSelection();
    SaveSelectedMacro();
}

void CMacroControlUI::InsertMove(macro::MoveDirection direction) {
    // Left is the default; each if below replaces it for its direction.
    std::string_view editName = name::kMoveLeftEdit;
    if (direction == macro::MoveDirection::kRight) editName = name::kMoveRightEdit;
    if (direction == macro::MoveDirection::kUp) editName = name::kMoveUpEdit;
    if (direction == macro::MoveDirection::kDown) editName = name::kMoveDownEdit;
    auto* edit = dynamic_cast<ui::CEditUI*>(Control(editName));
    if (edit == nullptr) return;
    const std::optional<long long> distance = macro::ParseDecimal(edit->GetText());
    if (!distance) return;  // nothing typed: nothing to insert
    const MacroEvent event = macro::MoveEvent(
        direction, static_cast<int>(std::clamp<long long>(*distance, 0, macro::kMaxMoveDistance)));
    // The edit is set to the event's button value when its text differs, so it shows what was
    // inserted.
    if (edit->GetText() != std::to_string(event.button))
        edit->SetText(std::to_string(event.button));
    InsertEvents({event});
}

void CMacroControlUI::ScrollToSelection() {
    // When the timer cannot be set, the row is scrolled into view at once.
    if (!SetTimer(kScrollTimerId, kScrollDelayMs)) {
        if (ui::CListUI* list = ActionList(); list != nullptr && list->GetCurSel() >= 0) {
            list->EnsureVisible(list->GetCurSel());
        }
    }
}

// --- Controls --------------------------------------------------------------------

ui::CControlUI* CMacroControlUI::Control(std::string_view controlName) {
    // Searches only the controls below this panel.
    return FindSubControl(controlName);
}

ui::CListUI* CMacroControlUI::NameList() {
    // Kept after the first successful lookup; a null result is looked up again on the next call.
    if (nameList_ == nullptr) nameList_ = dynamic_cast<ui::CListUI*>(Control(name::kNameList));
    return nameList_;
}

ui::CListUI* CMacroControlUI::ActionList() {
    if (actionList_ == nullptr) {
        actionList_ = dynamic_cast<ui::CListUI*>(Control(name::kActionList));
    }
    return actionList_;
}

void CMacroControlUI::Inform(std::string_view textId) {
    // Without prompts, the message only goes to the trace.
    if (prompts_ != nullptr) {
        prompts_->Inform(textId, std::nullopt);
    } else {
        Trace("macro panel: " + std::string(textId));
    }
}

uint32_t CMacroControlUI::Tick() const {
    // A plugged-in clock comes first. The steady-clock fallback is cut to 32 bits, so it wraps
    // every 2^32 ms, about 49.7 days.
    if (tick_) return tick_();
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace halvorn
