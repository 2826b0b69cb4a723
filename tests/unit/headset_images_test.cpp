// The headset's memory images: the settings block held and as sent, and
// the output reports of a light frame.

#include "models/headset_images.h"

#include <gtest/gtest.h>

#include "tools/vdev/headset_reports.h"

namespace halvorn::headset {
namespace {

std::vector<EffectListEntry> Effects() {
    // Codes that differ from the indices, so that a swap shows.
    return {{"a", true, 10}, {"b", true, 11}, {"c", true, 12}, {"d", true, 13}};
}

// Values are scaled by brightness and capped at 247. At full brightness 255 and 248 both send 247,
// 247 sends 246 and 200 sends 199, so each value comes out one lower. At brightness 128, 255 sends
// 127.
TEST(HeadsetLightValue, ScalesByBrightnessAndStopsAt247) {
    struct Case {
        uint8_t value, brightness, sent;
    };
    for (const Case& c : {Case{255, 255, 247}, Case{255, 0, 0}, Case{200, 255, 199},
                          Case{248, 255, 247}, Case{247, 255, 246}, Case{255, 128, 127}}) {
        EXPECT_EQ(LightValue(c.value, c.brightness), c.sent)
            << int(c.value) << " at " << int(c.brightness);
    }
}

TEST(HeadsetLightFrame, EveryReportPassesTheHeadsetsCheckAndBuildsTheFrame) {
    std::vector<lighting::LedEntry> leds(kLightCount);
    for (int i = 0; i < kLightCount; ++i) {
        // Each light gets its own colour, so a byte placed under the wrong light or channel fails
        // the comparison below.
        leds[static_cast<std::size_t>(i)] = {static_cast<uint8_t>(255 - i),
                                             static_cast<uint8_t>(10 * i), 255, 255, 0};
    }
    const LightFrame frame = BuildLightFrame(leds);
    vdev::HeadsetLightFrame shown{};
    // Every report must pass the virtual headset's check before it is applied. Afterwards each
    // controller must hold every light's capped value.
    for (const LightReport& report : frame) {
        const auto check = vdev::CheckHeadsetLightReport(report);
        ASSERT_TRUE(check.valid) << check.problem;
        vdev::ApplyHeadsetLightReport(shown, check.part, report);
    }
    for (const auto& controller : shown) {
        for (int i = 0; i < kLightCount; ++i) {
            const auto& led = leds[static_cast<std::size_t>(i)];
            EXPECT_EQ(controller[static_cast<std::size_t>(i)],
                      (std::array<uint8_t, 3>{LightValue(led.red, 255), LightValue(led.green, 255),
                                              LightValue(led.blue, 255)}))
                << "light " << i;
        }
    }
}

TEST(HeadsetLightFrame, FewerLightsThanThirteenAreDark) {
    const std::vector<lighting::LedEntry> leds(3, {255, 255, 255, 255, 0});
    const LightFrame frame = BuildLightFrame(leds);
    // Byte 4 of the first report belongs to a lit white light, so it holds 247, while byte 7 is a
    // fourth, absent light and stays 0. The second report's byte 4 is 0 although all three lights
    // are white, so it belongs to a light beyond the three.
    EXPECT_EQ(frame[0][4], 247);
    EXPECT_EQ(frame[0][7], 0);
    EXPECT_EQ(frame[1][4], 0);
}

TEST(HeadsetSettingsBlock, ReadTakesIndexAndLevelAndTransferGivesThemBack) {
    std::vector<uint8_t> read(kBlockReadSize);
    for (std::size_t i = 0; i < read.size(); ++i) read[i] = static_cast<uint8_t>(0x40 + i);
    read[1] = 12;  // code of index 2
    read[3] = 1;   // stored 4 - speed
    // The second argument becomes held[0], and read[0] is not used for it. The last argument is
    // the index kept when the code is unknown, as the case further down shows.
    const auto held = ParseSettingsBlock(read, 2, Effects(), 0);
    ASSERT_TRUE(held);
    EXPECT_EQ((*held)[0], 2);
    EXPECT_EQ((*held)[1], 2);
    EXPECT_EQ((*held)[3], 3);
    // Transfer maps the index back to its code and the speed back to its stored form, and copies
    // bytes 9 onward unchanged.
    const SettingsBlock sent = TransferBlock(*held, Effects());
    EXPECT_EQ(sent[1], 12);
    EXPECT_EQ(sent[3], 1);
    for (std::size_t i = 9; i < kBlockSize; ++i) EXPECT_EQ(sent[i], read[i]) << i;
    // An unknown code keeps the index the page had.
    read[1] = 99;
    EXPECT_EQ((*ParseSettingsBlock(read, 0, Effects(), 1))[1], 1);
    // A read of only 20 bytes yields no block.
    EXPECT_FALSE(ParseSettingsBlock(std::span(read).first(20), 0, Effects(), 0));
}

TEST(HeadsetSettingsBlock, TheLightRecordFillsOnlyItsBytes) {
    SettingsBlock held{};
    held.fill(0xEE);
    LightModeRecord record;
    record.selectItem = 1;
    record.light = 2;
    record.speed = 3;
    record.fx = 9;
    record.multiColor = 1;
    record.red = 4;
    record.green = 5;
    record.blue = 6;
    // Only bytes 1 to 3 and 5 to 8 are written: selectItem, light, speed, multiColor and the three
    // colours. fx=9 appears in none of them, and the held speed is stored as given.
    TakeLightRecord(held, record);
    EXPECT_EQ(held[0], 0xEE);
    EXPECT_EQ(held[4], 0xEE);  // the direction is not the headset's
    EXPECT_EQ((std::vector<uint8_t>{held[1], held[2], held[3], held[5], held[6], held[7], held[8]}),
              (std::vector<uint8_t>{1, 2, 3, 1, 4, 5, 6}));
    for (std::size_t i = 9; i < kBlockSize; ++i) EXPECT_EQ(held[i], 0xEE);
    // Reading the record back from the held block gives the red just written.
    EXPECT_EQ(LightRecordOf(held, {}).red, 4);
}

}  // namespace
}  // namespace halvorn::headset
