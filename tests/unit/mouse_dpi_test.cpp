// The conversion between a DPI stage's value and the DPI the user reads and
// types, and the stage colour.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "models/mouse_dpi.h"

namespace halvorn::mouse {
namespace {

// Fields run sensor, step, highest, lowest, as the information-block test shows; value v shows
// lowest + v * step, so 9 shows 100 + 9 * 50 = 550.
constexpr DpiScale kPlain{0x3395, 50, 520, 100};
// With this sensor, the test data step by 100 up to value 48 (4800) and by 200 above it: 49 shows
// 5000, 50 shows 5200.
constexpr DpiScale kWide{kWideStepSensor, 100, 120, 0};

// Bytes 9 and 10, low byte first, give the sensor; byte 11 the step; bytes 12 and 13, low byte
// first, the highest value (0x0208 = 520); byte 14 the lowest.
TEST(MouseDpiTest, ScaleComesFromTheInformationBlock) {
    std::array<uint8_t, 34> info{};
    info[9] = 0x25;
    info[10] = 0x33;
    info[11] = 100;
    info[12] = 0x08;  // 520
    info[13] = 0x02;
    info[14] = 0x32;  // 50
    const DpiScale scale = DpiScaleOfInfo(info);
    EXPECT_EQ(scale.sensor, kWideStepSensor);
    EXPECT_EQ(scale.step, 100);
    EXPECT_EQ(scale.highest, 520);
    EXPECT_EQ(scale.lowest, 50);
    // Eight bytes end before byte 9, so no field can be read and step comes back 0.
    EXPECT_EQ(DpiScaleOfInfo(std::span(info).first(8)).step, 0) << "a short block is no scale";
}

// The typed DPI can differ from the shown one, because typing rounds down and clamps to a value
// before it is shown.
struct Case {
    const char* name;
    DpiScale scale;
    int typed;
    int value;
    int shown;  // the DPI of the value
};

// Clamping works on the value: 999999 becomes 520, which shows 100 + 520 * 50 = 26100; empty,
// negative and too-small inputs all become value 0, which shows the lowest.
TEST(MouseDpiTest, TypedDpiBecomesAStageValue) {
    const Case cases[] = {
        {"k 50, m 100: 575 rounds down", kPlain, 575, 9, 550},
        {"exact", kPlain, 600, 10, 600},
        {"below the lowest", kPlain, 20, 0, 100},
        {"empty box", kPlain, 0, 0, 100},
        {"negative", kPlain, -300, 0, 100},
        {"past the highest", kPlain, 999999, 520, 26100},
        {"wide: below the corner", kWide, 4800, 48, 4800},
        {"wide: between the corner and the first wide step", kWide, 4900, 48, 4800},
        {"wide: first wide step", kWide, 5000, 49, 5000},
        {"wide: 5200 stays on 50", kWide, 5200, 50, 5200},
        {"wide: 5400", kWide, 5400, 51, 5400},
        {"wide: 5399 rounds down", kWide, 5399, 50, 5200},
        {"wide: clamped to a highest of 50", {kWideStepSensor, 100, 50, 0}, 5400, 50, 5200},
        {"other sensor counts in its step past 5000", {0x3395, 100, 120, 0}, 5400, 54, 5400},
        {"step 0: counted as 1", {0, 0, 100, 10}, 60, 50, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DpiToStage(c.scale, c.typed), c.value);
        EXPECT_EQ(StageToDpi(c.scale, c.value), c.shown);
    }
}

TEST(MouseDpiTest, StageValueShowsItsDpi) {
    EXPECT_EQ(StageToDpi(kPlain, 10), 600);
    EXPECT_EQ(StageToDpi(kWide, 48), 4800);
    EXPECT_EQ(StageToDpi(kWide, 49), 5000);
    EXPECT_EQ(StageToDpi(kWide, 50), 5200);
    // 9999 is above the highest of 520, so it shows what 520 shows.
    EXPECT_EQ(StageToDpi(kPlain, 9999), StageToDpi(kPlain, 520)) << "clamped to the highest";
    EXPECT_EQ(StageToDpi(kPlain, -4), 100);
    // With every field zero, step 0 counts as 1 and the lowest is 0, so 7 maps to 7 in both
    // directions.
    EXPECT_EQ(StageToDpi({0, 0, 0, 0}, 7), 7) << "no information: nothing divides by zero";
    EXPECT_EQ(DpiToStage({0, 0, 0, 0}, 7), 7);
}

// Leaving a box as it shows must keep the stage: every value a slider can
// take comes back from its own DPI.
TEST(MouseDpiTest, EveryValueRoundTrips) {
    // The set covers step 0, step 1, step 255, a highest of 0 and a lowest above zero, with both
    // sensor kinds.
    const DpiScale scales[] = {
        kPlain,
        kWide,
        {kWideStepSensor, 50, 300, 50},
        {kWideStepSensor, 255, 1000, 400},
        {kWideStepSensor, 0, 200, 0},
        {0x3395, 1, 2000, 0},
        {0x3395, 0, 0, 0},
    };
    for (const DpiScale& scale : scales) {
        SCOPED_TRACE(::testing::Message() << "sensor " << scale.sensor << " step " << scale.step
                                          << " highest " << scale.highest);
        // Starting at -1 lets a first DPI of 0 pass the strictly-greater check.
        int previous = -1;
        // ASSERT stops a scale at its first failing value instead of reporting every later one.
        for (int v = 0; v <= HighestStage(scale); ++v) {
            const int dpi = StageToDpi(scale, v);
            ASSERT_EQ(DpiToStage(scale, dpi), v) << "value " << v << " shown as " << dpi;
            ASSERT_GT(dpi, previous) << "value " << v;
            previous = dpi;
        }
    }
}

// Channels are clamped to 0 to 255: -5 becomes 0 and 300 becomes 255.
TEST(MouseDpiTest, ColourChannelsAreClamped) {
    DpiStageRecord stage;
    stage.SetDpiX(40);
    const DpiStageRecord coloured = WithStageColour(stage, -5, 300, 128);
    EXPECT_EQ(coloured.red, 0);
    EXPECT_EQ(coloured.green, 255);
    EXPECT_EQ(coloured.blue, 128);
    EXPECT_EQ(coloured.DpiX(), 40) << "the colour leaves the DPI";
    // The alpha passed in does not come back: StageArgb reports 0xFF over the same red, green and
    // blue.
    const DpiStageRecord picked = WithStageArgb(stage, 0x80123456);
    EXPECT_EQ(StageArgb(picked), 0xFF123456u);
}

}  // namespace
}  // namespace halvorn::mouse
