/*
 * Runs CDeviceProfileUI panels in a headless window built from the shipped skin and checks the
 * profile list each panel keeps in its data folder against the files written there. The fixture
 * writes a defaults document and can store a ProfileList.ini with one .Json file per profile. Open
 * then builds a Page, whose constructor gives each panel a clock, prompts, file dialogs and an
 * event recorder before SetDeviceType, SetPaths, InitProfileList and SelectTab. Router passes
 * every window notification to all panels. Tests act through clicks, combo picks and timed waits
 * on the UI loop, then read back the combo, the list file, the profile files, and the recorded
 * events and prompts.
 */
#include "panels/device_profile_ui.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "panels/register_panels.h"
#include "platform/fs/json_file.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/option.h"
#include "tests/support/file_dialogs_double.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/recording_prompts.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using testing::RecordingPrompts;
using ui::testing::Click;
using ui::testing::PickComboItem;
using ui::testing::Wait;

// Every panel's clock returns this one instant, so anything the panels take from the time is the
// same on every run.
const auto kFixedTime =
    std::chrono::system_clock::time_point(std::chrono::milliseconds(1715000000120));

// Hands every notification to each panel of the window, as the main window
// does for the panel of the device shown.
class Router : public ui::INotifyUI {
public:
    // Every panel gets every message, not only the one that owns the control. Each panel therefore
    // has to ignore other panels' controls, and PanelsOfTwoPagesKeepToThemselves checks that it
    // does.
    void Notify(ui::TNotifyUI& msg) override {
        for (CDeviceProfileUI* panel : panels) panel->HandleNotify(msg);
    }
    // Raw pointers that Router never deletes. They are filled in the order FindSubControlsByClass
    // returns the panels, and Panel(i) and the folders passed to Page follow that order.
    std::vector<CDeviceProfileUI*> panels;
};

// A window holding `count` profile panels built from the skin's layout, each
// set up as a device page does, on its own data folder.
class Page {
public:
    // Adds one Include of the panel layout per folder, so N folders give N panels, each later
    // bound to folders[i]. If Show fails, root stays null and panels stays empty.
    Page(const std::vector<fs::path>& folders, const fs::path& defaults, int type) {
        ui.context.SetSkinFolder(halvorn::testing::ShippedSkin());
        RegisterPanelControls(ui.context.Factory());
        std::string xml = "<Window><VerticalLayout>";
        for (std::size_t i = 0; i < folders.size(); ++i) {
            xml += "<Include source=\"XML/CustomControlXML/DeviceProfile.xml\"/>";
        }
        xml += "<Control/></VerticalLayout></Window>";
        root = ui.Show(xml, {1200, 600});
        // A failed build leaves router empty. Open's size check then fails and prints the
        // builder's error, and Panel(i) throws through at().
        if (root == nullptr) return;
        for (ui::CControlUI* c : ui.manager.FindSubControlsByClass(root, "DeviceProfile")) {
            // Finding these by class name depends on RegisterPanelControls having run before Show,
            // so that the skin's DeviceProfile class builds a CDeviceProfileUI.
            router.panels.push_back(dynamic_cast<CDeviceProfileUI*>(c));
        }
        // The router is added before the set-up calls below, so any notification those calls raise
        // already reaches the panels.
        ui.manager.AddNotifier(&router);
        // Bounded by both sizes, so a layout that yields fewer panels than folders indexes past
        // neither vector.
        for (std::size_t i = 0; i < router.panels.size() && i < folders.size(); ++i) {
            CDeviceProfileUI* p = router.panels[i];
            p->SetClock([] { return kFixedTime; });
            p->SetPrompts(&prompts);
            p->SetFileDialogs(&dialogs);
            // Each event is recorded with the UUID current when it fires, so a test can tell which
            // profile an event was about. The lambda holds this and p, so it must not outlive the
            // Page.
            p->SetProfileHandler([this, p](ProfileEvent e) {
                events.push_back({e, p->GetCurrentUUID()});
            });
            // The device page's order.
            p->SetDeviceType(type);
            // The defaults document is shared by all panels; each panel gets its own data folder.
            p->SetPaths(defaults, folders[i]);
            p->InitProfileList();
            // Tabs are numbered from 1 (TabNumber gives 1 for deng_Op_tab), so this selects the
            // first tab, and the tab test expects only that one selected after set-up.
            p->SelectTab(1);
        }
    }
    // router is declared after ui, so it is destroyed first. Removing it here means the manager
    // holds no pointer to it while ui is torn down.
    ~Page() { ui.manager.RemoveNotifier(&router); }

