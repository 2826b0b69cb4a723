// The settings window on the headless window system: the language list, the
// update list filled from a scripted check on the window's worker, the
// status line, ticking rows, and closing while a check or an update runs.

#include "windows/set_wnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "controls/chart_controls.h"
#include "platform/loop/fake_loop.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/headless_window_system.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"
#include "windows/update_info_list_item.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;
using Status = CSetWnd::CheckStatus;

// Rows and their answers as a test writes them; a row can also hang until
// the window asks it to stop.
class ScriptedCheck : public IUpdateCheck {
public:
    // Each row holds a shown half that Rows() lists and an answer half that Check returns for the
    // same index. Setting hangs makes Check block until the window's stop token asks it to stop,
    // and only then return the answer.
    struct Row {
        UpdateRowInfo shown;
        UpdateRowInfo answer;
        bool hangs = false;
    };

    // A false configured makes Configured() report no update server. The no-server test relies on
    // this to see that Check is never called.
    ScriptedCheck(std::vector<Row> rows, bool configured = true)
        : rows_(std::move(rows)), configured_(configured) {}

    bool Configured() const override { return configured_; }
    // Copies only the shown half of each row, in script order, so the answers are reached only
    // through Check.
    std::vector<UpdateRowInfo> Rows() const override {
        std::vector<UpdateRowInfo> shown;
        for (const Row& row : rows_) shown.push_back(row.shown);
        return shown;
    }
    // Counts every call in asked before any wait, so a test can tell that the worker has reached a
    // hanging row even while that row is still blocked.
    UpdateRowInfo Check(std::size_t index, std::stop_token stop) override {
        ++asked;
        if (rows_[index].hangs) {
            std::mutex lock;
            std::unique_lock hold(lock);
            // The predicate is always false, so this wait ends only when stop is requested. The
            // local mutex guards nothing shared and exists only because the wait needs a lock.
            std::condition_variable_any().wait(hold, stop, [] { return false; });
        }
        return rows_[index].answer;
    }
    // Fixed text that the up-to-date status line is expected to end with.
    std::string LastCheckDate() override { return "2024-5-7"; }

    // Atomic because the test thread reads it while Check may be running on the window's worker.
    std::atomic<int> asked{0};

private:
    std::vector<Row> rows_;
    bool configured_;
};

// Only name and current text are set; every other field keeps the UpdateRowInfo default.
UpdateRowInfo Shown(std::string name, std::string current) {
    UpdateRowInfo row;
    row.name = std::move(name);
    row.currentText = std::move(current);
    return row;
}

// Sets reached to true, unlike Unreached. In these tests status 7 with no offered text makes a
// kUpdated row, and status 1 with an offered version makes a kNewer, ticked row.
UpdateRowInfo Answer(std::string name, std::string current, std::string offered, int status) {
    UpdateRowInfo row = Shown(std::move(name), std::move(current));
    row.serverText = std::move(offered);
    row.status = status;
    row.reached = true;
    return row;
}

// Status 0 with reached left at its default. Rows like this end as kUpToDateUnknown and keep the
// whole check at kNoInformation.
UpdateRowInfo Unreached(std::string name, std::string current) {
    UpdateRowInfo row = Shown(std::move(name), std::move(current));
    row.status = 0;
    return row;
}

// Stands for the main window: what the settings window sends it.
class MainStandIn : public loop::MessageTarget {
public:
    // Records every message with its wParam in arrival order, drops lParam, and always returns 0.
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
        received.emplace_back(message, wParam);
        return 0;
    }
    std::vector<std::pair<uint32_t, uintptr_t>> received;
};

class SetWndTest : public ::testing::Test {
protected:
    SetWndTest() {
        RegisterChartControls(context.Factory());
        context.SetSkinFolder(testing::ShippedSkin());
        context.Resources().Load(testing::ShippedSkin() / "res.xml");
        context.Language().LoadFile(testing::ShippedSkin() / "lang" / "lan_en.xml");
        mainId = loop.AddTarget(&main);
    }
    ~SetWndTest() override {
        window.reset();
        loop.RemoveTarget(mainId);
    }

