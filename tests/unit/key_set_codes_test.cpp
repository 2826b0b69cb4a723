/*
 * Checks the pure helpers behind the key-set panel. They pack wheel and swing settings into key
 * codes and back, read number edits, and map modifier rows and captured scan codes. They also
 * describe key records for the view, give the fixed item list of each page, and keep a mouse's
 * last left button.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/keyset/key_assignment_codes.h"

namespace halvorn::keyset {
namespace {

// Byte one holds delay in the high nibble and speed in the low one, and byte two holds the count,
// negated as a signed byte when direction is 1. Traced: delay 2 and speed 5 give 0x25, and count 3
// upward gives 0xFD, which is -3.
TEST(KeySetCodesTest, WheelTurnsAreASignedCount) {
    struct Case {
        RepeatSettings settings;
        uint8_t param1;
        uint8_t param2;
    };
    const std::vector<Case> cases = {
        {{.delay = 2, .speed = 5, .count = 3, .direction = 1}, 0x25, 0xFD},
        {{.delay = 0, .speed = 0, .count = 3, .direction = 0}, 0x00, 0x03},
        {{.delay = 15, .speed = 15, .count = 127, .direction = 1}, 0xFF, 0x81},
        {{.delay = 1, .speed = 0, .count = 1, .direction = 1}, 0x10, 0xFF},
    };
    for (const Case& c : cases) {
        const KeyCode code = EncodeWheel(c.settings);
        EXPECT_EQ(code, (KeyCode{type::kWheel, c.param1, c.param2})) << c.settings.count;
        EXPECT_EQ(DecodeWheel(code), c.settings) << c.settings.count;
    }
}

TEST(KeySetCodesTest, NoWheelTurnsStayNoneInEitherDirection) {
    // Not 0x80, which the keyboard would take for 128 turns.
    EXPECT_EQ(EncodeWheel({.count = 0, .direction = 1}).low, 0);
}

// Unlike the wheel, byte two keeps the count as it is and sets bit 7 for direction: count 10 with
// direction 1 gives 0x80 | 0x0A = 0x8A.
TEST(KeySetCodesTest, SwingKeepsDirectionInBit7AndClampsItsValues) {
    const KeyCode code = EncodeSwing({.delay = 3, .speed = 9, .count = 10, .direction = 1});
    EXPECT_EQ(code, (KeyCode{type::kSwing, 0x39, 0x8A}));
    EXPECT_EQ(DecodeSwing(code),
              (RepeatSettings{.delay = 3, .speed = 9, .count = 10, .direction = 1}));
    // Out of range: brought to the nearest limit rather than masked into
    // another value (16 would otherwise become 0, 200 become 72).
    EXPECT_EQ(EncodeSwing({.delay = 16, .speed = -1, .count = 200, .direction = 0}),
              (KeyCode{type::kSwing, 0xF0, 0x7F}));
}

TEST(KeySetCodesTest, EditTextsReadAsClampedDecimalNumbers) {
    struct Case {
        const char* text;
        int expected;
    };
    // Leading spaces and a plus sign are accepted, and reading stops at the first non-digit.
    // Values below or above the range, even past the width of an int, are brought to its ends.
    const std::vector<Case> cases = {
        {"12", 12}, {" 7", 7},    {"12abc", 12},
        {"abc", 0}, {"", 0},      {"-5", 0},
        {"+3", 3},  {"999", 127}, {"99999999999999999999", 127},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadEditNumber(c.text, 0, 127), c.expected) << c.text;
    // Text with no number yields the minimum of the range, not zero.
    EXPECT_EQ(ReadEditNumber("abc", 1, 9), 1);
}

TEST(KeySetCodesTest, EveryNumberEditHasAByteSizedRange) {
    // Each listed range must fit a byte and be found again by its name through NumberEditRange.
    for (const EditRange& range : NumberEdits()) {
        EXPECT_GE(range.min, 0) << range.name;
        EXPECT_LE(range.max, 255) << range.name;
        EXPECT_EQ(NumberEditRange(range.name)->max, range.max);
    }
    EXPECT_EQ(NumberEditRange("keyset_mouseswing_delay_edit")->max, 15);
    EXPECT_FALSE(NumberEditRange("keyset_keyboard_text_edit"));
}

TEST(KeySetCodesTest, ModifierRowsOfBothHandsGiveTheSameOption) {
    // Rows 0 to 3 and rows 4 to 7 both map to options 1 to 4, so a right-hand modifier row selects
    // the same option as its left-hand one. Option 1 is bit 0x01 and option 4 is bit 0x08.
    const std::vector<int> options = {1, 2, 3, 4, 1, 2, 3, 4};
    for (int row = 0; row < 8; ++row) EXPECT_EQ(ModifierOptionOfRow(row), options[row]) << row;
    EXPECT_EQ(ModifierBitOfOption(1), 0x01);
    EXPECT_EQ(ModifierBitOfOption(4), 0x08);
    for (int option : {-1, 0, 5}) EXPECT_EQ(ModifierBitOfOption(option), 0) << option;
}

TEST(KeySetCodesTest, CapturedRightCtrlSelectsCtrlAndAKeyKeepsTheOption) {
    // The arguments are the scan code, the extended flag and the option currently chosen. Right
    // Ctrl becomes a modifier choosing option 1, with the right-hand bit 0x10 in its code and no
    // key name.
    const auto ctrl = ResolveCapturedKey(0x1D, true, 3);
    ASSERT_TRUE(ctrl);
    EXPECT_TRUE(ctrl->modifier);
    EXPECT_EQ(ctrl->option, 1);
    EXPECT_EQ(ctrl->code, (KeyCode{type::kKey, 0x10, 0}));
    EXPECT_TRUE(ctrl->nameKey.empty());

    // A plain key keeps the current option, so option 1 puts bit 0x01 beside key byte 0x06.
    const auto c = ResolveCapturedKey(0x2E, false, 1);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->modifier);
    EXPECT_EQ(c->option, 1);
    EXPECT_EQ(c->nameKey, "keyboard_key_C");
    EXPECT_EQ(c->code, (KeyCode{type::kKey, 0x01, 0x06}));

    // A negative option is brought up to 0. Unknown scan codes, and C with the extended flag, give
    // no result.
    EXPECT_EQ(ResolveCapturedKey(0x2E, false, -1)->option, 0);
    EXPECT_FALSE(ResolveCapturedKey(0x2E, true, 0));  // no extended C
    EXPECT_FALSE(ResolveCapturedKey(0x7F, false, 0));
    EXPECT_FALSE(ResolveCapturedKey(0x12E, false, 0));
}

TEST(KeySetCodesTest, KeyRecordsShowOneModifierAndTheKey) {
    struct Case {
        KeyCode code;
        int option;
        std::string nameKey;
        bool clearParams;
        bool clearModifier;
    };
    // A modifier byte of 0x03 holds two bits and can't be shown as one option, so the view picks
    // option 0 and asks to clear the modifier. A zero record gives option -1 and asks to clear the
    // parameters.
    const std::vector<Case> cases = {
        {{0x20, 0x00, 0x06}, 0, "keyboard_key_C", false, false},
        {{0x20, 0x01, 0x06}, 1, "keyboard_key_C", false, false},
        {{0x20, 0x10, 0x00}, 1, "", false, false},  // right Ctrl alone
        {{0x20, 0x03, 0x06}, 0, "keyboard_key_C", false, true},
        {{0x20, 0x00, 0x00}, -1, "", true, false},
    };
    for (const Case& c : cases) {
        const KeyView view = ViewOfKeyRecord(c.code);
        EXPECT_EQ(view.option, c.option) << c.code.Packed();
        EXPECT_EQ(view.nameKey, c.nameKey) << c.code.Packed();
        EXPECT_EQ(view.clearParams, c.clearParams) << c.code.Packed();
        EXPECT_EQ(view.clearModifier, c.clearModifier) << c.code.Packed();
    }
}

TEST(KeySetCodesTest, FixedListsMatchTheirCombos) {
    // Each size matches the items of that page's combo. The swing page has no fixed list, and a
    // code missing from a list has row -1.
    EXPECT_EQ(FixedList(page::kMouseButton).size(), 5u);
    EXPECT_EQ(FixedList(page::kDpi).size(), 3u);
    EXPECT_EQ(FixedList(page::kMedia).size(), 18u);
    EXPECT_EQ(FixedList(page::kSystem).size(), 3u);
    EXPECT_EQ(FixedList(page::kCombination).size(), 11u);
    EXPECT_TRUE(FixedList(page::kSwing).empty());
    EXPECT_EQ(FixedList(page::kCombination)[4], (KeyCode{type::kKey, 0x01, 0x06}));  // Ctrl+C
    EXPECT_EQ(FixedListRow(page::kMedia, {type::kMedia, 0x8A, 0x01}), 17);
    EXPECT_EQ(FixedListRow(page::kMouseButton, {type::kMouseButton, 0x02, 0}), 2);
    EXPECT_EQ(FixedListRow(page::kSystem, {type::kSystem, 0x08, 0}), -1);
    EXPECT_EQ(PageOfType(type::kMacroRepeat), page::kMacro);
    EXPECT_EQ(PageOfType(0xA0), -1);
}

TEST(KeySetCodesTest, TheLastLeftButtonOfAMouseCannotBeEdited) {
    const KeyCode left{type::kMouseButton, 0x01, 0};
    const KeyCode right{type::kMouseButton, 0x02, 0};
    // Key 0 is the only left button, so editing it is refused until another key, here key 2, is
    // also a left button.
    std::vector<KeyAssignRecord> keys = {{0, left, left}, {1, right, right}, {2, right, right}};
    EXPECT_FALSE(MayEditMouseKey(keys, 0));
    EXPECT_TRUE(MayEditMouseKey(keys, 1));
    keys[2].assignment = left;
    EXPECT_TRUE(MayEditMouseKey(keys, 0));
}

}  // namespace
}  // namespace halvorn::keyset
