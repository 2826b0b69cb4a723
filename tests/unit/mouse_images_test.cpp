/*
 * Tests how a profile is packed into and read back from the mouse settings block, how the button
 * table read from the mouse maps to button positions, how shoot patterns are laid out, and how a
 * switch report value is split into profile and stage. Each test builds its inputs by hand and
 * compares against bytes or values written out in full, so the expected arrays double as a record
 * of the layouts. The effect list kEffects is shared by the builder and parser tests, because a
 * light mode's selectItem travels as that entry's code.
 */
#include "models/mouse_images.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvorn::mouse {
namespace {

using keyboard::EffectListEntry;

// The position in this list matters: selectItem 2 is written as 0x33, and code 0x44 is read back
// as selectItem 3.
const std::vector<EffectListEntry> kEffects = {
    {"wave", true, 0x11}, {"cycle", true, 0x22}, {"breath", true, 0x33}, {"static", true, 0x44}};

// xy is 1 only when X and Y differ; it is the second of the nine bytes each stage takes in the
// block.
DpiStageRecord Stage(uint8_t active, uint16_t x, uint16_t y, uint8_t r, uint8_t g, uint8_t b) {
    DpiStageRecord s;
    s.active = active;
    s.xy = x != y ? 1 : 0;
    s.SetDpiX(x);
    s.SetDpiY(y);
    s.red = r;
    s.green = g;
    s.blue = b;
    return s;
}

// The block written from a profile of three stages, screen 1920 x 1080 and
// the second correction entry selected, every byte given by hand.
TEST(MouseSettingsBlock, LaysOutAProfileOfThreeStages) {
    LightModeRecord light;
    light.selectItem = 2;
    light.light = 3;
    light.speed = 1;
    light.fx = 1;
    light.multiColor = 1;
    light.red = 0xA1;
    light.green = 0xA2;
    light.blue = 0xA3;
    const std::vector<DpiStageRecord> stages = {Stage(1, 6, 6, 255, 0, 0),
                                                Stage(1, 0x0134, 0x0256, 0, 255, 0),
                                                Stage(0, 30, 30, 0, 0, 255)};
    const std::vector<CorrectRecord> corrections = {
        {2, 4, 0, "Low"}, {4, 9, 1, "Medium"}, {6, 16, 1, "High"}};
    SettingsSource source;
    source.light = light;
    source.stages = stages;
    source.currentStage = 2;
    source.system.pollingStage = 3;
    source.corrections = corrections;
    source.activeProfile = 2;
    source.flag = 1;
    source.screenWidth = 1920;
    source.screenHeight = 1080;

    SettingsBlock expected{};
    // Byte 3 holds 4 minus the speed, so speed 1 is written as 3; bytes 11 and 12 hold the polling
    // stage (3) and the current stage (2).
    const std::vector<uint8_t> head = {2, 0x33, 3, 3, 1, 1, 0xA1, 0xA2, 0xA3, 0, 0, 3, 2, 0};
    std::copy(head.begin(), head.end(), expected.begin());
    // Each stage takes nine bytes: active, xy, X and Y low byte first (0x0134 gives 0x34, 0x01),
    // then red, green, blue. The inactive third stage is still written in full.
    const std::vector<uint8_t> stageBytes = {1, 0, 6,    0,    6,    0,    255, 0,   0,  //
                                             1, 1, 0x34, 0x01, 0x56, 0x02, 0,   255, 0,  //
                                             0, 0, 30,   0,    30,   0,    0,   0,   255};
    std::copy(stageBytes.begin(), stageBytes.end(), expected.begin() + 14);
    // Stages 3 and 4 (bytes 41 to 58) stay zero.
    expected[59] = 1;
    expected[60] = 0x80;  // 1920
    expected[61] = 0x07;
    expected[62] = 0x38;  // 1080
    expected[63] = 0x04;
    expected[64] = 9;  // CorrectMinSq of the first selected entry
    expected[65] = 4;  // its CorrectPixThresh

    EXPECT_EQ(BuildSettingsBlock(source, kEffects), expected);
}

// Both an empty list and a list with no selected entry leave the two bytes zero.
TEST(MouseSettingsBlock, WithoutASelectedCorrectionBytes64And65AreZero) {
    const std::vector<CorrectRecord> corrections = {{2, 4, 0, "Low"}, {4, 9, 0, "Medium"}};
    for (const auto& list : {std::vector<CorrectRecord>{}, corrections}) {
        SettingsSource source;
        source.corrections = list;
        const SettingsBlock block = BuildSettingsBlock(source, kEffects);
        EXPECT_EQ(block[64], 0);
        EXPECT_EQ(block[65], 0);
    }
}

// Only selectItem 3 lies among the four entries; 7, 10 and 12 all fall back to the code of entry
// 0.
TEST(MouseSettingsBlock, UserLightsAndUnknownEffectsTakeTheCodeOfEntryZero) {
    struct Case {
        uint8_t selectItem;
        uint8_t code;
    };
    for (const Case c : {Case{12, 0x11}, Case{10, 0x11}, Case{3, 0x44}, Case{7, 0x11}}) {
        SettingsSource source;
        source.light.selectItem = c.selectItem;
        EXPECT_EQ(BuildSettingsBlock(source, kEffects)[1], c.code) << int(c.selectItem);
    }
}

TEST(MouseSettingsBlock, MoreThanFiveStagesWriteFive) {
    // Byte 58 is the blue of the fifth stage; byte 59 stays 0 with flag 0, so stages six and seven
    // are not written over it.
    const std::vector<DpiStageRecord> stages(7, Stage(1, 0xFFFF, 0xFFFF, 1, 1, 1));
    SettingsSource source;
    source.stages = stages;
    source.flag = 0;
    const SettingsBlock block = BuildSettingsBlock(source, kEffects);
    EXPECT_EQ(block[14 + 9 * 4 + 8], 1);
    EXPECT_EQ(block[59], 0);  // the first byte past the fifth stage
}

TEST(MouseSettingsRead, TakesTheLightRecordAndTheStage) {
    SettingsBlock block{};
    const std::vector<uint8_t> head = {7, 0x44, 2, 1, 1, 1, 9, 8, 7, 0x5A, 0, 0, 1};
    std::copy(head.begin(), head.end(), block.begin());
    LightModeRecord current;
    current.fx = 1;
    current.selectItem = 1;
    // Byte 3 holds 1, read back as speed 4 - 1 = 3; byte 12 holds 1 and becomes the current stage.
    // In the returned block, byte 0 comes back 3 and byte 9 comes back 0.
    const SettingsRead read = ParseSettingsBlock(block, 3, current, kEffects, 3);
    EXPECT_EQ(read.block[0], 3);
    EXPECT_EQ(read.block[9], 0);
    EXPECT_EQ(read.light.selectItem, 3);
    EXPECT_EQ(read.light.light, 2);
    EXPECT_EQ(read.light.speed, 3);
    EXPECT_EQ(read.light.fx, 1);  // not read
    EXPECT_EQ(read.light.multiColor, 1);
    EXPECT_EQ(read.light.red, 9);
    EXPECT_EQ(read.light.blue, 7);
    EXPECT_EQ(read.currentStage, 1);

    // An unknown code leaves selectItem as it was in the current record, and stage 3 does not
    // exist when stages are counted from 0 to 2.
    block[1] = 0x99;  // no effect has it
    block[12] = 3;    // no such stage in a profile of three
    const SettingsRead other = ParseSettingsBlock(block, 0, current, kEffects, 3);
    EXPECT_EQ(other.light.selectItem, 1);
    EXPECT_FALSE(other.currentStage.has_value());
}

// Three bytes per entry (type, high, low), cycling through the default codes, so entry
// kButtonCount repeats entry 0's code.
std::vector<uint8_t> DefaultTable(int entries) {
    std::vector<uint8_t> table;
    for (int b = 0; b < entries; ++b) {
        const KeyCode c = Buttons()[static_cast<std::size_t>(b % kButtonCount)].defaultCode;
        table.insert(table.end(), {c.type, c.high, c.low});
    }
    return table;
}

TEST(ButtonPositionMap, IsSizedByTheReportedKeyCount) {
    // A mouse of 8 keys: the buttons it lacks have no position.
    const ButtonPositionMap few = BuildButtonPositionMap(DefaultTable(8), 8);
    for (int b = 0; b < kButtonCount; ++b) {
        EXPECT_EQ(few[static_cast<std::size_t>(b)], b < 8 ? b : kNoPosition) << b;
    }
    // 16 keys, the buttons repeating from 11: the first match wins.
    const ButtonPositionMap many = BuildButtonPositionMap(DefaultTable(16), 16);
    for (int b = 0; b < kButtonCount; ++b) EXPECT_EQ(many[static_cast<std::size_t>(b)], b);
    // A count above the table read searches only the table.
    const ButtonPositionMap shortTable = BuildButtonPositionMap(DefaultTable(4), 200);
    EXPECT_EQ(shortTable[3], 3);
    EXPECT_EQ(shortTable[4], kNoPosition);
}

TEST(ButtonPositionMap, OnlyTheFirstKeyCountEntriesCount) {
    std::vector<uint8_t> table = DefaultTable(11);
    // Swapping bytes 0 to 2 with bytes 27 to 29 trades entry 0 with entry 9: button 0's code now
    // sits at position 9 and button 9's at position 0.
    std::swap_ranges(table.begin(), table.begin() + 3, table.begin() + 27);  // left at 9
    const ButtonPositionMap map = BuildButtonPositionMap(table, 9);
    EXPECT_EQ(map[0], kNoPosition);  // at 9, past the 9 keys
    EXPECT_EQ(map[9], 0);
}

// Down and up alternate, each with type 4, code 0x20 + i and a delay of 300.
std::vector<MacroEvent> Events(int count) {
    std::vector<MacroEvent> events;
    for (int i = 0; i < count; ++i) {
        events.push_back({i % 2 == 0 ? MacroAction::kDown : MacroAction::kUp, 4, 0x20 + i, 300});
    }
    return events;
}

// Offsets count from the block start: 24 = 16 header bytes + 4 two-byte offsets; each pattern adds
// a 4-byte count and 4 bytes per event, so 24 + 4 + 8 = 36. An event is the delay low byte first
// (0x012C = 300), then the type with 0x80 added for a down, then the code.
TEST(ShootBlock, FourPatternsOfTwoTwoZeroAndZeroEvents) {
    const std::vector<std::vector<MacroEvent>> patterns = {Events(2), Events(2), {}, {}};
    const std::vector<uint8_t> block = BuildShootBlock(patterns, 1024);
    const std::vector<uint8_t> expected = {
        0xAA, 0x55, 56, 0, 4,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0,  // header
        24,   0,    36, 0, 48,   0,    52,   0,                                         // offsets
        2,    0,    0,  0, 0x2C, 0x01, 0x84, 0x20, 0x2C, 0x01, 0x04, 0x21,              // pattern 0
        2,    0,    0,  0, 0x2C, 0x01, 0x84, 0x20, 0x2C, 0x01, 0x04, 0x21,              // pattern 1
        0,    0,    0,  0,                                                              // pattern 2
        0,    0,    0,  0};                                                             // pattern 3
    EXPECT_EQ(block, expected);
}

// The memory limit is inclusive: 56 bytes fit in 56 but not in 55. 16384 events of four bytes
// reach 65536 bytes, which does not fit in 16 bits even though 1 << 20 bytes of memory would hold
// them.
TEST(ShootBlock, ABlockLargerThanTheMemoryOr16BitsIsRefused) {
    const std::vector<std::vector<MacroEvent>> patterns = {Events(2), Events(2), {}, {}};
    EXPECT_EQ(BuildShootBlock(patterns, 56).size(), 56u);
    EXPECT_TRUE(BuildShootBlock(patterns, 55).empty());
    const std::vector<std::vector<MacroEvent>> huge = {Events(16384), {}, {}, {}};
    EXPECT_TRUE(BuildShootBlock(huge, 1 << 20).empty());
}

// Per these cases, 0x10xx carries a profile in the low byte (16 gives none), while 0x11xx splits
// the low byte into stage (high nibble) and profile (low nibble). A stage past the three given
// stages gives none, and other prefixes are not switch reports.
TEST(SwitchReport, ProfileAndStage) {
    struct Case {
        uint32_t value;
        std::optional<int> profile;
        std::optional<int> stage;
        bool isSwitch;
    };
    const Case cases[] = {
        {0x1003, 3, std::nullopt, true},
        {0x100F, 15, std::nullopt, true},
        {0x1010, std::nullopt, std::nullopt, true},  // profile 16: none
        {0x1124, 4, 2, true},
        {0x1134, 4, std::nullopt, true},  // stage 3 of three stages
        {0x11F1, 1, std::nullopt, true},
        {0x0401, std::nullopt, std::nullopt, false},
        {0x1203, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto report = ParseSwitchReport(c.value, 3);
        ASSERT_EQ(report.has_value(), c.isSwitch) << std::hex << c.value;
        if (!report) continue;
        EXPECT_EQ(report->profile, c.profile) << std::hex << c.value;
        EXPECT_EQ(report->stage, c.stage) << std::hex << c.value;
    }
}

}  // namespace
}  // namespace halvorn::mouse