    // Language 1 is the entry the combo test finds selected. A null startAtLogin keeps the
    // start-at-login row hidden, and a null check is treated like an unconfigured one (kNoServer).
    void Open(std::unique_ptr<IUpdateCheck> check, int language = 1,
              StartAtLogin* startAtLogin = nullptr) {
        window = std::make_unique<CSetWnd>(SetWndEnv{
            .context = context,
            .loop = loop,
            .system = system,
            .mainWindow = mainId,
            .languageConfig = testing::ShippedDefaultData() / "Language.config",
            .languageIndex = language,
            .check = std::move(check),
            .startAtLogin = startAtLogin,
        });
        // CreateError is streamed into the assertion message so that a failed build says why.
        ASSERT_TRUE(window->Create(nullptr, "setwnd")) << window->CreateError();
        window->ShowWindow(true);
    }

    // Runs the loop until the check has ended (or a bound passes).
    void UntilChecked() {
        // Stops as soon as the status leaves kChecking. Otherwise it gives up after 500 rounds of
        // at most 10 ms, about five seconds.
        for (int i = 0; i < 500 && window->Status() == Status::kChecking; ++i) {
            loop.RunPendingWithin(10ms);
        }
        // One more unbounded pass delivers whatever the worker's last result queued, such as the
        // message to the main window.
        loop.RunPending();
    }

    // Looks the name up in the window's paint manager; a missing name fails the expectation with
    // that name in the message.
    ui::CControlUI& Control(std::string_view name) {
        ui::CControlUI* control = window->PaintManager().FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return *control;
    }

    // True if any message with this id arrived, whatever its wParam or position.
    bool Sent(uint32_t message) const {
        for (const auto& [m, w] : main.received) {
            if (m == message) return true;
        }
        return false;
    }

    ui::UiContext context;
    loop::FakeLoop loop;
    // Declared after loop because it is built from it; the members are destroyed in reverse order,
    // after the destructor body has already reset the window.
    ui::HeadlessWindowSystem system{loop};
    MainStandIn main;
    loop::TargetId mainId = 0;
    std::unique_ptr<CSetWnd> window;
};

// Both rows answer status 7 with nothing offered. The window therefore reports kUpToDate and tells
// the main window the update was seen. No row shows a tick, and both the ring and the update
// button are hidden.
TEST_F(SetWndTest, UpToDateShowsTheLastCheckDateAndClearsTheBadge) {
    Open(std::make_unique<ScriptedCheck>(std::vector<ScriptedCheck::Row>{
        {Shown("AB", "V0105"), Answer("AB", "V0105", "", 7)},
        {Shown("AP", "V0.1.0"), Answer("AP", "V0.1.0", "", 7)},
    }));
    UntilChecked();
    EXPECT_EQ(window->Status(), Status::kUpToDate);
    EXPECT_EQ(Control("Update_Status_text").GetText(),
              context.Language().Text("UpdateIsLastText") + "2024-5-7");
    EXPECT_TRUE(Sent(CSetWnd::kUpdateSeenMessage));
    ASSERT_EQ(window->RowCount(), 2);
    EXPECT_EQ(window->Row(0)->ItemName(), "AB");
    EXPECT_EQ(window->Row(0)->Status(), CUpdateInfoListItemUI::kUpdated);
    EXPECT_FALSE(window->Row(0)->IsTickShown());
    EXPECT_FALSE(Control("update_status_ring").IsVisible());
    EXPECT_FALSE(Control("update_fw_and_ap").IsVisible());
}

