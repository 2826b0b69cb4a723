/*
 * Exercises the macro list side of the panel and checks that the shipped layout and menu fit it.
 * It uses the same MacroPanelTest page. There, names lists the macro names, prompts records
 * questions, answers and messages, dialogs answers file dialogs, and device->calls records in
 * order what the panel asks of the device. Deleting is the involved path. After confirmation the
 * store drops the macro and key records that name later macros are renumbered in stored profiles.
 * When the current profile names an affected macro, the change is downloaded, and the steps show
 * up in device->calls.
 */
#include "panels/macro/macro_control_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/macro_panel_page.h"

namespace halvorn {
namespace {

using namespace halvorn::testing;  // the page, its doubles and the key names

// --- Macros ----------------------------------------------------------------------

TEST_F(MacroPanelTest, AddingSelectsTheNewMacroAndTellsTheKeyPanel) {
    ASSERT_TRUE(ClickOn(name::kAdd));
    ASSERT_TRUE(ClickOn(name::kAdd));
    // Each add appends macro_N, selects it and leads to one defaults call on the device.
    EXPECT_EQ(names, (std::vector<std::string>{"macro_1", "macro_2"}));
    EXPECT_EQ(panel->SelectedMacro(), 1);
    EXPECT_TRUE(Control(name::kExport).IsEnabled());
    EXPECT_EQ(device->calls, (std::vector<std::string>{"defaults", "defaults"}));
    auto& list = Control<ui::CListUI>(name::kNameList);
    EXPECT_EQ(list.GetItemAt(1)->GetText(), "macro_2");
    // Each list item carries the store's identifier for its macro as user data.
    EXPECT_EQ(list.GetItemAt(1)->GetUserData(), MacroStore(folder()).IdentifierAt(1));
}

TEST_F(MacroPanelTest, SelectingAMacroShowsItsActions) {
    AddMacros(2);
    // The rows are written through a separate MacroStore on the same folder. Selecting the macro
    // reads them back with their own delay 3, not the 50 given on insert.
    ASSERT_EQ(MacroStore(folder()).Save(0, {{kDown, kMacroMoveX, 7, 3}}), MacroResult::kDone);
    auto& list = Control<ui::CListUI>(name::kNameList);
    ASSERT_TRUE(list.SelectItem(0, true));
    EXPECT_EQ(panel->RowEvents(), (std::vector<MacroEvent>{{kDown, kMacroMoveX, 7, 3}}));
    ASSERT_TRUE(list.SelectItem(1, true));
    EXPECT_TRUE(panel->RowEvents().empty());
}

TEST_F(MacroPanelTest, RenamingRefusesTakenNamesAndRepaintsTheKeys) {
    AddMacros(2);
    device->calls.clear();
    // Names clash without regard to case, so MACRO_1 is refused with message_text_5.
    Control(name::kNameEdit).SetText("MACRO_1");
    ASSERT_TRUE(ClickOn(name::kRename));
    EXPECT_EQ(prompts.shown, std::vector<std::string>{"message_text_5"});
    Control(name::kNameEdit).SetText("Burst");
    ASSERT_TRUE(ClickOn(name::kRename));
    EXPECT_EQ(Control(name::kNameEdit).GetText(), "");
    EXPECT_EQ(Control<ui::CListUI>(name::kNameList).GetItemAt(1)->GetText(), "Burst");
    EXPECT_EQ(names, (std::vector<std::string>{"macro_1", "Burst"}));
    // A free name renames the selected second macro, clears the edit and asks the device to
    // refresh.
    EXPECT_EQ(device->calls, (std::vector<std::string>{"defaults", "refresh"}));
}

TEST_F(MacroPanelTest, ExportAndImportGoThroughTheFileDialogs) {
    AddMacros(1);
    panel->InsertEvents({{kDown, kMacroKey, 4, 0}});
    const fs::path exported = tmp.Path() / "out.mac";
    dialogs.Answer(exported);
    ASSERT_TRUE(ClickOn(name::kExport));
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_TRUE(dialogs.Requests()[0].save);
    EXPECT_EQ(dialogs.Requests()[0].options.filters,
              (std::vector<ui::FileFilter>{{"Macro Files(*.mac)", "*.mac;"}}));
    // The save dialog offers only .mac files and suggests the selected macro's name.
    EXPECT_EQ(dialogs.Requests()[0].options.initialName, "macro_1.mac");
    EXPECT_EQ(ReadJsonFile(exported), ReadJsonFile(MacroStore(folder()).MacroPathAt(0)));

    dialogs.Answer(exported);
    ASSERT_TRUE(ClickOn(name::kImport));
    // Importing the exported file adds a second macro, selects it and shows its stored row.
    EXPECT_EQ(names, (std::vector<std::string>{"macro_1", "macro_2"}));
    EXPECT_EQ(panel->SelectedMacro(), 1);
    EXPECT_EQ(panel->RowEvents(), (std::vector<MacroEvent>{{kDown, kMacroKey, 4, 50}}));

    const fs::path broken = tmp.Path() / "broken.mac";
    ASSERT_TRUE(WriteJsonFile(broken, Json::Value(3)));
    dialogs.Answer(broken);
    ASSERT_TRUE(ClickOn(name::kImport));
    // A file holding the number 3 instead of a macro is refused with a message, and the store
    // keeps two macros.
    EXPECT_EQ(prompts.shown, std::vector<std::string>{"macro_import_failed_text"});
    EXPECT_EQ(MacroStore(folder()).Count(), 2);
}

TEST_F(MacroPanelTest, DeletingMacroOneOfThreeRenumbersAnotherProfilesMacroTwo) {
    AddMacros(3);
    // Profile 1, not the current one, holds keys naming macros 2, 1 and 0.
    StoreKeys(1, {{5, {0x70, 2, 0}}, {6, {0x71, 1, 3}}, {7, {0x70, 0, 1}}});
    const KeyCode default6 = StoredKeys(1).at(6).defaultAssignment;
    device->calls.clear();
    panel->SelectMacro(1);
    prompts.answers = {true};
    ASSERT_TRUE(ClickOn(name::kDelete));
    EXPECT_EQ(prompts.asked, std::vector<std::string>{"message_text_4"});
    EXPECT_EQ(names, (std::vector<std::string>{"macro_1", "macro_3"}));
    const std::vector<KeyAssignRecord> keys = StoredKeys(1);
    // Deleting macro 1 moves key 5 from macro 2 to 1, resets key 6, which named macro 1, to its
    // default, and leaves key 7 alone.
    EXPECT_EQ(keys.at(5).assignment, (KeyCode{0x70, 1, 0}));
    EXPECT_EQ(keys.at(6).assignment, default6);
    EXPECT_EQ(keys.at(7).assignment, (KeyCode{0x70, 0, 1}));
    // The current profile does not use macros: nothing to load or download.
    EXPECT_EQ(device->calls, std::vector<std::string>{"defaults"});
    // Selection falls back to the first remaining macro.
    EXPECT_EQ(panel->SelectedMacro(), 0);
}

TEST_F(MacroPanelTest, DeletingAMacroTheCurrentProfileUsesAsksAgainAndDownloads) {
    AddMacros(2);
    StoreKeys(0, {{9, {0x70, 1, 0}}});
    const KeyCode default9 = StoredKeys(0).at(9).defaultAssignment;
    device->calls.clear();
    panel->SelectMacro(1);

    // Refusing the second question leaves the store, the stored keys and the device untouched.
    prompts.answers = {true, false};  // refused at the second question
    ASSERT_TRUE(ClickOn(name::kDelete));
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{"message_text_4", "message_text_2"}));
    EXPECT_EQ(MacroStore(folder()).Count(), 2);
    EXPECT_EQ(StoredKeys(0).at(9).assignment, (KeyCode{0x70, 1, 0}));
    EXPECT_TRUE(device->calls.empty());