    // at() throws std::out_of_range for an index beyond the panels that were built.
    CDeviceProfileUI& Panel(std::size_t i = 0) { return *router.panels.at(i); }
    template <typename T = ui::CControlUI>
    T& Control(std::string_view name, std::size_t panel = 0) {
        // Searches only inside the given panel, so a name that appears in several panels resolves
        // to that panel's copy. A missing or differently typed control throws instead of returning
        // null.
        auto* c = dynamic_cast<T*>(Panel(panel).FindSubControl(name));
        if (c == nullptr) throw std::runtime_error("no control " + std::string(name));
        return *c;
    }
    ui::CComboUI& Combo(std::size_t panel = 0) {
        return Control<ui::CComboUI>("device_profile_combo", panel);
    }
    std::vector<std::string> Items(std::size_t panel = 0) {
        std::vector<std::string> items;
        ui::CComboUI& combo = Combo(panel);
        // Item texts in combo order, which the tests compare with the order of the stored list.
        for (int i = 0; i < combo.GetCount(); ++i) items.push_back(combo.GetItemAt(i)->GetText());
        return items;
    }
    // Opens the profile tools if needed and clicks one.
    bool ClickTool(std::string_view name, std::size_t panel = 0) {
        // The spread button toggles the tool strip, so it is clicked only while the strip is
        // hidden. Layout then places the revealed tools so the second click can land. Returns
        // false if either click misses.
        if (!Panel(panel).IsProfileMenuVisible() &&
            !Click(Control("profile_fun_spread_btn", panel))) {
            return false;
        }
        ui.manager.Layout();
        return Click(Control(name, panel));
    }

    struct Event {
        ProfileEvent event;
        std::string uuid;
    };

    ui::testing::HeadlessUi ui;
    RecordingPrompts prompts;
    test::RecordingFileDialogs dialogs;
    Router router;
    // Appended in firing order by each panel's profile handler.
    std::vector<Event> events;
    ui::CControlUI* root = nullptr;
};

class DeviceProfileUiTest : public ::testing::Test {
protected:
    // The defaults carry one marker, SelectItem 3, that tests look for in new and reset profiles.
    // The folder is only named, not created, so Open without WriteList runs the first-run path.
    void SetUp() override {
        fs::create_directories(tmp.Path() / "DefaultData");
        defaults = tmp.Path() / "DefaultData" / "keyboard.Json";
        Json::Value doc;
        doc["Device"][0]["LightInfo"]["SelectItem"] = 3;
        ASSERT_TRUE(WriteJsonFile(defaults, doc));
        folder = tmp.Path() / "keyboard";
    }

    // Each call builds a new window on the same folder, so a test can reopen after changing files.
    // It expects exactly one panel and prints the builder's error otherwise.
    std::unique_ptr<Page> Open(int type = 1) {
        auto page = std::make_unique<Page>(std::vector<fs::path>{folder}, defaults, type);
        EXPECT_EQ(page->router.panels.size(), 1u) << page->ui.builder.Error();
        return page;
    }

    // Rereads the list file on each call, so it reflects what the panel last wrote to disk.
    Json::Value ListDoc() const { return ReadJsonValue(folder / "ProfileList.ini"); }
    // The UUID of the i-th entry in stored order, which these tests take to match the combo order.
    std::string UuidAt(int i) const {
        return ListDoc()["profilelist"][i]["profileUUID"].asString();
    }
    // A profile's file is named by its UUID plus ".Json".
    fs::path ProfileFile(int i) const { return folder / (UuidAt(i) + ".Json"); }

    // A stored list of these names, each with a profile file.
    void WriteList(const std::vector<std::string>& names, int select = 0) {
        fs::create_directories(folder);
        Json::Value list;
        list["profilelist"] = Json::Value(Json::arrayValue);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string uuid = "2024_01_01_00_00_00_00" + std::to_string(i);
            Json::Value entry;
            entry["profilename"] = names[i];
            entry["profileUUID"] = uuid;
            list["profilelist"].append(entry);
            Json::Value profile = ReadJsonValue(defaults);
            profile["profilename"] = names[i];
            profile["profileUUID"] = uuid;
            ASSERT_TRUE(WriteJsonFile(folder / (uuid + ".Json"), profile));
        }
        list["profileselect"] = select;
        ASSERT_TRUE(WriteJsonFile(folder / "ProfileList.ini", list));
    }

    test::TempDir tmp;
    fs::path defaults;
    fs::path folder;
};