// Only row 0 offers a newer version. Unticking it leaves nothing to update, so the button is both
// disabled and hidden; ticking it again brings the button back.
TEST_F(SetWndTest, NewerFirmwareIsTickedAndTickingTogglesTheUpdateButton) {
    Open(std::make_unique<ScriptedCheck>(std::vector<ScriptedCheck::Row>{
        {Shown("AB", "V0105"), Answer("AB", "V0105", "V0106", 1)},
        {Shown("AP", "V0.1.0"), Answer("AP", "V0.1.0", "", 7)},
    }));
    UntilChecked();
    EXPECT_EQ(window->Status(), Status::kUpdatesAvailable);
    CUpdateInfoListItemUI& row = *window->Row(0);
    EXPECT_EQ(row.OfferedVersion(), "V0106");
    EXPECT_EQ(row.Status(), CUpdateInfoListItemUI::kNewer);
    EXPECT_TRUE(row.IsTicked());
    ui::CControlUI& update = Control("update_fw_and_ap");
    EXPECT_TRUE(update.IsEnabled() && update.IsVisible());
    // Lays the window out so the row's tick has its place before it is clicked.
    window->PaintManager().Layout();
    ui::CControlUI* tick = row.FindSubControl("check_name_select");
    ASSERT_NE(tick, nullptr);
    ASSERT_TRUE(ui::testing::Click(*tick));
    EXPECT_FALSE(row.IsTicked());
    EXPECT_FALSE(update.IsEnabled() || update.IsVisible());
    // With no ticked row, the layout holding the update choice is hidden as well.
    EXPECT_FALSE(Control("get_update_tab_layout").IsVisible());
    window->PaintManager().Layout();
    ASSERT_TRUE(ui::testing::Click(*tick));
    EXPECT_TRUE(update.IsEnabled() && update.IsVisible());
    // Update, then download: the row waits for its download.
    ASSERT_TRUE(ui::testing::Click(update));
    // Confirming in the follow-up panel moves the ticked row to kWaitingForDownload and disables
    // the button, so it cannot be started twice.
    ASSERT_TRUE(ui::testing::Click(Control("update_OK_btn")));
    EXPECT_EQ(row.Status(), CUpdateInfoListItemUI::kWaitingForDownload);
    EXPECT_FALSE(update.IsEnabled());
}

// A row that was never reached is not the same as an up-to-date row. The window ends at
// kNoInformation, sends no update-seen message, and each row shows LessUpdateText with no offered
// version.
TEST_F(SetWndTest, AServerThatWasNotReachedIsNoUpdateInformationNotUpToDate) {
    Open(std::make_unique<ScriptedCheck>(std::vector<ScriptedCheck::Row>{
        {Shown("AB", "V0105"), Unreached("AB", "V0105")},
        {Shown("AP", "V0.1.0"), Unreached("AP", "V0.1.0")},
    }));
    UntilChecked();
    EXPECT_EQ(window->Status(), Status::kNoInformation);
    EXPECT_FALSE(Sent(CSetWnd::kUpdateSeenMessage));
    for (int i = 0; i < window->RowCount(); ++i) {
        EXPECT_EQ(window->Row(i)->Status(), CUpdateInfoListItemUI::kUpToDateUnknown);
        EXPECT_EQ(window->Row(i)->FindSubControl("update_status_text")->GetText(),
                  context.Language().Text("LessUpdateText"));
        EXPECT_TRUE(window->Row(i)->OfferedVersion().empty());
    }
}

// One row carries its own reasonKey, and its status text becomes the language text for that key.
// The second row is still kUpdated, but a single unanswered row is enough to keep the window's
// overall status at kNoInformation.
TEST_F(SetWndTest, ARowWithoutAnAnswerKeepsTheWholeCheckFromUpToDate) {
    UpdateRowInfo refused = Unreached("AB", "V0105");
    refused.reasonKey = "update_bad_reply_text";
    Open(std::make_unique<ScriptedCheck>(std::vector<ScriptedCheck::Row>{
        {Shown("AB", "V0105"), refused},
        {Shown("AP", "V0.1.0"), Answer("AP", "V0.1.0", "", 7)},
    }));
    UntilChecked();
    EXPECT_EQ(window->Status(), Status::kNoInformation);
    EXPECT_EQ(window->Row(0)->FindSubControl("update_status_text")->GetText(),
              context.Language().Text("update_bad_reply_text"));
    EXPECT_EQ(window->Row(1)->Status(), CUpdateInfoListItemUI::kUpdated);
}

TEST_F(SetWndTest, WithoutAnUpdateServerItSaysSoAndAsksNothing) {
    auto check = std::make_unique<ScriptedCheck>(
        std::vector<ScriptedCheck::Row>{{Shown("AP", "V0.1.0"), Answer("AP", "", "", 7)}}, false);
    ScriptedCheck& asked = *check;
    Open(std::move(check));
    // A short loop run: if asked is still 0 afterwards, no check reached Check at all.
    loop.RunPendingWithin(20ms);
    EXPECT_EQ(window->Status(), Status::kNoServer);
    EXPECT_EQ(Control("Update_Status_text").GetText(),
              context.Language().Text("update_no_server_text"));
    EXPECT_EQ(window->RowCount(), 0);
    EXPECT_EQ(asked.asked, 0);
    EXPECT_FALSE(Control("update_status_ring").IsVisible());

    // The first window is reset so that only one settings window exists when the second is opened.
    window.reset();
    Open(nullptr);  // no check at all: the same
    EXPECT_EQ(window->Status(), Status::kNoServer);
}

