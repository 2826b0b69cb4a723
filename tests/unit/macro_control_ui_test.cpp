/*
 * Exercises the macro panel's recording and row editing through the shared MacroPanelTest page,
 * which supplies the panel, a device double, click and key helpers, and counters for captures and
 * stops. Recording tests start a capture with the Start button or a menu command. They then feed
 * hook messages with explicit tick stamps through Key and Mouse, whose first argument is the
 * capture kind, and compare the rows that result. Each row is a MacroEvent of action, kind, code
 * and delay. Editing tests change rows with buttons, menu commands and delay edits, then compare
 * both RowEvents on screen and Stored, which reads back the macro as saved.
 */
#include "panels/macro/macro_control_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/macro_panel_page.h"

namespace halvorn {
namespace {

using namespace halvorn::testing;  // the page, its doubles and the key names

// --- Recording -----------------------------------------------------------------

TEST_F(MacroPanelTest, AHeldKeyRecordsOnePressAndOneRelease) {
    AddMacros(1);
    ASSERT_TRUE(ClickOn(name::kStart));
    EXPECT_EQ(captures, std::vector<int>{kEnd});
    // Only the first press becomes a row. Its delay is the pause until the next action, 1420 −
    // 1300 = 120, and the release keeps 0 because nothing follows it yet.
    Key(kEnd, input::kKeyDown, kScanA, 1300);
    Key(kEnd, input::kKeyDown, kScanA, 1330);  // auto-repeat
    Key(kEnd, input::kKeyDown, kScanA, 1360);
    Key(kEnd, input::kKeyUp, kScanA, 1420);
    // The repeats are no actions: the press lasts from 1300 to 1420.
    EXPECT_EQ(panel->RowEvents(),
              (std::vector<MacroEvent>{{kDown, kMacroKey, 0x04, 120}, {kUp, kMacroKey, 0x04, 0}}));
}

TEST_F(MacroPanelTest, MeasuredDelaysAreThePausesAfterEachAction) {
    AddMacros(1);
    tick = 5000;
    ASSERT_TRUE(ClickOn(name::kStart));
    // Capturing swaps Start for Stop and locks the name list and Save. The Stop click below undoes
    // each of these.
    EXPECT_FALSE(Control(name::kStart).IsVisible());
    EXPECT_TRUE(Control(name::kStop).IsVisible());
    EXPECT_FALSE(Control(name::kNameList).IsMouseEnabled());
    EXPECT_FALSE(Control(name::kSave).IsEnabled());
    Key(kEnd, input::kKeyDown, kScanA, 5300);  // 300 ms after the start
    Key(kEnd, input::kKeyUp, kScanA, 5420);
    // The 300 ms between the start and the first key belong to no row, because each delay is the
    // pause after its own action. The press gets 5420 − 5300 = 120 and the release gets 0.
    const std::vector<MacroEvent> expected = {{kDown, kMacroKey, 0x04, 120},
                                              {kUp, kMacroKey, 0x04, 0}};
    EXPECT_EQ(panel->RowEvents(), expected);
    EXPECT_EQ(DelayEdit(0).GetText(), "120");

    // Stop ends the capture and counts exactly one stop. It also re-enables the list, Save, Rename
    // and the delay edits, and leaves the recorded rows saved.
    ASSERT_TRUE(ClickOn(name::kStop));
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(panel->IsCapturing());
    EXPECT_TRUE(Control(name::kStart).IsVisible());
    EXPECT_TRUE(Control(name::kNameList).IsMouseEnabled());
    EXPECT_TRUE(Control(name::kSave).IsEnabled());
    EXPECT_TRUE(Control(name::kRename).IsEnabled());
    EXPECT_TRUE(DelayEdit(0).IsMouseEnabled());
    EXPECT_EQ(Stored(0), expected);
}

TEST_F(MacroPanelTest, FixedModeLimitsTheFixedDelayAndGivesItToEveryPause) {
    AddMacros(1);
    Control<ui::COptionUI>(name::kCheckTime).Selected(true, false);
    Control(name::kFixedTimeEdit).SetText("70000");
    ASSERT_TRUE(ClickOn(name::kStart));
    // Starting clamps the typed 70000 to 65535 and writes the clamped value back into the edit.
    EXPECT_EQ(Control(name::kFixedTimeEdit).GetText(), "65535");
    EXPECT_EQ(panel->FixedDelay(), 65535);
    Key(kEnd, input::kKeyDown, kScanA, 1001);
    Key(kEnd, input::kKeyUp, kScanA, 1002);
    // In fixed mode every row gets the fixed delay, the last one too, even though the key was held
    // for only 1 ms.
    EXPECT_EQ(panel->RowEvents(), (std::vector<MacroEvent>{{kDown, kMacroKey, 0x04, 65535},
                                                           {kUp, kMacroKey, 0x04, 65535}}));
}

TEST_F(MacroPanelTest, RecordingBeforeARowKeepsItsSelectionAndItsNeighboursDelays) {
    AddMacros(1);
    // InsertEvents gives each inserted row the panel's fixed delay of 50, whatever delay the event
    // carries; the other tests show the same 50.
    panel->InsertEvents(macro::MenuEvents("left_click"));  // two rows, 50 ms each
    ASSERT_EQ(Actions().GetCount(), 2);
    Actions().SelectItem(1, false);
    ASSERT_TRUE(panel->HandleMenuCommand(name::kBeforeMeasured, *device));
    EXPECT_EQ(captures, std::vector<int>{input::capture_kind::kMacroBefore});
    Key(8, input::kKeyDown, kScanA, 3000);  // 2 s after the start: nobody's pause
    Key(8, input::kKeyUp, kScanA, 3040);
    // The inserted press takes 3040 − 3000 = 40 and the inserted release takes 0, while both
    // neighbours keep their 50. The selected up-click moves from row 1 to row 3, and the selection
    // stays on it.
    EXPECT_EQ(panel->RowEvents(), (std::vector<MacroEvent>{{kDown, kMacroMouseButton, 1, 50},
                                                           {kDown, kMacroKey, 0x04, 40},
                                                           {kUp, kMacroKey, 0x04, 0},
                                                           {kUp, kMacroMouseButton, 1, 50}}));
    EXPECT_EQ(panel->SelectedRow(), 3);
}

TEST_F(MacroPanelTest, RecordingAfterARowFollowsTheNewRows) {
    AddMacros(1);
    panel->InsertEvents(macro::MenuEvents("right_click"));
    Actions().SelectItem(0, false);
    ASSERT_TRUE(panel->HandleMenuCommand(name::kAfterNone, *device));
    Key(16, input::kKeyDown, kScanB, 9000);
    Key(16, input::kKeyUp, kScanB, 9500);
    EXPECT_EQ(panel->RowEvents(), (std::vector<MacroEvent>{{kDown, kMacroMouseButton, 2, 50},
                                                           {kDown, kMacroKey, 0x05, 0},
                                                           {kUp, kMacroKey, 0x05, 0},
                                                           {kUp, kMacroMouseButton, 2, 50}}));
    // Insertion after a row moves the selection to the last recorded row, the release at index 2.
    EXPECT_EQ(panel->SelectedRow(), 2);
    Key(kEnd, input::kKeyDown, kScanA, 9600);  // a message of another kind
    // Still four rows: a message tagged with a capture kind other than the active one adds
    // nothing.
    EXPECT_EQ(Actions().GetCount(), 4);
}

TEST_F(MacroPanelTest, TheStopClickAndRepeatedMouseMessagesAreNotRecorded) {
    AddMacros(1);
    // Hook points are in screen coordinates. With the origin at (100, 50), onStop shifts the Stop
    // button's client centre by that amount so that it lands on the button.
    panel->SetScreenOrigin([] { return ui::Point{100, 50}; });
    ASSERT_TRUE(ClickOn(name::kStart));
    ui.manager.Layout();
    const ui::Point stop = ui::testing::CentreOf(Control(name::kStop));
    const ui::Point onStop{stop.x + 100, stop.y + 50};
    Mouse(kEnd, input::kLeftButtonDown, onStop);
    Mouse(kEnd, input::kLeftButtonUp, onStop);
    // Both halves of the click on Stop are dropped, so stopping leaves no trace in the macro.
    EXPECT_EQ(Actions().GetCount(), 0);
    Mouse(kEnd, input::kRightButtonDown, onStop);
    Mouse(kEnd, input::kRightButtonDown, onStop);  // the same again
    Mouse(kEnd, input::kLeftButtonDown, {0, 0});
    panel->OnMouseHook(kEnd, input::kXButtonUp, {.mouseData = 2u << 16});
    // The repeated right press gives one row, and the left press away from Stop is kept. The X
    // button number sits in the high word of mouseData, and button 2 maps to bit 0x10, as in
    // MouseEvent.
    EXPECT_EQ(panel->RowEvents(), (std::vector<MacroEvent>{{kDown, kMacroMouseButton, 0x02, 0},
                                                           {kDown, kMacroMouseButton, 0x01, 0},
                                                           {kUp, kMacroMouseButton, 0x10, 0}}));
}

TEST_F(MacroPanelTest, ReplacingAKeyKeepsTheActionAndTheDelay) {
    AddMacros(1);
    panel->InsertEvents({{kUp, kMacroKey, 0x04, 0}});
    ASSERT_TRUE(panel->HandleMenuCommand(name::kReplaceKey, *device));
    EXPECT_EQ(captures, std::vector<int>{input::capture_kind::kMacroReplace});
    Key(32, input::kKeyDown, 0x2A, 10);  // left Shift
    // Replacing keeps the row's up action and its 50 ms delay and swaps only kind and code: left
    // Shift becomes modifier bit 0x02.
    EXPECT_EQ(panel->RowEvents(), (std::vector<MacroEvent>{{kUp, kMacroModifier, 0x02, 50}}));
    // A second message in the same replace capture rewrites the same row again, this time with the
    // middle button.
    Mouse(32, input::kMiddleButtonDown, {0, 0});
    EXPECT_EQ(panel->RowEvents(), (std::vector<MacroEvent>{{kUp, kMacroMouseButton, 0x04, 50}}));
    // Stopping the capture leaves the replaced row saved.
    panel->StopCapture();
    EXPECT_EQ(Stored(0), panel->RowEvents());
}

TEST_F(MacroPanelTest, NothingStartsWithoutAMacroOrWhenTheCaptureCannot) {
    // With no macro, clicking Start either fails or starts nothing, and no capture is requested at
    // all.
    EXPECT_FALSE(ClickOn(name::kStart) && panel->IsCapturing());
    EXPECT_TRUE(captures.empty());
    AddMacros(1);
    // captureOk = false makes the capture request fail. The panel asks once for kEnd, then stays
    // idle with Start visible, and later hook messages add no rows.
    captureOk = false;
    ASSERT_TRUE(ClickOn(name::kStart));
    EXPECT_EQ(captures, std::vector<int>{kEnd});
    EXPECT_FALSE(panel->IsCapturing());
    EXPECT_TRUE(Control(name::kStart).IsVisible());
    Key(kEnd, input::kKeyDown, kScanA, 1);
    EXPECT_EQ(Actions().GetCount(), 0);
}

TEST_F(MacroPanelTest, ReloadingTheListEndsARecordingAndKeepsIt) {
    AddMacros(1);
    ASSERT_TRUE(ClickOn(name::kStart));
    Key(kEnd, input::kKeyDown, kScanA, 1100);
    Key(kEnd, input::kKeyUp, kScanA, 1200);
    panel->LoadMacroList();  // the device reloads its page
    // Reloading stops the capture, counted as one stop, and keeps the two rows recorded so far
    // both stored and shown.
    EXPECT_FALSE(panel->IsCapturing());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(Stored(0).size(), 2u);
    EXPECT_EQ(panel->RowEvents().size(), 2u);
}

// --- Editing rows --------------------------------------------------------------

TEST_F(MacroPanelTest, LeftClickGoesAfterTheSelectedRowWithTheFixedDelay) {
    AddMacros(1);
    panel->InsertEvents({{kDown, kMacroKey, 0x04, 0}, {kUp, kMacroKey, 0x04, 0}});
    Actions().SelectItem(0, false);
    // A menu click is inserted as a down and an up after the selected row, each with the fixed
    // delay 50.
    ASSERT_TRUE(panel->HandleMenuCommand("left_click", *device));
    const std::vector<MacroEvent> expected = {{kDown, kMacroKey, 0x04, 50},
                                              {kDown, kMacroMouseButton, 0x01, 50},
                                              {kUp, kMacroMouseButton, 0x01, 50},
                                              {kUp, kMacroKey, 0x04, 50}};
    EXPECT_EQ(panel->RowEvents(), expected);
    EXPECT_EQ(DelayEdit(1).GetText(), "50");
    EXPECT_EQ(DelayEdit(2).GetText(), "50");
    // The selection moves to the last inserted row, and the result is saved at once without
    // pressing Save.
    EXPECT_EQ(panel->SelectedRow(), 2);
    EXPECT_EQ(Stored(0), expected);
}

TEST_F(MacroPanelTest, ATypedDelayOfSeventyThousandIsStoredAs65535) {
    AddMacros(1);
    panel->InsertEvents({{kDown, kMacroKey, 0x04, 0}});
    ui.manager.Layout();
    ui::CEditUI& edit = DelayEdit(0);
    edit.SetText("");
    ASSERT_TRUE(TypeText(edit, "70000"));
    ui.manager.SetFocus(nullptr);  // killfocus: the edit's range, then the save
    // The edit limits 70000 to 65535 before the save, so the stored delay matches the text shown.
    EXPECT_EQ(edit.GetText(), "65535");
    EXPECT_EQ(Stored(0).at(0).delay, 65535);
}

TEST_F(MacroPanelTest, ADelayThatIsNoNumberIsStoredAndShownClamped) {
    AddMacros(1);
    panel->InsertEvents({{kDown, kMacroKey, 4, 0}, {kUp, kMacroKey, 4, 0}, {kDown, 1, 1, 0}});
    DelayEdit(0).SetText("20");
    DelayEdit(2).SetText("9");
    // Rows 0 and 2 are saved with 20 and 9 first. The loop can then check that editing row 1
    // leaves them alone.
    ASSERT_EQ(panel->SaveSelectedMacro(), MacroResult::kDone);
    // For each text, focus in and then out of row 1's edit triggers the save. Every text that is
    // not a number shows and stores 0, and the one that overflows gives 65535.
    for (const std::string text : {"abc", "-5", "", "12x", "99999999999"}) {
        ui::CEditUI& edit = DelayEdit(1);
        edit.SetText(text);
        edit.SetFocus();
        ui.manager.SetFocus(nullptr);
        const int expected = text == "99999999999" ? 65535 : 0;
        EXPECT_EQ(edit.GetText(), std::to_string(expected)) << text;
        const std::vector<MacroEvent> stored = Stored(0);
        ASSERT_EQ(stored.size(), 3u);
        EXPECT_EQ(stored[0], (MacroEvent{kDown, kMacroKey, 4, 20})) << text;
        EXPECT_EQ(stored[1].delay, expected) << text;
        EXPECT_EQ(stored[2], (MacroEvent{kDown, 1, 1, 9})) << text;
    }
}

TEST_F(MacroPanelTest, MovingAndDeletingRowsIsSaved) {
    AddMacros(1);
    const MacroEvent a{kDown, kMacroKey, 4, 1}, b{kUp, kMacroKey, 4, 2}, c{kDown, 1, 1, 3},
        d{kUp, 1, 1, 4};
    panel->InsertEvents({a, b, c, d});
    // The edits are set to the events' own delays 1 to 4, replacing the inserted 50, so saved rows
    // compare equal to a to d.
    for (int i = 0; i < 4; ++i) DelayEdit(i).SetText(std::to_string(i + 1));
    Actions().SelectItem(1, false);
    struct Step {
        std::string_view button;
        std::vector<MacroEvent> rows;
        int selected;
    };
    // Starting with row 1 selected: Up at the top and Down at the bottom change nothing, while Top
    // and Bottom move the selected row to an end. The selection follows the moved row. Deleting a
    // row keeps the selection at the same index, and deleting all leaves -1.
    const std::vector<Step> steps = {
        {name::kUp, {b, a, c, d}, 0},     {name::kUp, {b, a, c, d}, 0},
        {name::kBottom, {a, c, d, b}, 3}, {name::kDown, {a, c, d, b}, 3},
        {name::kTop, {b, a, c, d}, 0},    {name::kDown, {a, b, c, d}, 1},
        {name::kDeleteRow, {a, c, d}, 1}, {name::kDeleteAll, {}, -1},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(ClickOn(s.button)) << s.button;
        EXPECT_EQ(panel->RowEvents(), s.rows) << s.button;
        EXPECT_EQ(panel->SelectedRow(), s.selected) << s.button;
        EXPECT_EQ(Stored(0), s.rows) << s.button;
    }
}

TEST_F(MacroPanelTest, MovementButtonsInsertTheDistanceTyped) {
    AddMacros(1);
    Control(name::kMoveLeftEdit).SetText("12");
    Control(name::kMoveDownEdit).SetText("300");
    Control(name::kMoveUpEdit).SetText("");
    ASSERT_TRUE(ClickOn(name::kMoveLeft));
    ASSERT_TRUE(ClickOn(name::kMoveDown));
    ASSERT_TRUE(ClickOn(name::kMoveUp));  // nothing typed: nothing inserted
    // 300 does not fit one byte, so it is written back as 255.
    EXPECT_EQ(Control(name::kMoveDownEdit).GetText(), "255");
    // Left is a down on the X move kind and Down is an up on the Y kind, each with the fixed delay
    // 50; the empty Up edit inserts nothing.
    EXPECT_EQ(Stored(0),
              (std::vector<MacroEvent>{{kDown, kMacroMoveX, 12, 50}, {kUp, kMacroMoveY, 255, 50}}));
}

TEST_F(MacroPanelTest, CancelDropsWhatWasNotSaved) {
    AddMacros(1);
    panel->InsertEvents({{kDown, kMacroKey, 4, 0}});
    DelayEdit(0).SetText("777");
    ASSERT_TRUE(ClickOn(name::kCancel));
    // Cancel reloads the stored rows, so the unsaved 777 is lost and the delay is the stored 50.
    EXPECT_EQ(panel->RowEvents(), (std::vector<MacroEvent>{{kDown, kMacroKey, 4, 50}}));
}

TEST_F(MacroPanelTest, ARightClickOnARowOpensTheActionMenu) {
    AddMacros(1);
    panel->InsertEvents({{kDown, kMacroKey, 4, 0}, {kUp, kMacroKey, 4, 0}});
    ui.manager.Layout();
    ASSERT_TRUE(RightClick(*Actions().GetItemAt(0)));
    EXPECT_EQ(menus, std::vector<std::string>{CMacroControlUI::kMenuLayout});
    // The right-click also selects the row it was made on.
    EXPECT_EQ(panel->SelectedRow(), 0);
}

}  // namespace
}  // namespace halvorn
