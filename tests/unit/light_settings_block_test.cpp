// The pad's settings block as held, written and read.

#include "models/light_settings_block.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvorn::light_block {
namespace {

// Codes that differ from their indices, so that a swap shows.
const std::vector<EffectListEntry> kEffects = {
    {"wave", true, 10}, {"cycle", true, 11}, {"breathing", true, 12}, {"static", true, 13}};

TEST(LightSettingsBlock, ReadAndWriteOffsetsUseTheirOwnStrides) {
    EXPECT_EQ(ReadOffset(0), 0);
    EXPECT_EQ(WriteOffset(0), 0);
    EXPECT_EQ(ReadOffset(2), 50);
    EXPECT_EQ(WriteOffset(2), 128);
    EXPECT_EQ(ReadOffset(15), 375);
    EXPECT_EQ(WriteOffset(15), 960);
}

TEST(LightSettingsBlock, TheTransferCarriesTheCodeAndTheStoredSpeedAndKeepsTheRest) {
    Block held{};
    for (std::size_t i = 9; i < held.size(); ++i) held[i] = static_cast<uint8_t>(0xA0 + i);
    LightModeRecord record;
    record.selectItem = 3;
    record.light = 2;
    record.speed = 1;
    record.fx = 1;
    record.multiColor = 1;
    record.red = 1;
    record.green = 2;
    record.blue = 3;
    held[0] = 2;
    held[4] = 0;
    held = WithLightRecord(held, record);
    EXPECT_EQ(held[1], 3);
    EXPECT_EQ(held[3], 1);
    EXPECT_EQ(held[4], 0);  // the direction is not the profile's to set here
    const Block transfer = TransferOf(held, kEffects);
    const Block want = {2,    13,   2,    3,    0,    1,    1,    2,    3,    0xA9, 0xAA,
                        0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4};
    EXPECT_EQ(transfer, want);
    EXPECT_EQ(held[1], 3);  // the held block itself does not change
}

TEST(LightSettingsBlock, ReadingTurnsCodeAndStoredSpeedBackAndKeepsTheTail) {
    std::vector<uint8_t> raw(kReadSize, 0);
    raw[0] = 7;  // the pad's own byte 0 is not the active profile
    raw[1] = 12;
    raw[2] = 3;
    raw[3] = 4;
    raw[4] = 1;
    raw[5] = 0;
    raw[6] = 0x11;
    raw[20] = 0x5A;
    const Read read = ParseRead(raw, 2, kEffects, LightModeRecord{});
    EXPECT_EQ(read.held[0], 2);
    EXPECT_EQ(read.held[1], 2);
    EXPECT_EQ(read.held[3], 0);
    EXPECT_EQ(read.held[20], 0x5A);
    EXPECT_EQ(read.light.selectItem, 2);
    EXPECT_EQ(read.light.speed, 0);
    EXPECT_EQ(read.light.fx, 1);
    EXPECT_EQ(read.light.red, 0x11);

    // A code the list lacks keeps the current effect; a wild speed reads slowest.
    raw[1] = 99;
    raw[3] = 200;
    LightModeRecord current;
    current.selectItem = 1;
    const Read odd = ParseRead(raw, 0, kEffects, current);
    EXPECT_EQ(odd.light.selectItem, 1);
    EXPECT_EQ(odd.held[1], 1);
    EXPECT_EQ(odd.light.speed, 0);
    // Too short a read changes nothing.
    EXPECT_EQ(ParseRead(std::span(raw).first(5), 0, kEffects, current).light, current);
}

}  // namespace
}  // namespace halvorn::light_block