// Home points nowhere and the config base is the temporary folder, so the entry is written there.
// ApplyDefault writes the entry first, which is why the checkbox starts ticked. Each click then
// removes or rewrites the entry file.
TEST_F(SetWndTest, TheStartAtLoginSwitchShowsAndSetsTheAutostartEntry) {
    namespace fs = std::filesystem;
    const test::TempDir dir;
    FolderEnvironment folders;
    folders.home = "/nowhere";
    folders.xdgConfigHome = dir.Path().string();
    const fs::path entry = AutostartEntryPath(folders);
    StartAtLogin login(entry, SettingsFile(SettingsFile::DefaultPath(folders)),
                       "/usr/bin/halvorn-device");
    ASSERT_TRUE(login.ApplyDefault());

    Open(nullptr, 1, &login);
    window->PaintManager().Layout();  // the row shown at start takes its place
    EXPECT_TRUE(Control("start_at_login_row").IsVisible());
    auto& check = dynamic_cast<ui::CCheckBoxUI&>(Control("start_at_login_check"));
    EXPECT_TRUE(check.GetCheck());
    ASSERT_TRUE(ui::testing::Click(check));
    EXPECT_FALSE(check.GetCheck());
    EXPECT_FALSE(fs::exists(entry));
    ASSERT_TRUE(ui::testing::Click(check));
    EXPECT_TRUE(fs::exists(entry));

    // Without the switch's state the row stays hidden.
    window.reset();
    Open(nullptr);
    EXPECT_FALSE(Control("start_at_login_row").IsVisible());
}

// Language index 1 preselects combo item 1. Picking item 0 sends kSetLanguageMessage with the item
// index 0 as wParam, and it is the last message the main window receives.
TEST_F(SetWndTest, ChoosingALanguageTellsTheMainWindowWithItsIndex) {
    Open(nullptr, 1);
    auto& combo = dynamic_cast<ui::CComboUI&>(Control("Language_combox_info"));
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(combo.GetItemAt(0)->GetText(), "简体中文");
    // Languages the skin has no texts for cannot be picked.
    EXPECT_TRUE(combo.GetItemAt(0)->IsVisible());
    EXPECT_TRUE(combo.GetItemAt(1)->IsVisible());
    EXPECT_FALSE(combo.GetItemAt(2)->IsVisible());
    ASSERT_TRUE(combo.SelectItem(0, true));
    ASSERT_FALSE(main.received.empty());
    EXPECT_EQ(main.received.back(),
              (std::pair<uint32_t, uintptr_t>{CSetWnd::kSetLanguageMessage, 0}));
}

