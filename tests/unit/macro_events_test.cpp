/*
 * Tests the conversions behind macro recording that need no window: from hook scan codes, mouse
 * messages, menu item names and moves to MacroEvent rows, and from delay texts to delays. It also
 * covers the state kept while recording, which is a filter for held keys and a clock for pauses.
 * The remaining tests cover how key assignment records are renumbered when a macro is deleted and
 * how rows round-trip through text. Each test calls free functions or small value types directly,
 * with tables of cases where the inputs vary.
 */
#include "panels/macro/macro_events.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "panels/macro/macro_action_row.h"
#include "platform/input/hook_records.h"

namespace halvorn::macro {
namespace {

constexpr MacroAction kDown = MacroAction::kDown;
constexpr MacroAction kUp = MacroAction::kUp;

TEST(MacroEventsTest, KeysBecomeUsagesAndModifiersBecomeBits) {
    struct Case {
        uint32_t scanCode;
        bool extended;
        std::optional<MacroEvent> expected;
    };
    // The extended flag chooses between keys that share a scan code. A scan code with no key, or
    // an extended form of a key that has none, gives nullopt.
    const std::vector<Case> cases = {
        {0x1E, false, MacroEvent{kDown, kMacroKey, 0x04, 0}},       // A
        {0x1C, true, MacroEvent{kDown, kMacroKey, 0x58, 0}},        // keypad Enter
        {0x1D, false, MacroEvent{kDown, kMacroModifier, 0x01, 0}},  // left Ctrl
        {0x1D, true, MacroEvent{kDown, kMacroModifier, 0x10, 0}},   // right Ctrl
        {0x38, true, MacroEvent{kDown, kMacroModifier, 0x40, 0}},   // right Alt
        {0x00, false, std::nullopt},
        {0x1E, true, std::nullopt},  // no E0-prefixed A
        {0x1FE, false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyEvent(c.scanCode, c.extended, true), c.expected)
            << std::hex << c.scanCode << " " << c.extended;
    }
    // The press flag only sets the action: releasing A gives the same key row with kUp.
    EXPECT_EQ(KeyEvent(0x1E, false, false), (MacroEvent{kUp, kMacroKey, 0x04, 0}));
}

TEST(MacroEventsTest, MouseMessagesMapToButtonBits) {
    struct Case {
        uint32_t message;
        uint32_t xButton;
        std::optional<MacroEvent> expected;
    };
    // X buttons are told apart by their number: 1 maps to 0x08 and 2 to 0x10. Any other number, a
    // move or a wheel message gives no event.
    const std::vector<Case> cases = {
        {input::kLeftButtonDown, 0, MacroEvent{kDown, kMacroMouseButton, 0x01, 0}},
        {input::kLeftButtonUp, 0, MacroEvent{kUp, kMacroMouseButton, 0x01, 0}},
        {input::kRightButtonDown, 0, MacroEvent{kDown, kMacroMouseButton, 0x02, 0}},
        {input::kMiddleButtonUp, 0, MacroEvent{kUp, kMacroMouseButton, 0x04, 0}},
        {input::kXButtonDown, 2, MacroEvent{kDown, kMacroMouseButton, 0x10, 0}},
        {input::kXButtonUp, 1, MacroEvent{kUp, kMacroMouseButton, 0x08, 0}},
        {input::kXButtonDown, 3, std::nullopt},
        {input::kXButtonDown, 0, std::nullopt},
        {input::kMouseMove, 0, std::nullopt},
        {input::kWheel, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MouseEvent(c.message, c.xButton), c.expected) << std::hex << c.message;
    }
}

TEST(MacroEventsTest, MenuItemsGiveOneEventOrAClick) {
    // Names ending in _down or _up give one event, and _click gives a down followed by an up.
    // Names without one of these endings give nothing.
    EXPECT_EQ(MenuEvents("forward_down"),
              (std::vector<MacroEvent>{{kDown, kMacroMouseButton, 0x10, 0}}));
    EXPECT_EQ(MenuEvents("back_up"), (std::vector<MacroEvent>{{kUp, kMacroMouseButton, 0x08, 0}}));
    EXPECT_EQ(MenuEvents("middle_click"),
              (std::vector<MacroEvent>{{kDown, kMacroMouseButton, 0x04, 0},
                                       {kUp, kMacroMouseButton, 0x04, 0}}));
    EXPECT_TRUE(MenuEvents("left").empty());
    EXPECT_TRUE(MenuEvents("left_double").empty());
    EXPECT_TRUE(MenuEvents("macro_action_edit").empty());
}

TEST(MacroEventsTest, MovesCarryTheirDirectionAndADistanceOfOneByte) {
    // Left and Up are downs, Right and Down are ups, on the X and Y move kinds. The distance is
    // clamped to 0..kMaxMoveDistance, so 300 gives the maximum and -4 gives 0.
    EXPECT_EQ(MoveEvent(MoveDirection::kLeft, 10), (MacroEvent{kDown, kMacroMoveX, 10, 0}));
    EXPECT_EQ(MoveEvent(MoveDirection::kRight, 10), (MacroEvent{kUp, kMacroMoveX, 10, 0}));
    EXPECT_EQ(MoveEvent(MoveDirection::kUp, 3), (MacroEvent{kDown, kMacroMoveY, 3, 0}));
    EXPECT_EQ(MoveEvent(MoveDirection::kDown, 300).button, kMaxMoveDistance);
    EXPECT_EQ(MoveEvent(MoveDirection::kDown, -4).button, 0);
}

TEST(MacroEventsTest, AHeldKeyIsRecordedOnceUntilReleased) {
    // The filter keys on scan code and extended flag together. It remembers each held key until
    // that key is released or Reset is called.
    KeyRepeatFilter filter;
    EXPECT_TRUE(filter.Accept(0x1E, false, true));
    EXPECT_FALSE(filter.Accept(0x1E, false, true));  // auto-repeat
    EXPECT_TRUE(filter.Accept(0x1D, true, false));   // another key's release
    EXPECT_FALSE(filter.Accept(0x1E, false, true));  // A still held
    EXPECT_TRUE(filter.Accept(0x1E, false, false));  // released
    EXPECT_TRUE(filter.Accept(0x1E, false, true));   // pressed again
    EXPECT_TRUE(filter.Accept(0x1E, true, true));    // same scan code, extended: another key
    // Reset forgets held keys, so the extended key still held from the line above is accepted
    // again.
    filter.Reset();
    EXPECT_TRUE(filter.Accept(0x1E, true, true));
}

TEST(MacroEventsTest, MeasuredPausesAreTheTimeSinceTheLastActionWithinLimits) {
    DelayClock clock;
    // Start sets the mode, the fixed delay and the starting tick. Next returns the time since the
    // previous stamp, capped at kMaxMacroDelay.
    clock.Start(TimeMode::kMeasured, 50, 1000);
    EXPECT_EQ(clock.Next(1300), 300);
    EXPECT_EQ(clock.Next(1420), 120);
    EXPECT_EQ(clock.Next(1420 + 70000), kMaxMacroDelay);
    EXPECT_EQ(clock.Next(1000), 0);  // stamped before the last one
    // The difference is taken in unsigned arithmetic, so from 0xFFFFFF00 to 0x40 it is 0x100 +
    // 0x40 = 0x140 and not a negative number.
    clock.Start(TimeMode::kMeasured, 50, 0xFFFFFF00u);
    EXPECT_EQ(clock.Next(0x40u), 0x140);  // the tick count wrapped
}

TEST(MacroEventsTest, FixedAndNoPauseIgnoreTheClock) {
    DelayClock clock;
    // A fixed delay of 70000 is capped at kMaxMacroDelay, and in kNone mode every pause is 0
    // whatever the ticks.
    clock.Start(TimeMode::kFixed, 70000, 0);
    EXPECT_EQ(clock.Next(5), kMaxMacroDelay);
    clock.Start(TimeMode::kFixed, 80, 0);
    EXPECT_EQ(clock.Next(5000), 80);
    clock.Start(TimeMode::kNone, 80, 0);
    EXPECT_EQ(clock.Next(5000), 0);
}

TEST(MacroEventsTest, DelayTextsAreClampedNumbers) {
    struct Case {
        std::string text;
        int delay;
    };
    // Surrounding spaces are trimmed. Any other non-digit, including a sign or an inner space,
    // gives 0, and any number above 65535, however long, gives 65535.
    const std::vector<Case> cases = {
        {"120", 120}, {" 7 ", 7}, {"0", 0},  {"65535", 65535}, {"70000", 65535},
        {"", 0},      {"abc", 0}, {"-5", 0}, {"12x", 0},       {"99999999999999999999", 65535},
        {"-", 0},     {"1 2", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDelayText(c.text), c.delay) << '"' << c.text << '"';
}

// Builds a record whose default assignment is {0x20, 0, 0x04} unless given. FixUpDeletedMacro
// resets keys to this default.
KeyAssignRecord Key(uint16_t position, KeyCode assignment, KeyCode defaults = {0x20, 0, 0x04}) {
    return {position, assignment, defaults};
}

TEST(MacroEventsTest, DeletingAMacroRenumbersTheKeysThatNameLaterOnes) {
    // Deleting macro 1: keys 1 and 4 name it and go back to their default. Key 2 names macro 2 and
    // becomes 1. Key 0 names an earlier macro and stays, as do the records starting 0x20 or 0x30.
    std::vector<KeyAssignRecord> keys = {
        Key(0, {0x70, 0, 1}), Key(1, {0x70, 1, 2}), Key(2, {0x71, 2, 5}),
        Key(3, {0x20, 0, 9}), Key(4, {0x71, 1, 3}), Key(5, {0x30, 2, 0}),
    };
    EXPECT_TRUE(FixUpDeletedMacro(keys, 1));
    const std::vector<KeyAssignRecord> expected = {
        Key(0, {0x70, 0, 1}), Key(1, {0x20, 0, 0x04}), Key(2, {0x71, 1, 5}),
        Key(3, {0x20, 0, 9}), Key(4, {0x20, 0, 0x04}), Key(5, {0x30, 2, 0}),
    };
    EXPECT_EQ(keys, expected);
    EXPECT_FALSE(FixUpDeletedMacro(keys, 4));  // nothing names 4 or later
    EXPECT_EQ(keys, expected);
}

TEST(MacroEventsTest, UsesMacroLooksAtBothMacroTypes) {
    const std::vector<KeyAssignRecord> keys = {Key(0, {0x71, 2, 3}), Key(1, {0x20, 1, 0})};
    // Only the record starting 0x71 names macro 2, so it alone counts as a use.
    EXPECT_TRUE(UsesMacro(keys, 2));
    EXPECT_FALSE(UsesMacro(keys, 1));  // a modifier's bit is no macro number
}

TEST(MacroEventsTest, RowTextsRoundTripAndNameTheirKeys) {
    const MacroEvent event{kUp, kMacroModifier, 0x02, 65535};
    // Rows convert to one line of text and back. Empty or malformed text gives nullopt.
    EXPECT_EQ(EventFromText(EventToText(event)), event);
    EXPECT_EQ(EventToText(event).find('\n'), std::string::npos);
    EXPECT_EQ(EventFromText(""), std::nullopt);
    EXPECT_EQ(EventFromText("[1]"), std::nullopt);
    // EventNameKey gives a name key per kind and code, and an empty string for a button bit it
    // does not know.
    EXPECT_EQ(EventNameKey({kDown, kMacroKey, 0x04, 0}), "keyboard_key_A");
    EXPECT_EQ(EventNameKey({kDown, kMacroModifier, 0x02, 0}), "keyboard_key_LShift");
    EXPECT_EQ(EventNameKey({kDown, kMacroMouseButton, 0x10, 0}), "mouse_key_forward");
    EXPECT_EQ(EventNameKey({kUp, kMacroMoveY, 9, 0}), "mouse_move_to_down_text");
    EXPECT_EQ(EventNameKey({kDown, kMacroMouseButton, 0x20, 0}), "");
}

}  // namespace
}  // namespace halvorn::macro