    prompts.answers = {true, true};
    ASSERT_TRUE(ClickOn(name::kDelete));
    EXPECT_EQ(MacroStore(folder()).Count(), 1);
    EXPECT_EQ(StoredKeys(0).at(9).assignment, default9);
    EXPECT_EQ(device->profile.GetKeyList().at(9).assignment, default9);
    // With both answers yes, key 9 is reset both in the file and in the device's profile, and the
    // download runs in this order.
    EXPECT_EQ(device->calls, (std::vector<std::string>{"defaults", "apply", "refresh", "collect",
                                                       "macros", "keys 0", "save"}));
}

TEST_F(MacroPanelTest, AMacroBlockTooLongStopsTheDownloadWithItsCount) {
    AddMacros(2);
    StoreKeys(0, {{9, {0x70, 0, 0}}});
    device->macroResult = 7;
    device->calls.clear();
    panel->SelectMacro(0);
    prompts.answers = {true, true};
    ASSERT_TRUE(panel->DeleteSelectedMacro(device));
    EXPECT_EQ(prompts.shown, std::vector<std::string>{"message_text_16"});
    // A macro result of 7 stops the download after the macros step. message_text_16 is shown, and
    // 7 is passed to it as its argument.
    EXPECT_EQ(prompts.args, std::vector<std::optional<int>>{7});
    EXPECT_EQ(device->calls,
              (std::vector<std::string>{"defaults", "apply", "refresh", "collect", "macros"}));
}

