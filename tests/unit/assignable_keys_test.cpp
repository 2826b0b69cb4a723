/*
 * Checks the fixed table of assignable keys through its lookup functions: the name of each row,
 * the type byte and two parameter bytes each row carries, the reverse search from those three
 * bytes to a row, and a scan-code table that runs row for row beside the keyboard rows. Rows are
 * pinned by index in several tests, so inserting or reordering table rows breaks them. Searches
 * give a row index, and AssignableKeyName turns a row with no entry into an empty string, which is
 * how the no-match cases are written.
 */
#include "models/keys/assignable_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace halvorn {
namespace {

// The cases sample the first and last rows of several runs; rows 143 and -1 lie outside the table
// and both give an empty name, so out-of-range rows are answered rather than rejected.
TEST(AssignableKeyName, ListsTheNameKeysInRowOrder) {
    struct Case {
        int row;
        const char* name;
    };
    const Case cases[] = {
        {0, "keyboard_key_LCtrl"},
        {7, "keyboard_key_RWin"},
        {8, "keyboard_key_A"},
        {33, "keyboard_key_Z"},
        {34, "keyboard_key_1"},
        {43, "keyboard_key_0"},
        {53, "keyboard_key_xiegang"},
        {57, "keyboard_key_<"},
        {58, "keyboard_key_."},
        {60, "keyboard_key_Caplk"},
        {73, "keyboard_key_Print Scr"},
        {91, "keyboard_key_Num Enter"},
        {113, "keyboard_key_K42"},
        {114, "keyboard_key_Launch App2"},
        {115, "keyboard_key_Browaer Home"},
        {130, "wed_stop"},
        {131, "keyboard_key_Launch Media Select"},
        {132, "keyboard_key_Power"},
        {135, "keyboard_key_M1"},
        {140, "keyboard_key_FN"},
        {141, "keyboard_key_GM"},
        {142, "keyboard_key_COLOR"},
        {143, ""},
        {-1, ""},
    };
    // Streaming the row makes a failure name which case broke.
    for (const Case& c : cases) EXPECT_EQ(AssignableKeyName(c.row), c.name) << c.row;
}

// Keyboard rows are type 0x20; modifier rows hold a one-bit mask in param1 (row 3 would hold 0x08)
// and zero in param2, while the other keyboard rows hold zero in param1 and their own value in
// param2.
TEST(AssignableKeyTable, GroupsTheRowsByType) {
    const auto& table = AssignableKeyTable();
    std::set<uint8_t> usages;
    for (int row = 0; row < kKeyboardKeyRows; ++row) {
        EXPECT_EQ(table[row].type, 0x20) << row;
        if (row < kModifierRows) {
            EXPECT_EQ(table[row].param1, 1 << row) << row;
            EXPECT_EQ(table[row].param2, 0) << row;
        } else {
            EXPECT_EQ(table[row].param1, 0) << row;
            // insert reports false for a value already in the set, so two keyboard rows with one
            // param2 fail here.
            EXPECT_TRUE(usages.insert(table[row].param2).second) << "usage twice, row " << row;
        }
    }
    // Zero is never a keyboard row's param2, not even once.
    EXPECT_FALSE(usages.contains(0));

    // The eighteen media keys are the consumer usages the media list offers.
    std::set<int> media;
    // param2 is taken as the high byte and param1 as the low byte: param1 0xCD with param2 0 gives
    // 0xCD, and param1 0x21 with param2 0x02 gives 0x221.
    for (int row = kKeyboardKeyRows; row < 132; ++row) {
        EXPECT_EQ(table[row].type, 0x30) << row;
        media.insert(table[row].param2 << 8 | table[row].param1);
    }
    EXPECT_EQ(media, (std::set<int>{0x183, 0xCD, 0xB7, 0xB6, 0xB5, 0xEA, 0xE9, 0xE2, 0x223, 0x227,
                                    0x226, 0x224, 0x225, 0x22A, 0x221, 0x194, 0x192, 0x18A}));
    for (int row = 132; row < 135; ++row) {
        EXPECT_EQ(table[row].type, 0x40);
        // Rows 132, 133 and 134 carry the masks 1, 2 and 4.
        EXPECT_EQ(table[row].param1, 1 << (row - 132));
    }
    for (int row = 135; row < 140; ++row) {
        EXPECT_EQ(table[row].type, 0xD0);
        EXPECT_EQ(table[row].param1, 0xA2);
        // Rows 135 to 139 number their param2 from 1 to 5.
        EXPECT_EQ(table[row].param2, row - 134);
    }
    // The last two checked rows share type 0xA0 and differ only in param1.
    EXPECT_EQ(table[140].type, 0xA0);
    EXPECT_EQ(table[140].param1, 0x01);
    EXPECT_EQ(table[141].type, 0xA0);
    EXPECT_EQ(table[141].param1, 0x1B);
}

// Each case finds its row by name with a linear scan, so these checks hold wherever the row sits;
// two names may share a virtualKey, as "/" and K42 both use 0xBF.
TEST(AssignableKeyTable, UsesTheStandardCodesOfTheNamedKeys) {
    struct Case {
        const char* name;
        uint16_t virtualKey;
        uint8_t param1;
        uint8_t param2;
    };
    const Case cases[] = {
        {"keyboard_key_LCtrl", 0xA2, 0x01, 0x00},
        {"keyboard_key_RAlt", 0xA5, 0x40, 0x00},
        {"keyboard_key_A", 0x41, 0, 0x04},
        {"keyboard_key_1", 0x31, 0, 0x1E},
        {"keyboard_key_0", 0x30, 0, 0x27},
        {"keyboard_key_Esc", 0x1B, 0, 0x29},
        {"keyboard_key_`", 0xC0, 0, 0x35},
        {"keyboard_key_/", 0xBF, 0, 0x38},
        {"keyboard_key_F12", 0x7B, 0, 0x45},
        {"keyboard_key_Pause", 0x13, 0, 0x48},
        {"keyboard_key_Up", 0x26, 0, 0x52},
        {"keyboard_key_Num /", 0x6F, 0, 0x54},
        {"keyboard_key_Num 1", 0x61, 0, 0x59},
        {"keyboard_key_Num 0", 0x60, 0, 0x62},
        {"keyboard_key_App", 0x5D, 0, 0x65},
        {"keyboard_key_K14", 0xFF, 0, 0x89},
        {"keyboard_key_K42", 0xBF, 0, 0x32},
        {"keyboard_key_Media Play Pause", 0xB3, 0xCD, 0},
        {"keyboard_key_Browser Search", 0xAA, 0x21, 0x02},
        {"wed_stop", 0xA9, 0x26, 0x02},
        {"keyboard_key_Sleep", 0x5F, 0x02, 0},
    };
    for (const Case& c : cases) {
        int row = 0;
        while (row < kAssignableKeyRows && AssignableKeyName(row) != c.name) ++row;
        // ASSERT stops the whole test at the first name not in the table, so later cases go
        // unchecked.
        ASSERT_LT(row, kAssignableKeyRows) << c.name;
        const AssignableKey& key = AssignableKeyTable()[row];
        EXPECT_EQ(key.virtualKey, c.virtualKey) << c.name;
        EXPECT_EQ(key.param1, c.param1) << c.name;
        EXPECT_EQ(key.param2, c.param2) << c.name;
    }
}

// All three bytes must match: swapping the parameters of Media Play Pause finds nothing, and a
// miss gives -1 while a hit on row 0 gives 0, a valid row.
TEST(FindAssignableKey, MatchesTypeAndBothParameters) {
    EXPECT_EQ(AssignableKeyName(FindAssignableKey(0x30, 0xCD, 0x00)),
              "keyboard_key_Media Play Pause");
    EXPECT_EQ(AssignableKeyName(FindAssignableKey(0x40, 0x01, 0x00)), "keyboard_key_Power");
    EXPECT_EQ(AssignableKeyName(FindAssignableKey(0xA0, 0x01, 0x00)), "keyboard_key_FN");
    EXPECT_EQ(FindAssignableKey(0x20, 0x01, 0x00), 0);
    EXPECT_EQ(FindAssignableKey(0x20, 0x00, 0x00), -1);
    EXPECT_EQ(FindAssignableKey(0x30, 0x00, 0xCD), -1);
}

// Entries share the row index with the assignable table and must carry the same virtualKey;
// uniqueness is of the pair of scan code and extended flag, so one scan code may appear twice if
// the flag differs.
TEST(ScanCodeTable, ParallelsTheKeyboardRowsWithUniqueCodes) {
    std::set<std::pair<int, int>> seen;
    for (int row = 0; row < kScanCodeRows; ++row) {
        const ScanCodeEntry& entry = ScanCodeTable()[row];
        EXPECT_EQ(entry.virtualKey, AssignableKeyTable()[row].virtualKey) << row;
        EXPECT_NE(entry.scanCode, 0) << row;
        EXPECT_TRUE(seen.insert({entry.scanCode, entry.extended}).second) << "twice, row " << row;
    }
}

// Only bit 0 of flags selects the extended code, so 3 acts as 1 and 2 as 0; a scan code with no
// row for that flag gives an empty name.
TEST(FindScanCode, TellsKeysApartByTheExtendedFlag) {
    struct Case {
        uint8_t scanCode;
        int flags;
        const char* name;  // empty: no row
    };
    const Case cases[] = {
        {0x1C, 0, "keyboard_key_Enter"},
        {0x1C, 1, "keyboard_key_Num Enter"},
        {0x45, 0, "keyboard_key_Pause"},
        {0x45, 1, "keyboard_key_Num Lock"},
        {0x1D, 0, "keyboard_key_LCtrl"},
        {0x1D, 1, "keyboard_key_RCtrl"},
        {0x38, 1, "keyboard_key_RAlt"},
        {0x5B, 1, "keyboard_key_LWin"},
        {0x35, 1, "keyboard_key_Num /"},
        {0x35, 0, "keyboard_key_/"},
        {0x37, 1, "keyboard_key_Print Scr"},
        {0x37, 0, "keyboard_key_Num *"},
        {0x4B, 1, "keyboard_key_Left"},
        {0x4B, 0, "keyboard_key_Num 4"},
        {0x2B, 0, "keyboard_key_xiegang"},
        {0x1E, 0, "keyboard_key_A"},
        {0x58, 0, "keyboard_key_F12"},
        {0x56, 0, "keyboard_key_K45"},
        {0x1C, 3, "keyboard_key_Num Enter"},  // only bit 0 is the flag
        {0x1C, 2, "keyboard_key_Enter"},
        {0x1E, 1, ""},
        {0x00, 0, ""},
    };
    for (const Case& c : cases) {
        // std::hex prints the scan code in hexadecimal in the failure message.
        EXPECT_EQ(AssignableKeyName(FindScanCode(c.scanCode, c.flags)), c.name)
            << std::hex << int(c.scanCode) << "/" << c.flags;
    }
}

}  // namespace
}  // namespace halvorn