// With no folder, set-up creates one profile, profile1, from the defaults (SelectItem 3 carries
// over), stores profileselect 0 and writes the profile file. The combo item holds the name as user
// data as well as text.
TEST_F(DeviceProfileUiTest, FirstRunMakesProfile1AndSelectsIt) {
    auto page = Open();
    EXPECT_EQ(page->Items(), std::vector<std::string>{"profile1"});
    EXPECT_EQ(page->Combo().GetCurSel(), 0);
    EXPECT_EQ(page->Combo().GetItemAt(0)->GetUserData(), "profile1");
    EXPECT_EQ(page->Combo().GetItemAt(0)->GetFixedHeight(), 30);
    EXPECT_EQ(page->Panel().GetNameEditText(), "profile1");

    EXPECT_EQ(ListDoc()["profileselect"].asInt(), 0);
    EXPECT_EQ(page->Panel().GetCurrentUUID(), UuidAt(0));
    const Json::Value profile = ReadJsonValue(ProfileFile(0));
    EXPECT_EQ(profile["profilename"].asString(), "profile1");
    EXPECT_EQ(profile["profileUUID"].asString(), UuidAt(0));
    EXPECT_EQ(profile["Device"][0]["LightInfo"]["SelectItem"].asInt(), 3);
    EXPECT_EQ(page->Panel().GetProfileCount(), 1);
    EXPECT_EQ(page->Panel().GetProfilePathAt(0), ProfileFile(0));
    EXPECT_TRUE(page->events.empty());  // the device takes the UUID itself at set-up
}

TEST_F(DeviceProfileUiTest, ShowsTheTabsOfTheDeviceTypeAndSelectsOne) {
    // Lighting, keys, macros, system, pointer, voice, effects, surround. The
    // headset's own three start hidden in the skin; only its type shows them.
    const struct {
        int type;
        std::array<bool, 8> visible;
    } cases[] = {
        {1, {true, true, true, true, false, false, false, false}},
        {2, {true, true, true, true, true, false, false, false}},
        {3, {true, false, false, false, false, false, false, false}},
        {4, {true, false, false, true, false, false, false, false}},
        {7, {true, false, false, false, false, true, true, true}},
    };
    // Each case opens a new page for its type. Whatever the type, only the first tab is selected
    // after set-up.
    for (const auto& c : cases) {
        SCOPED_TRACE("device type " + std::to_string(c.type));
        auto page = Open(c.type);
        for (std::size_t i = 0; i < kProfileTabNames.size(); ++i) {
            auto& tab = page->Control<ui::COptionUI>(kProfileTabNames[i]);
            EXPECT_EQ(tab.IsVisible(), c.visible[i]) << kProfileTabNames[i];
            EXPECT_EQ(tab.IsSelected(), i == 0) << kProfileTabNames[i];
        }
    }

    // SelectTab(5) picks the fifth tab, the pointer tab cursor_Op_tab. SelectTab(9) is past the
    // eight tabs, and the test expects it to clear every selection. Neither call may send a
    // recorded notification.
    auto page = Open(2);
    page->ui.manager.SetRecordNotifications(true);
    page->Panel().SelectTab(5);
    EXPECT_TRUE(page->Control<ui::COptionUI>("cursor_Op_tab").IsSelected());
    EXPECT_FALSE(page->Control<ui::COptionUI>("deng_Op_tab").IsSelected());
    page->Panel().SelectTab(9);
    for (std::string_view name : kProfileTabNames) {
        EXPECT_FALSE(page->Control<ui::COptionUI>(name).IsSelected()) << name;
    }
    EXPECT_TRUE(page->ui.RecordedTypes().empty());
    // TabNumber gives a tab's 1-based place in kProfileTabNames, 8 for the last, and 0 for any
    // name that is not a tab.
    EXPECT_EQ(CDeviceProfileUI::TabNumber("Virtual7.1_Op_tab"), 8);
    EXPECT_EQ(CDeviceProfileUI::TabNumber("deng_Op_tab"), 1);
    EXPECT_EQ(CDeviceProfileUI::TabNumber("device_add_btn"), 0);
}

TEST_F(DeviceProfileUiTest, ToolsOpenAndCloseWithTheSpreadButton) {
    auto page = Open();
    EXPECT_FALSE(page->Panel().IsProfileMenuVisible());
    EXPECT_FALSE(Click(page->Control("device_add_btn")));  // hidden, nothing to hit
    ASSERT_TRUE(Click(page->Control("profile_fun_spread_btn")));
    page->ui.manager.Layout();
    EXPECT_TRUE(page->Panel().IsProfileMenuVisible());
    for (const char* name : {"device_profile_name_edit", "device_profile_edit_save_btn",
                             "device_add_btn", "device_copy_btn", "device_sub_btn",
                             "device_import_btn", "device_export_btn", "device_reset_btn"}) {
        EXPECT_TRUE(ui::testing::LandsOn(page->Control(name))) << name;
    }
    ASSERT_TRUE(Click(page->Control("profile_fun_spread_btn")));
    EXPECT_FALSE(page->Panel().IsProfileMenuVisible());
}