TEST_F(MacroPanelTest, AKeyEditNotSavedYetKeepsNamingItsMacro) {
    AddMacros(3);
    // The key names the third macro in memory only; no file uses a macro.
    std::vector<KeyAssignRecord> keys = device->profile.GetKeyList();
    ASSERT_GT(keys.size(), 9u);
    keys[9].assignment = {0x70, 2, 0};
    device->profile.SetKeyList(keys);
    device->calls.clear();
    panel->SelectMacro(0);
    prompts.answers = {true};
    ASSERT_TRUE(panel->DeleteSelectedMacro(device));
    // Deleting macro 0 moves the in-memory key from macro 2 to 1 and downloads as if the file
    // named it.
    EXPECT_EQ(device->profile.GetKeyList().at(9).assignment, (KeyCode{0x70, 1, 0}));
    EXPECT_EQ(device->calls, (std::vector<std::string>{"defaults", "apply", "refresh", "collect",
                                                       "macros", "keys 0", "save"}));
}

TEST_F(MacroPanelTest, AKeyTableTheKeyboardRefusesAfterADeleteIsReported) {
    AddMacros(2);
    StoreKeys(0, {{9, {0x70, 1, 0}}});
    device->tableResult = -103;
    panel->SelectMacro(0);
    prompts.answers = {true, true};
    ASSERT_TRUE(panel->DeleteSelectedMacro(device));
    EXPECT_EQ(prompts.shown, std::vector<std::string>{"message_text_7"});
    // Even though the keyboard refused the table, the file keeps key 9 renumbered from macro 1 to
    // 0.
    EXPECT_EQ(StoredKeys(0).at(9).assignment, (KeyCode{0x70, 0, 0}));  // the profile still has it
}

TEST_F(MacroPanelTest, DeletingTheLastMacroDisablesTheTools) {
    AddMacros(1);
    prompts.answers = {true};
    ASSERT_TRUE(ClickOn(name::kDelete));
    // With no macro left, the selection is -1.
    EXPECT_EQ(panel->SelectedMacro(), -1);
    for (std::string_view c :
         {name::kActionLayout, name::kMoveLayout, name::kExport, name::kDelete, name::kRename}) {
        EXPECT_FALSE(Control(c).IsEnabled()) << c;
    }
    // The buttons inside the parts too, so that they look as they act.
    EXPECT_FALSE(Control(name::kUp).IsEnabled());
    EXPECT_FALSE(Control(name::kMoveLeftEdit).IsEnabled());
    EXPECT_TRUE(names.empty());
    // Adding a macro enables the tools again, including the buttons inside them.
    ASSERT_TRUE(ClickOn(name::kAdd));
    EXPECT_TRUE(Control(name::kUp).IsEnabled());
}

