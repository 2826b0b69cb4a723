// The macro editor's recording: capture start and stop, and the hook
// messages turned into action rows.

#include <algorithm>
#include <string>

#include "panels/macro/control_tree.h"
#include "panels/macro/macro_action_row.h"
#include "panels/macro/macro_control_names.h"
#include "panels/macro/macro_control_ui.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list.h"

namespace halvorn {
namespace name = macro::name;
namespace {

bool IsRecordingKind(int kind) {
    return kind == input::capture_kind::kMacroEnd || kind == input::capture_kind::kMacroBefore ||
           kind == input::capture_kind::kMacroAfter || kind == input::capture_kind::kMacroReplace;
}

}  // namespace

bool CMacroControlUI::StartCapture(int kind, macro::TimeMode mode) {
    if (!IsRecordingKind(kind) || SelectedMacro() < 0 || !captureStart_) return false;
    if (kind == input::capture_kind::kMacroReplace && SelectedRow() < 0) return false;
    if (mode == macro::TimeMode::kFixed) {
        if (auto* edit = dynamic_cast<ui::CEditUI*>(Control(name::kFixedTimeEdit))) {
            fixedDelay_ = macro::ParseDelayText(edit->GetText());
            // The edit shows the delay the recording uses.
            if (edit->GetText() != std::to_string(fixedDelay_)) {
                edit->SetText(std::to_string(fixedDelay_));
            }
        }
    }
    if (!captureStart_(kind)) return false;
    capturing_ = true;
    captureKind_ = kind;
    delays_.Start(mode, fixedDelay_, Tick());
    // Every recording starts afresh: the pause before its first action is
    // not given to an action that was there before.
    previousEvent_ = false;
    repeats_.Reset();
    lastMouse_.reset();
    SetIdleState(false);
    return true;
}

void CMacroControlUI::StopCapture() {
    if (!capturing_) return;
    if (captureStop_) captureStop_();
    capturing_ = false;
    captureKind_ = 0;
    SetIdleState(true);
    SaveSelectedMacro();
}

void CMacroControlUI::SetIdleState(bool idle) {
    macro::SetMouseTree(Control(name::kNameTab), idle);
    macro::SetMouseTree(ActionList(), idle);
    // Greyed as well, so that they look as they act; the lists stay enabled:
    // the action list's new rows are selected as they come.
    for (std::string_view tools :
         {name::kActionTools, name::kDelayTools, name::kNameTab, name::kSave, name::kCancel}) {
        macro::SetEnabledTree(Control(tools), idle);
    }
    // The macro being recorded stays marked.
    macro::SetEnabledTree(NameList(), true);
    if (ui::CControlUI* start = Control(name::kStart)) start->SetVisible(idle);
    if (ui::CControlUI* stop = Control(name::kStop)) stop->SetVisible(!idle);
    // Disabled parts were enabled as a macro was selected: again as it says.
    if (idle) EnableMacroTools(SelectedMacro() >= 0);
}

void CMacroControlUI::OnKeyboardHook(uint32_t captureKind, uint32_t message,
                                     const input::KeyboardHookRecord& record) {
    if (!capturing_ || static_cast<int>(captureKind) != captureKind_) return;
    const bool down = message == input::kKeyDown || message == input::kSysKeyDown;
    const bool extended = (record.flags & input::kExtendedKeyFlag) != 0;
    if (!repeats_.Accept(record.scanCode, extended, down)) return;  // a held key repeating
    const std::optional<MacroEvent> event = macro::KeyEvent(record.scanCode, extended, down);
    if (!event) return;
    if (captureKind_ == input::capture_kind::kMacroReplace) {
        ReplaceSelected(*event);
    } else {
        Record(*event, record.time);
    }
}

void CMacroControlUI::OnMouseHook(uint32_t captureKind, uint32_t message,
                                  const input::MouseHookRecord& record) {
    if (!capturing_ || static_cast<int>(captureKind) != captureKind_) return;
    const std::optional<MacroEvent> event = macro::MouseEvent(message, record.mouseData >> 16);
    if (!event) return;
    // The click that stops the recording is not part of it.
    const bool left = message == input::kLeftButtonDown || message == input::kLeftButtonUp;
    if (left && InStopButton({record.x, record.y})) return;
    if (lastMouse_ == event) return;
    lastMouse_ = event;
    if (captureKind_ == input::capture_kind::kMacroReplace) {
        ReplaceSelected(*event);
    } else {
        Record(*event, record.time);
    }
}

bool CMacroControlUI::InStopButton(ui::Point screen) {
    ui::CControlUI* stop = Control(name::kStop);
    if (stop == nullptr) return false;
    const ui::Point origin = screenOrigin_ ? screenOrigin_() : ui::Point{};
    return stop->GetPos().Contains({screen.x - origin.x, screen.y - origin.y});
}

void CMacroControlUI::Record(const MacroEvent& recorded, uint32_t time) {
    ui::CListUI* list = ActionList();
    if (list == nullptr || list->GetCount() >= MacroStore::kMaxEvents) return;
    const int selected = list->GetCurSel();
    int at = list->GetCount();
    if (captureKind_ == input::capture_kind::kMacroBefore) {
        if (selected < 0) return;
        at = selected;
    } else if (captureKind_ == input::capture_kind::kMacroAfter) {
        if (selected < 0) return;
        at = selected + 1;
    }
    const int pause = delays_.Next(time);
    MacroEvent event = recorded;
    const bool first = list->GetCount() == 0;
    event.delay = !first && delays_.Mode() == macro::TimeMode::kFixed ? delays_.FixedDelay() : 0;
    ui::CControlUI* row = list->AddAt(macro::MakeActionRow(event, GetManager()), at);
    macro::SetMouseTree(row, false);  // as the rest of the list while recording
    // Each action's delay is the pause after it: this event ends the pause
    // of the action recorded before it.
    if (previousEvent_ && at > 0) macro::SetRowDelay(*list->GetItemAt(at - 1), pause);
    previousEvent_ = true;
    if (captureKind_ != input::capture_kind::kMacroBefore) list->SelectItem(at, false);
    ScrollToSelection();
}

void CMacroControlUI::ReplaceSelected(const MacroEvent& captured) {
    ui::CListUI* list = ActionList();
    const int selected = SelectedRow();
    if (list == nullptr || selected < 0) return;
    ui::CControlUI* row = list->GetItemAt(selected);
    std::optional<MacroEvent> event = macro::RowEvent(*row);
    if (!event) return;
    // Only the key changes: when and how it acts stays.
    if (ui::CEditUI* edit = macro::RowDelayEdit(*row)) {
        event->delay = macro::ParseDelayText(edit->GetText());
    }
    event->type = captured.type;
    event->button = captured.button;
    macro::SetRowEvent(*row, *event, GetManager());
    macro::SetMouseTree(row, false);
}

}  // namespace halvorn