// The single row hangs in Check. The loop is run until the worker is inside Check (at most 200
// rounds of 5 ms), and then the close button is clicked. Since the hang ends only on a stop
// request, destroying the window within five seconds shows that closing asks the worker to stop.
TEST_F(SetWndTest, ClosingWhileTheServerDoesNotAnswerStopsTheWorkerAtOnce) {
    auto check = std::make_unique<ScriptedCheck>(std::vector<ScriptedCheck::Row>{
        {Shown("AB", "V0105"), Answer("AB", "V0105", "V0106", 1), true},
    });
    ScriptedCheck& hanging = *check;
    Open(std::move(check));
    for (int i = 0; i < 200 && hanging.asked == 0; ++i) loop.RunPendingWithin(5ms);
    ASSERT_EQ(hanging.asked, 1);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(ui::testing::Click(Control("closebtn")));
    EXPECT_TRUE(window->IsDestroyed());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// A row marked kUpdating makes the desktop's kClose request leave the window alive. CloseForExit
// destroys it regardless.
TEST_F(SetWndTest, TheDesktopsCloseWaitsForABusyRowButTheProgramsEndDoesNot) {
    Open(std::make_unique<ScriptedCheck>(std::vector<ScriptedCheck::Row>{
        {Shown("AB", "V0105"), Answer("AB", "V0105", "V0106", 1)},
    }));
    UntilChecked();
    window->Row(0)->SetStatus(CUpdateInfoListItemUI::kUpdating);
    window->SendMessage(ui::window_message::kClose);
    EXPECT_FALSE(window->IsDestroyed());
    window->CloseForExit();
    EXPECT_TRUE(window->IsDestroyed());
}

// Reports are ignored until SetRowBeingUpdated names a row. After that, report 4 carries a
// percentage into the row's progress text, and report 1 marks the row updated. Report 1 also moves
// the offered version into the current one and clears the offer. With the second row already
// kUpdated, the window becomes kUpToDate.
TEST_F(SetWndTest, UpdateReportsReachOnlyTheRowBeingUpdated) {
    Open(std::make_unique<ScriptedCheck>(std::vector<ScriptedCheck::Row>{
        {Shown("AB", "V0105"), Answer("AB", "V0105", "V0106", 1)},
        {Shown("AP", "V0.1.0"), Answer("AP", "V0.1.0", "", 7)},
    }));
    UntilChecked();
    window->OnUpdateReport(2, 0);  // no row being updated: ignored
    EXPECT_EQ(window->Row(0)->Status(), CUpdateInfoListItemUI::kNewer);
    window->SetRowBeingUpdated(0);
    window->OnUpdateReport(4, 42);
    EXPECT_EQ(window->Row(0)->FindSubControl("update_progress_value")->GetText(), "42%");
    window->OnUpdateReport(1, 0);
    EXPECT_EQ(window->Row(0)->Status(), CUpdateInfoListItemUI::kUpdated);
    EXPECT_EQ(window->Row(0)->CurrentVersion(), "V0106");
    EXPECT_TRUE(window->Row(0)->OfferedVersion().empty());
    EXPECT_EQ(window->Status(), Status::kUpToDate);
}

// Builds one row alone inside a headless list and walks it through each status in the table.
// Status 2 is left out of the table.
TEST(UpdateInfoListItem, StatusesShowTheirTextTickProgressAndMark) {
    ui::testing::HeadlessUi ui;
    RegisterChartControls(ui.context.Factory());
    ui.context.SetSkinFolder(testing::ShippedSkin());
    ui.context.Resources().Load(testing::ShippedSkin() / "res.xml");
    ASSERT_NE(ui.Show("<List name=\"list\"/>"), nullptr);
    auto* list = ui.Find<ui::CContainerUI>("list");
    auto made = std::make_unique<CUpdateInfoListItemUI>();
    CUpdateInfoListItemUI& row = *made;
    list->Add(std::move(made));
    ASSERT_TRUE(row.Build(ui.manager, nullptr));
    // For each status: the language key of its text, whether the tick shows, whether the progress
    // part is visible, and whether the done mark is visible.
    const struct {
        int status;
        const char* text;
        bool tick, progress, done;
    } cases[] = {
        {0, "LessUpdateText", false, false, false},   {1, "NeedUpdateText", true, false, false},
        {3, "DownloadWaitText", false, false, false}, {4, "DownloadIngText", false, true, false},
        {5, "DownloadOkText", false, false, true},    {6, "UpdateIngText", false, true, false},
        {7, "UpdateOkText", false, false, false},     {8, "UpdateFailText", true, false, false},
    };
    for (const auto& c : cases) {
        row.SetStatus(c.status);
        EXPECT_EQ(row.FindSubControl("update_status_text")->GetText(), c.text) << c.status;
        EXPECT_EQ(row.IsTickShown(), c.tick) << c.status;
        EXPECT_EQ(row.FindSubControl("update_status_ing")->IsVisible(), c.progress) << c.status;
        EXPECT_EQ(row.FindSubControl("update_status_ok")->IsVisible(), c.done) << c.status;
    }
    // An unknown status leaves the previous one, 8, in place.
    row.SetStatus(9);  // no such status
    EXPECT_EQ(row.Status(), 8);
    EXPECT_EQ(row.GetFixedHeight(), CUpdateInfoListItemUI::kHeight);
}

}  // namespace
}  // namespace halvorn