TEST_F(DeviceProfileUiTest, AddTakesTheSmallestFreeNumberIgnoringCase) {
    WriteList({"profile1", "Profile3"});
    auto page = Open();
    // Names are compared ignoring case, so Profile3 blocks 3. The three adds take 2, then 4, then
    // 5, and each is appended to the end.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(page->ClickTool("device_add_btn"));
    EXPECT_EQ(page->Items(), (std::vector<std::string>{"profile1", "Profile3", "profile2",
                                                       "profile4", "profile5"}));
    // The new ones are not selected, and the stored selection stays with the
    // profile shown.
    EXPECT_EQ(page->Combo().GetCurSel(), 0);
    EXPECT_EQ(page->Panel().GetCurrentUUID(), UuidAt(0));
    EXPECT_EQ(ListDoc()["profileselect"].asInt(), 0);
    // Index 4 is profile5, the last one added, so each add also writes a profile file.
    EXPECT_TRUE(fs::exists(ProfileFile(4)));
    EXPECT_TRUE(page->events.empty());
}

TEST_F(DeviceProfileUiTest, AddAndCopyStopAtFiftyProfiles) {
    auto page = Open();
    // Starting from profile1, 49 AddProfile calls reach kMaxProfiles, which the count check shows
    // is 50.
    for (int i = 1; i < ProfileList::kMaxProfiles; ++i) {
        ASSERT_EQ(page->Panel().AddProfile(), ProfileResult::kDone);
    }
    ASSERT_EQ(page->Combo().GetCount(), 50);
    // Both clicks still land. The refusal shows only in the unchanged counts and in the last item
    // still being profile50.
    EXPECT_TRUE(page->ClickTool("device_add_btn"));
    EXPECT_TRUE(page->ClickTool("device_copy_btn"));
    EXPECT_EQ(page->Combo().GetCount(), 50);
    EXPECT_EQ(page->Panel().GetProfileCount(), 50);
    EXPECT_EQ(page->Items().back(), "profile50");
}

TEST_F(DeviceProfileUiTest, CopyAppendsCopyUntilTheNameIsFree) {
    auto page = Open();
    Json::Value source = ReadJsonValue(ProfileFile(0));
    // SelectItem 9 is written straight to disk, so the copy checks below show that a copy takes
    // the source file's current contents, not the defaults.
    source["Device"][0]["LightInfo"]["SelectItem"] = 9;
    ASSERT_TRUE(WriteJsonFile(ProfileFile(0), source));

    // Both copies are taken from the shown profile1. The second finds "profile1 copy" taken and
    // appends " copy" again. Neither copy becomes selected.
    ASSERT_TRUE(page->ClickTool("device_copy_btn"));
    ASSERT_TRUE(page->ClickTool("device_copy_btn"));
    EXPECT_EQ(page->Items(),
              (std::vector<std::string>{"profile1", "profile1 copy", "profile1 copy copy"}));
    EXPECT_EQ(page->Combo().GetCurSel(), 0);
    EXPECT_EQ(ListDoc()["profileselect"].asInt(), 0);
    const Json::Value copy = ReadJsonValue(ProfileFile(2));
    EXPECT_EQ(copy["profilename"].asString(), "profile1 copy copy");
    EXPECT_EQ(copy["profileUUID"].asString(), UuidAt(2));
    EXPECT_EQ(copy["Device"][0]["LightInfo"]["SelectItem"].asInt(), 9);
}

