/*
 * Checks how a keyboard's key code table decides its board layout. Tables are written as KeyCode
 * lists and flattened by TableOf into the byte form that BuildKeyPositionMap reads. KeysOnKeyboard
 * turns the position map into the KeySet of key indices present, and DecideBoardLayout works on
 * that set. Factory tables are the full KeyCodeTable with chosen indices left out.
 */
#include "models/keyboard_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace halvorn::keyboard {
namespace {

// Three bytes per key, in type, high, low order; an empty list gives an empty table.
std::vector<uint8_t> TableOf(const std::vector<KeyCode>& codes) {
    std::vector<uint8_t> table;
    for (const KeyCode& code : codes) table.insert(table.end(), {code.type, code.high, code.low});
    return table;
}

// Every key of the factory order but `left out`.
std::vector<KeyCode> FactoryBut(const std::set<int>& leftOut) {
    std::vector<KeyCode> codes;
    for (int i = 0; i < kKeyIndexCount; ++i) {
        if (!leftOut.count(i)) codes.push_back(KeyCodeTable()[static_cast<std::size_t>(i)]);
    }
    return codes;
}

// A code of type 0x20 with high byte 0 and the usage in the low byte. The tests call {0x20, 0, 0}
// an empty cell.
KeyCode Usage(uint8_t usage) { return {0x20, 0x00, usage}; }

KeySet KeysOf(const std::vector<KeyCode>& codes) {
    const auto table = TableOf(codes);
    // The key count is codes.size(), one key for every three table bytes.
    return KeysOnKeyboard(BuildKeyPositionMap(table), codes.size());
}

// Key indices by their factory code.
const std::set<int> kJisKeys = {79, 80, 81, 82, 83, 100, 101, 103};
constexpr int kBackslash = 55;
constexpr int kNonUsHash = 62;
constexpr int kNonUsBackslash = 102;

// a is taken by value, so the shared kJisKeys set is never changed.
std::set<int> With(std::set<int> a, std::initializer_list<int> more) {
    a.insert(more);
    return a;
}

struct LayoutCase {
    const char* name;
    std::vector<KeyCode> table;
    BoardLayout expected;
};

// gtest prints a parameter through this overload, so failures show the case name instead of raw
// bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class DecideBoardLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DecideBoardLayoutTest, FromTheKeysOfTheTable) {
    EXPECT_EQ(DecideBoardLayout(KeysOf(GetParam().table)), GetParam().expected);
}

// Ansi drops the JIS keys and both ISO keys, and Iso drops the JIS keys and backslash. ISO still
// wins with only one of its two keys left. A table with every key is JIS. Tables with no marking
// key, with only empty cells, or with nothing at all fall back to kUs. The name lambda turns each
// case name into the test name, so names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Tables, DecideBoardLayoutTest,
    ::testing::Values(
        LayoutCase{"Ansi", FactoryBut(With(kJisKeys, {kNonUsHash, kNonUsBackslash})),
                   BoardLayout::kUs},
        LayoutCase{"Iso", FactoryBut(With(kJisKeys, {kBackslash})), BoardLayout::kIso},
        LayoutCase{"IsoWithoutTheKeyBesideShift",
                   FactoryBut(With(kJisKeys, {kBackslash, kNonUsBackslash})), BoardLayout::kIso},
        LayoutCase{"IsoWithoutTheKeyBesideEnter",
                   FactoryBut(With(kJisKeys, {kBackslash, kNonUsHash})), BoardLayout::kIso},
        LayoutCase{"Jis", FactoryBut({kBackslash, kNonUsBackslash}), BoardLayout::kJis},
        // The Japanese keys tell JIS even beside the ISO keys.
        LayoutCase{"EveryKey", FactoryBut({}), BoardLayout::kJis},
        LayoutCase{
            "PartialWithTheIsoKey", {Usage(0x29), Usage(0x04), Usage(0x64)}, BoardLayout::kIso},
        LayoutCase{"PartialWithLang1Only", {Usage(0x90)}, BoardLayout::kJis},
        LayoutCase{"PartialWithYenOnly", {Usage(0x29), Usage(0x89)}, BoardLayout::kJis},
        LayoutCase{
            "PartialWithoutMarks", {Usage(0x29), Usage(0x04), Usage(0x31)}, BoardLayout::kUs},
        LayoutCase{"OnlyEmptyCells", {{0x20, 0, 0}, {0x20, 0, 0}}, BoardLayout::kUs},
        LayoutCase{"NoTable", {}, BoardLayout::kUs}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeysOnKeyboardTest, AreTheKeysOfTheTableOnceEach) {
    // Esc, two empty cells, A.
    const KeySet keys = KeysOf({Usage(0x29), {0x20, 0, 0}, {0x20, 0, 0}, Usage(0x04)});
    // Esc comes out as key index 0 and A as index 64.
    EXPECT_TRUE(keys.test(0));
    EXPECT_TRUE(keys.test(64));
    // The keyless indices share the first empty cell: it counts once, for the lowest.
    EXPECT_TRUE(keys.test(18));
    for (int keyless : {19, 20, 104, 126, 169}) EXPECT_FALSE(keys.test(keyless)) << keyless;
    // Three keys: Esc, A, and the single empty cell counted at index 18.
    EXPECT_EQ(keys.count(), 3u);
}

TEST(KeysOnKeyboardTest, TheFnFallbackIsNoKeyOfTheKeyboard) {
    // A long table without the Fn code: the fallback position 113 belongs
    // to another key; a short one: 113 lies beyond the table.
    std::vector<KeyCode> longTable = FactoryBut({110});
    // The table must reach position 113 so that the fallback lands on a real other key, not past
    // the end.
    ASSERT_GT(longTable.size(), 113u);
    EXPECT_FALSE(KeysOf(longTable).test(kFnKeyIndex));
    EXPECT_FALSE(KeysOf({Usage(0x29)}).test(kFnKeyIndex));
    // With the Fn code as the table's second cell, the Fn index counts even in a two-key table.
    EXPECT_TRUE(KeysOf({Usage(0x29), {0xA0, 0x01, 0x00}}).test(kFnKeyIndex));
}

TEST(BoardLayoutNameTest, NamesThePicturesLayouts) {
    // The same strings the keyboard picture's ShowLayout is called with.
    EXPECT_EQ(BoardLayoutName(BoardLayout::kUs), "us");
    EXPECT_EQ(BoardLayoutName(BoardLayout::kIso), "iso");
    EXPECT_EQ(BoardLayoutName(BoardLayout::kJis), "jis");
}

}  // namespace
}  // namespace halvorn::keyboard
