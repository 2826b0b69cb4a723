/*
 * Runs the settings window: on window init it fills the language combo from a JSON config, shows
 * the start-at-login switch when one was given, and starts the update check. A worker thread asks
 * the check about each row, queues the answer under answersLock_ and posts kRowCheckedMessage. The
 * window thread drains that queue, updates rows_, reached_ and the list rows, and on
 * kCheckEndedMessage ticks the updatable rows and sets the overall status. Download reports arrive
 * through OnUpdateReport for the row set by SetRowBeingUpdated, and each close path goes through
 * Finish, which joins the worker first.
 */
#include "windows/set_wnd.h"

#include <json/value.h>

#include <filesystem>
#include <system_error>

#include "controls/circle_progress.h"
#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/layouts.h"
#include "platform/ui/controls/list.h"
#include "platform/ui/controls/list_item.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/event.h"
#include "platform/ui/notify.h"
#include "windows/update_info_list_item.h"

namespace halvorn {

namespace {

constexpr std::string_view kList = "device_update_list_info";
constexpr std::string_view kLanguages = "Language_combox_info";
constexpr std::string_view kRing = "update_status_ring";
constexpr std::string_view kStatusText = "Update_Status_text";
constexpr std::string_view kStatusImage = "update_status_image";
constexpr std::string_view kUpdateButton = "update_fw_and_ap";
constexpr std::string_view kUpdateTabs = "get_update_tab_layout";
constexpr std::string_view kTick = "check_name_select";
constexpr std::string_view kStartAtLoginRow = "start_at_login_row";
constexpr std::string_view kStartAtLoginCheck = "start_at_login_check";

// One look per CheckStatus, indexed by the enum's value, so the order of kStatusLooks must follow
// the enum: whether the busy ring and the status image show, and the language key of the status
// text.
struct StatusLook {
    bool ring;
    bool image;
    std::string_view text;
};

constexpr StatusLook kStatusLooks[] = {
    {true, false, "GetUpdateInfoText"}, {false, true, "HaveUpdateInfoText"},
    {false, true, "NoUpdateInfoText"},  {false, true, "ISUpdateINGText"},
    {false, true, "UpdateIsLastText"},  {false, false, "update_no_server_text"},
};

}  // namespace

CSetWnd::CSetWnd(SetWndEnv env)
    : WindowImplBase(env.context, env.loop, env.system), env_(std::move(env)) {
    using ui::TNotifyUI;
    namespace nt = ui::notify_type;
    // The close and later buttons both end only this window, with result 0.
    Pump().On(nt::kClick, "closebtn", [this](TNotifyUI&) { Finish(0); });
    Pump().On(nt::kClick, "laterbtn", [this](TNotifyUI&) { Finish(0); });
    Pump().On(nt::kClick, "minbtn", [this](TNotifyUI&) {
        if (Frame() != nullptr) Frame()->Minimize();
    });
    // Hides the tip layout and sets the client area back to kSize, 630 by 500.
    Pump().On(nt::kClick, "set_in_update_wnd_btn", [this](TNotifyUI&) {
        if (ui::CControlUI* tip = PaintManager().FindControl("update_tishi_layout")) {
            tip->SetVisible(false);
        }
        ResizeClient(kSize);
    });
    // Switches the update tab layout to its second page; update_OK_btn below returns it to the
    // first.
    Pump().On(nt::kClick, kUpdateButton, [this](TNotifyUI&) {
        if (auto* tabs = dynamic_cast<ui::CTabLayoutUI*>(PaintManager().FindControl(kUpdateTabs))) {
            tabs->SelectItem(1);
        }
    });
    // Marks the ticked rows as waiting, then disables the update button while they wait.
    Pump().On(nt::kClick, "update_OK_btn", [this](TNotifyUI&) {
        StartUpdates();
        if (ui::CControlUI* button = PaintManager().FindControl(kUpdateButton)) {
            button->SetEnabled(false);
        }
        if (auto* tabs = dynamic_cast<ui::CTabLayoutUI*>(PaintManager().FindControl(kUpdateTabs))) {
            tabs->SelectItem(0);
        }
    });
    // Ticking or unticking any row decides again whether the update button is offered.
    Pump().On(nt::kSelectChanged, kTick, [this](TNotifyUI&) { OfferUpdate(); });
    Pump().On(nt::kSelectChanged, kStartAtLoginCheck,
              [this](TNotifyUI& msg) { SetStartAtLogin(msg.wParam != 0); });
    // wParam is the chosen item's index, which matches the configuration's order because
    // unavailable languages stay in the combo hidden; the main window gets it as its wParam.
    Pump().On(nt::kItemSelect, kLanguages, [this](TNotifyUI& msg) {
        env_.languageIndex = static_cast<int>(msg.wParam);
        Loop().Send(env_.mainWindow, kSetLanguageMessage,
                    static_cast<uintptr_t>(env_.languageIndex), 0);
    });
}

CSetWnd::~CSetWnd() { StopWorker(); }

void CSetWnd::InitWindow() {
    // Escape closes the window like the close button; returning true only for Escape leaves every
    // other key to normal handling.
    PaintManager().SetKeyFilter([this](uint32_t key, uint32_t) {
        if (key != ui::key::kEscape) return false;
        Finish(0);
        return true;
    });
}

void CSetWnd::Notify(ui::TNotifyUI& msg) {
    // The list, combo and status controls are filled when the window-init notification arrives,
    // and the base class still sees every message afterwards.
    if (msg.type == ui::notify_type::kWindowInit) {
        FillLanguages();
        ShowStartAtLogin();
        StartCheck();
    }
    WindowImplBase::Notify(msg);
}

void CSetWnd::FillLanguages() {
    auto* combo = dynamic_cast<ui::CComboUI*>(PaintManager().FindControl(kLanguages));
    if (combo == nullptr) return;
    combo->RemoveAll();
    const Json::Value config = ReadJsonValue(env_.languageConfig);
    const Json::Value& list = config["Language"];
    // Anything other than an array under "Language" leaves the combo empty, with a trace naming
    // the file.
    if (!list.isArray()) {
        Trace("settings: no language list in " + env_.languageConfig.string());
        return;
    }
    for (const Json::Value& entry : list) {
        auto item = std::make_unique<ui::CListLabelElementUI>();
        item->SetResourceText(true);
        item->SetText(entry["Language_text"].asString());
        // A language the skin has no texts for cannot be chosen; it keeps
        // its place so that the list's indices stay the configuration's.
        const std::string file = Context().Resources().Resolve(entry["Language_file"].asString());
        std::error_code error;
        item->SetVisible(std::filesystem::is_regular_file(Context().SkinPath(file), error));
        combo->Add(std::move(item));
    }
    // The saved index is selected after all items exist; since hidden items keep their slot, index
    // 2 still means the config's third entry.
    combo->SelectItem(env_.languageIndex, false);
}

void CSetWnd::ShowStartAtLogin() {
    // Without a switch the row keeps the skin's visibility; with one, the row is shown and the box
    // mirrors the switch's current state.
    if (env_.startAtLogin == nullptr) return;
    if (auto* row = PaintManager().FindControl(kStartAtLoginRow)) row->SetVisible(true);
    if (auto* check =
            dynamic_cast<ui::CCheckBoxUI*>(PaintManager().FindControl(kStartAtLoginCheck))) {
        check->SetCheck(env_.startAtLogin->IsOn(), false);
    }
}

void CSetWnd::SetStartAtLogin(bool on) {
    // Set returning true means the change took effect, so the box already matches it.
    if (env_.startAtLogin == nullptr || env_.startAtLogin->Set(on)) return;
    // Not written or not removed: the switch shows what the desktop will do.
    if (auto* check =
            dynamic_cast<ui::CCheckBoxUI*>(PaintManager().FindControl(kStartAtLoginCheck))) {
        check->SetCheck(env_.startAtLogin->IsOn(), false);
    }
}

void CSetWnd::StartCheck() {
    // With no check object or no server configured, the window shows kNoServer, starts no worker
    // and leaves the list empty.
    if (!env_.check || !env_.check->Configured()) {
        SetCheckStatus(CheckStatus::kNoServer);
        return;
    }
    // The date is read once here and later appended to the up-to-date text.
    lastCheckDate_ = env_.check->LastCheckDate();
    rows_ = env_.check->Rows();
    // reached_ starts all false, one entry per row, so a row whose answer never arrives counts as
    // not reached.
    reached_.assign(rows_.size(), false);
    // Rows are shown in order before any question, so list position i matches rows_ index i.
    for (std::size_t i = 0; i < rows_.size(); ++i) ShowRow(i, rows_[i]);
    SetCheckStatus(CheckStatus::kChecking);
    // Only plain values and the loop reference go to the thread; the check object stays owned by
    // env_, and the destructor joins the worker.
    IUpdateCheck* check = env_.check.get();
    loop::MessageLoop& loop = Loop();
    const loop::TargetId self = Id();
    const std::size_t count = rows_.size();
    // The worker asks and hands the answers over; the controls are the
    // window's alone.
    worker_ = std::jthread([this, check, &loop, self, count](std::stop_token stop) {
        // The stop token is checked between rows and also passed into Check, so a stop ends the
        // loop after at most the current question.
        for (std::size_t i = 0; i < count && !stop.stop_requested(); ++i) {
            UpdateRowInfo answer = check->Check(i, stop);
            {
                // The answer is queued before the post, so when the message is handled its answer
                // is already waiting.
                std::lock_guard lock(answersLock_);
                answers_.emplace_back(i, std::move(answer));
            }
            loop.Post(self, kRowCheckedMessage, i, 0);
        }
        // The end message is posted even when the loop was left by a stop request.
        loop.Post(self, kCheckEndedMessage, 0, 0);
    });
}

void CSetWnd::StopWorker() {
    // joinable is false before StartCheck and after a join, which makes repeated calls harmless.
    if (!worker_.joinable()) return;
    // request_stop lets Check give up early; join then waits until the thread function returns.
    worker_.request_stop();
    worker_.join();
}

int CSetWnd::RowCount() const {
    // The list is looked up on every call; without it there are no rows.
    const auto* list = dynamic_cast<const ui::CListUI*>(PaintManager().FindControl(kList));
    return list != nullptr ? list->GetCount() : 0;
}

CUpdateInfoListItemUI* CSetWnd::Row(int index) const {
    const auto* list = dynamic_cast<const ui::CListUI*>(PaintManager().FindControl(kList));
    if (list == nullptr) return nullptr;
    // index is the list position; an item of another class gives null.
    return dynamic_cast<CUpdateInfoListItemUI*>(list->GetItemAt(index));
}

void CSetWnd::ShowRow(std::size_t index, const UpdateRowInfo& info) {
    auto* list = dynamic_cast<ui::CListUI*>(PaintManager().FindControl(kList));
    if (list == nullptr) return;
    // When no row exists at index yet, the new one is appended at the end, so rows must be shown
    // in order as StartCheck does.
    CUpdateInfoListItemUI* row = Row(static_cast<int>(index));
    if (row == nullptr) {
        auto made = std::make_unique<CUpdateInfoListItemUI>();
        row = made.get();
        list->Add(std::move(made));
        // Build runs after the row is in the list, with this window as the builder callback; a
        // missing layout is only traced.
        if (!row->Build(PaintManager(), this)) Trace("settings: the update row layout is missing");
        // New rows start without a tick box; boxes are handed out only when the check ends.
        row->ShowTick(false);
    }
    row->SetItemName(info.name);
    row->SetVersions(info.currentText, info.serverText);
    if (TraceEnabled()) {
        Trace("settings: row " + info.name + " " + info.currentText + " " + info.serverText);
    }
    // The package path travels as the row's user data.
    row->SetUserData(info.path);
}

void CSetWnd::OnRowChecked(std::size_t index) {
    // Swapping out the whole queue keeps the lock short and handles every waiting answer, so one
    // message may cover several rows and index is not needed.
    std::vector<std::pair<std::size_t, UpdateRowInfo>> answers;
    {
        std::lock_guard lock(answersLock_);
        answers.swap(answers_);
    }
    (void)index;
    for (auto& [row, answer] : answers) {
        // Answers for rows beyond rows_ are dropped, which also keeps reached_ in range.
        if (row >= rows_.size()) continue;
        reached_[row] = answer.reached;
        // Example: a row showing V0105 that gets no answer keeps its current version, shows no
        // offered version, takes status 0 and counts as not reached.
        if (!answer.reached) {
            // Nothing known: no newer version, and no claim of being up to date.
            answer.serverText.clear();
            answer.status = CUpdateInfoListItemUI::kUpToDateUnknown;
        }
        // An answer without a name keeps the name shown before the check.
        if (answer.name.empty()) answer.name = rows_[row].name;
        rows_[row] = answer;
        ShowRow(row, answer);
        if (CUpdateInfoListItemUI* item = Row(static_cast<int>(row))) {
            item->SetStatus(answer.status);
            // SetStatus shows the tick box for newer or failed statuses; it is hidden again here
            // because ticks are given only in OnCheckEnded.
            item->ShowTick(false);
            // reasonKey replaces the status text only for unanswered rows.
            if (!answer.reached && !answer.reasonKey.empty()) item->SetStatusText(answer.reasonKey);
        }
    }
}

void CSetWnd::OnCheckEnded() {
    // Drains any answers not handled yet before the rows are judged.
    OnRowChecked(0);  // anything still waiting
    bool available = false;
    for (int i = 0; i < RowCount(); ++i) {
        CUpdateInfoListItemUI* row = Row(i);
        const int status = row->Status();
        // Example: statuses 7, 1 and 0 give one ticked row (status 1), so available is true and
        // the status becomes kUpdatesAvailable; a negative status means the row never got one.
        if (status == CUpdateInfoListItemUI::kUpdated ||
            status == CUpdateInfoListItemUI::kUpToDateUnknown || status < 0) {
            row->ShowTick(false);
        } else {
            row->ShowTick(true);
            row->SetTicked(true);
            available = true;
        }
    }
    OfferUpdate();
    // Up to date only when every row had a usable answer: a row the server
    // did not answer for is no information, never "up to date".
    bool allReached = true;
    // An empty list leaves allReached true.
    for (const bool reached : reached_) allReached = allReached && reached;
    if (available) {
        SetCheckStatus(CheckStatus::kUpdatesAvailable);
    } else if (allReached) {
        SetCheckStatus(CheckStatus::kUpToDate);
    } else {
        SetCheckStatus(CheckStatus::kNoInformation);
    }
}

void CSetWnd::OfferUpdate() {
    bool ticked = false;
    // Example: three rows with only the second ticked make ticked true, so the update button is
    // enabled and shown; none ticked hides it and the tab layout.
    for (int i = 0; i < RowCount(); ++i) ticked = ticked || Row(i)->IsTicked();
    if (ui::CControlUI* button = PaintManager().FindControl(kUpdateButton)) {
        button->SetEnabled(ticked);
        button->SetVisible(ticked);
    }
    // Without anything to update the status line takes the whole width.
    if (ui::CControlUI* tabs = PaintManager().FindControl(kUpdateTabs)) tabs->SetVisible(ticked);
}

void CSetWnd::SetCheckStatus(CheckStatus status) {
    status_ = status;
    // status_ is stored first so a language change can redraw the current status.
    const StatusLook& look = kStatusLooks[static_cast<int>(status)];
    if (ui::CControlUI* ring = PaintManager().FindControl(kRing)) ring->SetVisible(look.ring);
    if (ui::CControlUI* image = PaintManager().FindControl(kStatusImage)) {
        image->SetVisible(look.image);
    }
    // The ring timer runs only while the ring is shown, which is only for kChecking.
    if (look.ring) {
        SetTimer(kRingTimer, kRingTimerMs);
    } else {
        KillTimer(kRingTimer);
    }
    if (TraceEnabled()) Trace("settings: status " + std::to_string(static_cast<int>(status)));
    ui::CControlUI* text = PaintManager().FindControl(kStatusText);
    if (text == nullptr) return;
    // The up-to-date text joins the current language's text and the date as plain text, not a
    // resource key, so a language change must rebuild it.
    if (status == CheckStatus::kUpToDate) {
        text->SetResourceText(false);
        text->SetText(Context().Language().Text(look.text) + lastCheckDate_);
        // Reaching up to date also tells the main window with kUpdateSeenMessage.
        Loop().Send(env_.mainWindow, kUpdateSeenMessage, 0, 0);
    } else {
        text->SetResourceText(true);
        text->SetText(look.text);
    }
}

void CSetWnd::StartUpdates() {
    for (int i = 0; i < RowCount(); ++i) {
        CUpdateInfoListItemUI* row = Row(i);
        // Only ticked rows with a newer version move to waiting; ticked rows in other states keep
        // theirs, and unticked rows lose their box so they cannot be chosen now.
        if (row->IsTicked()) {
            if (row->Status() == CUpdateInfoListItemUI::kNewer ||
                row->Status() == CUpdateInfoListItemUI::kNewerAgain) {
                row->SetStatus(CUpdateInfoListItemUI::kWaitingForDownload);
            }
        } else {
            row->ShowTick(false);
        }
    }
}

void CSetWnd::OnUpdateReport(uintptr_t code, intptr_t value) {
    // Reports before SetRowBeingUpdated, or for an index not in the list, do nothing.
    CUpdateInfoListItemUI* row = rowBeingUpdated_ >= 0 ? Row(rowBeingUpdated_) : nullptr;
    if (row == nullptr) return;
    switch (code) {
        case 1: {
            // The offered version becomes the current one and the offered column empties.
            row->SetVersions(row->OfferedVersion(), "");
            row->SetStatus(CUpdateInfoListItemUI::kUpdated);
            row->SetTicked(false);
            bool othersLeft = false;
            for (int i = 0; i < RowCount(); ++i) {
                CUpdateInfoListItemUI* other = Row(i);
                if (other->IsTicked() && other->Status() != CUpdateInfoListItemUI::kUpdated) {
                    othersLeft = true;
                }
            }
            // While another ticked row still waits for its update nothing more happens; a later
            // report continues.
            if (othersLeft) return;
            bool pending = false;
            // With no ticked row left, each row not yet updated gets its box back, unticked, and
            // the status says updates remain; if all are updated it becomes up to date.
            for (int i = 0; i < RowCount(); ++i) {
                CUpdateInfoListItemUI* other = Row(i);
                if (other->Status() != CUpdateInfoListItemUI::kUpdated) {
                    other->ShowTick(true);
                    pending = true;
                }
            }
            SetCheckStatus(pending ? CheckStatus::kUpdatesAvailable : CheckStatus::kUpToDate);
            break;
        }
        case 2:
        case 3:
            // Codes 2 and 3 mark the row failed, whose look shows the tick box again.
            row->SetStatus(CUpdateInfoListItemUI::kFailed);
            break;
        case 4:
            // value is the percent: 37 shows "37%".
            row->SetProgress(static_cast<int>(value));
            break;
        default:
            break;
    }
}

bool CSetWnd::AnyRowBusy() const {
    for (int i = 0; i < RowCount(); ++i) {
        // A downloading or updating row counts as busy.
        if (Row(i)->IsBusy()) return true;
    }
    return false;
}

// Unlike the desktop's close, this ignores busy rows.
void CSetWnd::CloseForExit() { Finish(0); }

void CSetWnd::Finish(int result) {
    // The worker is joined first, so it no longer runs once Close is called.
    StopWorker();
    KillTimer(kRingTimer);
    // Skips Close for a window already destroyed, so Finish may run more than once.
    if (!IsDestroyed()) Close(result);
}

intptr_t CSetWnd::HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                      bool& handled) {
    (void)lParam;
    // handled starts true; only the default branch hands a message back to the base class.
    handled = true;
    switch (message) {
        case kRowCheckedMessage:
            // wParam is the row index, though OnRowChecked drains every queued answer.
            OnRowChecked(wParam);
            return 0;
        case kCheckEndedMessage:
            OnCheckEnded();
            return 0;
        case kSetLanguageMessage:
            // The texts follow by themselves; the date is joined by hand.
            if (status_ == CheckStatus::kUpToDate) SetCheckStatus(status_);
            // The repaint shows the new language's texts.
            PaintManager().Invalidate();
            return 0;
        case ui::window_message::kClose:
            // Only this window ends; a row being fetched or installed keeps
            // it open until it is done.
            if (!AnyRowBusy()) Finish(0);
            return 0;
        default:
            handled = false;
            return 0;
    }
}

void CSetWnd::OnTimer(int id) {
    if (id != kRingTimer) return;
    if (auto* ring = dynamic_cast<CCircleProgressUI*>(PaintManager().FindControl(kRing))) {
        // ringValue_ steps by 4 from 0 to 100 and wraps: 100 + 4 = 104 becomes 0, so a full turn
        // takes 26 ticks of 40 ms, about one second.
        ringValue_ = (ringValue_ + 4) % 104;
        ring->SetValue(ringValue_);
    }
}

}  // namespace halvorn