TEST_F(DeviceProfileUiTest, DeleteMovesToTheProfileBeforeAndNeverDeletesTheLast) {
    auto page = Open();
    // With one profile, delete does nothing and asks nothing. No answer is queued, so a question
    // would have gone unanswered.
    ASSERT_TRUE(page->ClickTool("device_sub_btn"));
    EXPECT_EQ(page->Items(), std::vector<std::string>{"profile1"});
    EXPECT_TRUE(fs::exists(ProfileFile(0)));
    EXPECT_TRUE(page->events.empty());

    WriteList({"a", "b", "c"}, 2);
    // The new page is built before the assignment destroys the old one, so both windows briefly
    // exist on the same folder.
    page = Open();
    page->prompts.answers = {true};
    const fs::path third = ProfileFile(2);
    // Deleting the selected third of three removes its file and selects the one before it, b. This
    // fires one kSelected with b's UUID and stores profileselect 1.
    ASSERT_TRUE(page->ClickTool("device_sub_btn"));
    EXPECT_EQ(page->Items(), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(fs::exists(third));
    EXPECT_EQ(page->Combo().GetCurSel(), 1);
    EXPECT_EQ(page->Panel().GetNameEditText(), "b");
    EXPECT_EQ(ListDoc()["profileselect"].asInt(), 1);
    ASSERT_EQ(page->events.size(), 1u);
    EXPECT_EQ(page->events[0].event, ProfileEvent::kSelected);
    EXPECT_EQ(page->events[0].uuid, UuidAt(1));

    WriteList({"a", "b", "c"}, 0);
    page = Open();
    page->prompts.answers = {true};
    // Deleting the first of three leaves b at index 0. The selection stays at 0, and UuidAt(0) now
    // reads b's UUID from the rewritten list.
    ASSERT_TRUE(page->ClickTool("device_sub_btn"));
    EXPECT_EQ(page->Items(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(page->Combo().GetCurSel(), 0);
    EXPECT_EQ(ListDoc()["profileselect"].asInt(), 0);
    EXPECT_EQ(page->Panel().GetCurrentUUID(), UuidAt(0));
}

TEST_F(DeviceProfileUiTest, DeleteAsksFirstAndCancelKeepsTheProfile) {
    WriteList({"a", "b"}, 1);
    auto page = Open();
    const fs::path second = ProfileFile(1);
    page->prompts.answers = {false};
    ASSERT_TRUE(page->ClickTool("device_sub_btn"));
    // The question uses the key profile_delete_confirm_text. Answering no leaves the list, the
    // file, the current UUID and the events unchanged.
    EXPECT_EQ(page->prompts.asked, std::vector<std::string>{"profile_delete_confirm_text"});
    EXPECT_EQ(page->Items(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(fs::exists(second));
    EXPECT_EQ(page->Panel().GetCurrentUUID(), UuidAt(1));
    EXPECT_TRUE(page->events.empty());

    page->prompts.answers = {true};
    ASSERT_TRUE(page->ClickTool("device_sub_btn"));
    EXPECT_EQ(page->Items(), std::vector<std::string>{"a"});
    EXPECT_FALSE(fs::exists(second));

    // The last profile stays without a question.
    ASSERT_TRUE(page->ClickTool("device_sub_btn"));
    // Still two questions: the third click, with one profile left, asked nothing.
    EXPECT_EQ(page->prompts.asked.size(), 2u);
    EXPECT_EQ(page->Items(), std::vector<std::string>{"a"});
}

TEST_F(DeviceProfileUiTest, AnotherProfileIsPickedOnlyWhenTheOneInUseMayBeLeft) {
    WriteList({"a", "b"});
    auto page = Open();
    bool mayLeave = false;
    int asked = 0;
    // The guard is asked once for each pick that is applied. When it returns false, the combo goes
    // back to the shown profile and the name, the UUID and the stored selection are kept.
    page->Panel().SetLeaveGuard([&] {
        ++asked;
        return mayLeave;
    });
    ASSERT_TRUE(PickComboItem(page->Combo(), 1));
    // A pick is applied by a timer, so the loop must run for kApplyDelayMs before anything
    // changes.
    Wait(page->ui.loop, CDeviceProfileUI::kApplyDelayMs);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(page->events.empty());
    EXPECT_EQ(page->Combo().GetCurSel(), 0);
    EXPECT_EQ(page->Panel().GetNameEditText(), "a");
    EXPECT_EQ(page->Panel().GetCurrentUUID(), UuidAt(0));
    EXPECT_EQ(ListDoc()["profileselect"].asInt(), 0);

    mayLeave = true;
    ASSERT_TRUE(PickComboItem(page->Combo(), 1));
    Wait(page->ui.loop, CDeviceProfileUI::kApplyDelayMs);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(page->events.size(), 1u);
    EXPECT_EQ(page->events[0].uuid, UuidAt(1));
}

TEST_F(DeviceProfileUiTest, RenameRefusesBlankAndTakenNames) {
    const struct {
        const char* typed;
        RenameResult result;
        std::vector<std::string> shown;
        const char* nameAfter;
    } cases[] = {
        {"   ", RenameResult::kBlank, {"message_text_25"}, "profile1"},
        {"PROFILE2", RenameResult::kTaken, {"message_text_5"}, "profile1"},
        {"Profile1", RenameResult::kRenamed, {}, "Profile1"},
        {"Gaming", RenameResult::kRenamed, {}, "Gaming"},
        {"", RenameResult::kFailed, {}, "profile1"},  // an empty edit is not even tried
    };
    // Each case starts from a new two-entry list. Whitespace only is blank (message_text_25). A
    // name equal to another entry ignoring case is taken (message_text_5). Changing only the case
    // of the profile's own name is allowed. A rename must reach the combo text, its user data, the
    // list file and the profile file, and must leave the second entry alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("name \"") + c.typed + "\"");
        WriteList({"profile1", "profile2"});
        auto page = Open();
        page->Panel().SetNameEditText(c.typed);
        EXPECT_EQ(page->Panel().RenameFromEdit(), c.result);
        EXPECT_EQ(page->prompts.Told(), c.shown);
        EXPECT_EQ(page->Items()[0], c.nameAfter);
        EXPECT_EQ(page->Combo().GetItemAt(0)->GetUserData(), c.nameAfter);
        EXPECT_EQ(ListDoc()["profilelist"][0]["profilename"].asString(), c.nameAfter);
        EXPECT_EQ(ReadJsonValue(ProfileFile(0))["profilename"].asString(), c.nameAfter);
        EXPECT_EQ(page->Items()[1], "profile2");
    }
}

TEST_F(DeviceProfileUiTest, RenameTakesWhatTheUserTyped) {
    auto page = Open();
    // The copy is not selected, so the edit still shows profile1, eight characters. End and then
    // eight Backspaces empty it before FPS is typed.
    ASSERT_TRUE(page->ClickTool("device_copy_btn"));
    auto& edit = page->Control<ui::CEditUI>("device_profile_name_edit");
    ASSERT_TRUE(Click(edit));
    ui::testing::PressKey(page->ui.manager, ui::key::kEnd);
    for (int i = 0; i < 8; ++i) ui::testing::PressKey(page->ui.manager, ui::key::kBackspace);
    ASSERT_TRUE(ui::testing::TypeText(edit, "FPS"));
    ASSERT_EQ(edit.GetText(), "FPS");
    // Saving renames the shown profile, not the new copy, and shows no message.
    ASSERT_TRUE(Click(page->Control("device_profile_edit_save_btn")));
    EXPECT_EQ(page->Items(), (std::vector<std::string>{"FPS", "profile1 copy"}));
    EXPECT_EQ(page->Combo().GetText(), "FPS");
    EXPECT_TRUE(page->prompts.shown.empty());
}

TEST_F(DeviceProfileUiTest, ResetAsksAndChangesNothingWhenCancelled) {
    auto page = Open();
    Json::Value edited = ReadJsonValue(ProfileFile(0));
    edited["Device"][0]["LightInfo"]["SelectItem"] = 12;
    ASSERT_TRUE(WriteJsonFile(ProfileFile(0), edited));
    // The file's raw text is kept so that the cancelled reset can be checked byte for byte.
    const std::string before = test::ReadText(ProfileFile(0));

    page->prompts.answers = {false};
    ASSERT_TRUE(page->ClickTool("device_reset_btn"));
    // Reset asks with message_text_22. After a yes, the file equals the defaults with only the
    // name and UUID kept, so the edited SelectItem 12 is gone, and one kReset fires for the shown
    // profile.
    EXPECT_EQ(page->prompts.asked, std::vector<std::string>{"message_text_22"});
    EXPECT_EQ(test::ReadText(ProfileFile(0)), before);
    EXPECT_TRUE(page->events.empty());

    page->prompts.answers = {true};
    ASSERT_TRUE(page->ClickTool("device_reset_btn"));
    EXPECT_EQ(page->prompts.asked.size(), 2u);
    Json::Value expected = ReadJsonValue(defaults);
    expected["profilename"] = "profile1";
    expected["profileUUID"] = UuidAt(0);
    EXPECT_EQ(ReadJsonValue(ProfileFile(0)), expected);
    ASSERT_EQ(page->events.size(), 1u);
    EXPECT_EQ(page->events[0].event, ProfileEvent::kReset);
    EXPECT_EQ(page->events[0].uuid, UuidAt(0));
}

TEST_F(DeviceProfileUiTest, ResetWithoutPromptsDoesNothing) {
    auto page = Open();
    page->Panel().SetPrompts(nullptr);
    const std::string before = test::ReadText(ProfileFile(0));
    // With no prompts object the reset cannot be confirmed, so it returns kRefused and the file
    // stays as it was.
    EXPECT_EQ(page->Panel().ResetWithConfirmation(), ProfileResult::kRefused);
    EXPECT_EQ(test::ReadText(ProfileFile(0)), before);
}

TEST_F(DeviceProfileUiTest, ExportAndImportGoThroughTheFileDialogs) {
    auto page = Open();
    const fs::path exported = tmp.Path() / "game.json";
    // Each Answer queues one dialog reply, and each dialog the panel opens takes the next one in
    // order.
    page->dialogs.Answer(exported);
    ASSERT_TRUE(page->ClickTool("device_export_btn"));
    EXPECT_EQ(ReadJsonValue(exported), ReadJsonValue(ProfileFile(0)));

    page->dialogs.Answer(exported);
    page->dialogs.Answer(exported);
    page->dialogs.Answer(exported);
    // The same file is imported three times. The test expects the names game, game(1) and
    // game(1)(2), added after profile1 with the selection left at 0.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(page->ClickTool("device_import_btn"));
    EXPECT_EQ(page->Items(),
              (std::vector<std::string>{"profile1", "game", "game(1)", "game(1)(2)"}));
    EXPECT_EQ(page->Combo().GetCurSel(), 0);
    const Json::Value imported = ReadJsonValue(ProfileFile(1));
    EXPECT_EQ(imported["profilename"].asString(), "game");
    EXPECT_EQ(imported["profileUUID"].asString(), UuidAt(1));
    // The imported profile gets a UUID of its own in the list but keeps the exported Device data.
    EXPECT_EQ(imported["Device"], ReadJsonValue(exported)["Device"]);

    const auto& requests = page->dialogs.Requests();
    ASSERT_EQ(requests.size(), 4u);
    // Only the export opens a save dialog, which proposes the shown profile's name plus .json.
    // Every request, import or export, uses the one json filter, filter index 1 and no initial
    // folder.
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].options.initialName, "profile1.json");
    for (const auto& request : requests) {
        EXPECT_EQ(request.options.filters,
                  (std::vector<ui::FileFilter>{{"Profile Files(*.json)", "*.json;"}}));
        EXPECT_EQ(request.options.filterIndex, 1);
        EXPECT_TRUE(request.options.initialFolder.empty());
    }
    EXPECT_FALSE(requests[1].save);
}

TEST_F(DeviceProfileUiTest, CancelledOrBadImportsAddNothing) {
    auto page = Open();
    const fs::path noUuid = tmp.Path() / "broken.json";
    Json::Value doc;
    doc["profilename"] = "x";
    doc["Device"][0]["LightInfo"]["SelectItem"] = 1;
    ASSERT_TRUE(WriteJsonFile(noUuid, doc));
    const fs::path notJson = tmp.Path() / "notes.json";
    test::WriteText(notJson, "not a profile");

    page->dialogs.Cancel();
    page->dialogs.Answer(noUuid);
    page->dialogs.Answer(notJson);
    // The three imports are cancelled, one has no profileUUID, and one is not JSON. None of them
    // adds an entry.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(page->ClickTool("device_import_btn"));
    EXPECT_EQ(page->Items(), std::vector<std::string>{"profile1"});
    EXPECT_EQ(page->Panel().GetProfileCount(), 1);

    page->dialogs.Cancel();
    ASSERT_TRUE(page->ClickTool("device_export_btn"));
    // Unanswered 0 shows that the cancelled export did open its dialog and took the queued reply.
    EXPECT_EQ(page->dialogs.Unanswered(), 0u);
}

TEST_F(DeviceProfileUiTest, AFailedImportOrExportIsTold) {
    const fs::path profile = tmp.Path() / "good.json";
    const fs::path truncated = tmp.Path() / "truncated.json";
    const fs::path array = tmp.Path() / "array.json";
    const fs::path notProfile = tmp.Path() / "settings.json";
    const fs::path aFile = tmp.Path() / "plain";
    test::WriteText(aFile, "x");
    const struct {
        const char* what;
        const char* tool;
        fs::path path;
        std::vector<std::string> shown;
        std::vector<std::string> items;
    } cases[] = {
        {"a profile", "device_import_btn", profile, {}, {"profile1", "good"}},
        {"truncated JSON",
         "device_import_btn",
         truncated,
         {"profile_import_failed_text"},
         {"profile1"}},
        {"a JSON array", "device_import_btn", array, {"profile_import_failed_text"}, {"profile1"}},
        {"JSON that is no profile",
         "device_import_btn",
         notProfile,
         {"profile_import_failed_text"},
         {"profile1"}},
        {"a missing file",
         "device_import_btn",
         tmp.Path() / "gone.json",
         {"profile_import_failed_text"},
         {"profile1"}},
        {"an export", "device_export_btn", tmp.Path() / "out.json", {}, {"profile1"}},
        {"an export to a missing folder",
         "device_export_btn",
         tmp.Path() / "none" / "out.json",
         {"profile_export_failed_text"},
         {"profile1"}},
        {"an export under a file",
         "device_export_btn",
         aFile / "out.json",
         {"profile_export_failed_text"},
         {"profile1"}},
    };
    // Each case deletes the data folder so that Open starts again from profile1. The source files
    // are then made from that profile: the same text cut to half its length, the text wrapped in
    // an array, and a small object with a profilename but no other profile fields.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        auto page = Open();
        ASSERT_TRUE(WriteJsonFile(profile, ReadJsonValue(ProfileFile(0))));
        const std::string text = test::ReadText(profile);
        test::WriteText(truncated, text.substr(0, text.size() / 2));
        test::WriteText(array, "[" + text + "]");
        test::WriteText(notProfile, "{\"Language\": 1, \"profilename\": \"x\"}");

        page->dialogs.Answer(c.path);
        ASSERT_TRUE(page->ClickTool(c.tool));
        // Told lists the messages shown. A failed import shows profile_import_failed_text, a
        // failed export shows profile_export_failed_text, and a success shows nothing.
        EXPECT_EQ(page->prompts.Told(), c.shown);
        EXPECT_EQ(page->Items(), c.items);
    }
}

TEST_F(DeviceProfileUiTest, APickIsAppliedAfterItsDelayAndPersists) {
    WriteList({"a", "b", "c"});
    {
        auto page = Open();
        ASSERT_TRUE(PickComboItem(page->Combo(), 2));
        // One millisecond short of kApplyDelayMs nothing is applied. The last millisecond fires
        // the timer, which applies c, stores profileselect 2 and fires kSelected.
        Wait(page->ui.loop, CDeviceProfileUI::kApplyDelayMs - 1);
        EXPECT_TRUE(page->events.empty());
        EXPECT_EQ(page->Panel().GetCurrentUUID(), UuidAt(0));
        Wait(page->ui.loop, 1);
        ASSERT_EQ(page->events.size(), 1u);
        EXPECT_EQ(page->events[0].event, ProfileEvent::kSelected);
        EXPECT_EQ(page->events[0].uuid, UuidAt(2));
        EXPECT_EQ(page->Panel().GetNameEditText(), "c");
        EXPECT_EQ(ListDoc()["profileselect"].asInt(), 2);
        Wait(page->ui.loop, 2000);
        EXPECT_EQ(page->events.size(), 1u);  // the timer went with it
    }
    // A new page on the same folder starts on the stored selection, c.
    auto page = Open();
    EXPECT_EQ(page->Combo().GetCurSel(), 2);
    EXPECT_EQ(page->Panel().GetCurrentUUID(), UuidAt(2));
    EXPECT_EQ(page->Panel().GetNameEditText(), "c");
}

TEST_F(DeviceProfileUiTest, AToolUsedBeforeThePickIsAppliedActsOnTheProfileShown) {
    WriteList({"a", "b", "c"});
    auto page = Open();
    // Picking b starts the apply timer, and the delete below runs before the timer fires.
    ASSERT_TRUE(PickComboItem(page->Combo(), 1));
    page->prompts.answers = {true};
    ASSERT_TRUE(page->ClickTool("device_sub_btn"));  // at once, within the 400 ms
    EXPECT_EQ(page->Items(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(page->Combo().GetCurSel(), 0);
    ASSERT_EQ(page->events.size(), 2u);  // b applied, then a after b went
    EXPECT_EQ(page->events[1].uuid, UuidAt(0));
    // No event arrives later, so the pick is not applied a second time after the tool has run.
    Wait(page->ui.loop, 1000);
    EXPECT_EQ(page->events.size(), 2u);
}

TEST_F(DeviceProfileUiTest, AnUnusableEntryIsNotApplied) {
    WriteList({"a", "b"});
    Json::Value list = ListDoc();
    // This UUID is not a plain file name in the folder. The test expects the pick to be refused
    // and the panel to stay on a with no event.
    list["profilelist"][1]["profileUUID"] = "../elsewhere";
    ASSERT_TRUE(WriteJsonFile(folder / "ProfileList.ini", list));
    auto page = Open();
    ASSERT_TRUE(PickComboItem(page->Combo(), 1));
    Wait(page->ui.loop, CDeviceProfileUI::kApplyDelayMs);
    EXPECT_TRUE(page->events.empty());
    EXPECT_EQ(page->Combo().GetCurSel(), 0);
    EXPECT_EQ(page->Panel().GetNameEditText(), "a");
    EXPECT_EQ(page->Panel().GetCurrentUUID(), UuidAt(0));
}

TEST_F(DeviceProfileUiTest, PanelsOfTwoPagesKeepToThemselves) {
    const fs::path mouse = tmp.Path() / "mouse";
    // Two panels in one window, each on its own folder, with device type 2. Adding on panel 1 must
    // leave panel 0's list alone.
    Page page({folder, mouse}, defaults, 2);
    ASSERT_EQ(page.router.panels.size(), 2u) << page.ui.builder.Error();
    ASSERT_TRUE(page.ClickTool("device_add_btn", 1));
    EXPECT_EQ(page.Items(0), std::vector<std::string>{"profile1"});
    EXPECT_EQ(page.Items(1), (std::vector<std::string>{"profile1", "profile2"}));

    // Picking a tab on one page leaves the other page's tab alone.
    ASSERT_TRUE(ui::testing::SelectOption(page.Control<ui::COptionUI>("key_Op_tab", 1)));
    EXPECT_TRUE(page.Control<ui::COptionUI>("deng_Op_tab", 0).IsSelected());
    EXPECT_FALSE(page.Control<ui::COptionUI>("deng_Op_tab", 1).IsSelected());
}

TEST(ReportMacroWriteResult, ShowsTheMessageOfTheResult) {
    const struct {
        int result;
        bool writeKeys;
        std::vector<std::string> shown;
    } cases[] = {
        {0, true, {}},
        {-1, true, {"message_text_7"}},
        {-102, false, {"message_text_16 -102"}},
        {0x55, false, {"message_text_16 85"}},
    };
    // Of these cases, only 0 returns true and shows nothing. -1 shows message_text_7. Other codes
    // show message_text_16 followed by the code in decimal, so 0x55 appears as 85.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        RecordingPrompts prompts;
        EXPECT_EQ(ReportMacroWriteResult(&prompts, c.result), c.writeKeys);
        EXPECT_EQ(prompts.Told(), c.shown);
    }
}

}  // namespace
}  // namespace halvorn