// --- Skin ------------------------------------------------------------------------

TEST_F(MacroPanelTest, TheLayoutHoldsEveryControlInsideThePanel) {
    // A separate HeadlessUi loads the panel layout alone at 760 by 358. Every named control must
    // then get a non-empty rectangle inside the panel's area.
    ui::testing::HeadlessUi alone;
    alone.context.SetSkinFolder(ShippedSkin());
    RegisterPanelControls(alone.context.Factory());
    ASSERT_NE(alone.Show("<Window><VerticalLayout>"
                         "<Include source=\"XML/CustomControlXML/MacroControl.xml\"/>"
                         "</VerticalLayout></Window>",
                         {760, 358}),
              nullptr)
        << alone.builder.Error();
    auto* p = alone.Find<CMacroControlUI>("MacroControlItem");
    ASSERT_NE(p, nullptr);
    alone.manager.Layout();
    const ui::Rect area = p->GetPos();
    EXPECT_EQ(area.Width(), 760);
    EXPECT_EQ(area.Height(), 358);
    for (std::string_view c :
         {name::kNameList,   name::kActionList,    name::kActionLayout, name::kMoveLayout,
          name::kExport,     name::kDelete,        name::kRename,       name::kNameEdit,
          name::kNameTab,    name::kActionTools,   name::kDelayTools,   name::kStart,
          name::kCheckTime,  name::kFixedTimeEdit, name::kMoveLeftEdit, name::kMoveRightEdit,
          name::kMoveUpEdit, name::kMoveDownEdit,  name::kAdd,          name::kImport,
          name::kSave,       name::kCancel,        name::kUp,           name::kDown,
          name::kTop,        name::kBottom,        name::kDeleteRow,    name::kDeleteAll,
          name::kMoveLeft,   name::kMoveRight,     name::kMoveUp,       name::kMoveDown}) {
        ui::CControlUI* control = p->FindSubControl(c);
        ASSERT_NE(control, nullptr) << c;
        const ui::Rect r = control->GetPos();
        EXPECT_TRUE(r.Width() > 0 && r.Height() > 0) << c;
        EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right &&
                    r.bottom <= area.bottom)
            << c;
    }
    // Stop is left out of the size check and only has to exist.
    EXPECT_NE(p->FindSubControl(name::kStop), nullptr);
}

TEST_F(MacroPanelTest, TheMenuOffersEveryItemThePanelActsOn) {
    std::string error;
    // The shipped menu is loaded so that every item name the panel handles is checked to exist in
    // it.
    auto menu = ui::CMenuWnd::Load(ui.context, CMacroControlUI::kMenuLayout, &error);
    ASSERT_NE(menu, nullptr) << error;
    AddMacros(1);
    panel->InsertEvents({{kDown, kMacroKey, 4, 0}});
    for (const char* item : {"redio_previous_record_time",
                             "redio_previous_constant_time",
                             "redio_previous_ignore_time",
                             "redio_later_record_time",
                             "redio_later_constant_time",
                             "redio_later_ignore_time",
                             "macro_action_edit",
                             "left_down",
                             "left_up",
                             "middle_down",
                             "middle_up",
                             "right_down",
                             "right_up",
                             "forward_down",
                             "forward_up",
                             "back_down",
                             "back_up",
                             "left_click",
                             "middle_click",
                             "right_click",
                             "forward_click",
                             "back_click"}) {
        EXPECT_NE(menu->Find(item), nullptr) << item;
        Actions().SelectItem(0, false);
        EXPECT_TRUE(panel->HandleMenuCommand(item, *device)) << item;
        // Some items start a capture, so StopCapture returns the panel to idle before the next
        // item.
        panel->StopCapture();
    }
    // A name the panel does not handle returns false.
    EXPECT_FALSE(panel->HandleMenuCommand("about_menu", *device));
}

}  // namespace
}  // namespace halvorn
