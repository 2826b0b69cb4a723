#include "models/lighting/mouse_effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "models/lighting/light_tables.h"

namespace halvorn::lighting {
namespace {

TEST(MouseEffectPeriod, RowsBySpeedAndTheRunTwiceAsSlow) {
    const int rows[] = {8, 6, 4, 2, 1};
    for (int speed = 0; speed < 5; ++speed) {
        for (int effect : {0, 1, 2, 3, 4, 6, 7, 8, 9}) {
            EXPECT_EQ(MouseEffectPeriod(effect, speed), rows[speed]) << effect;
        }
        EXPECT_EQ(MouseEffectPeriod(5, speed), 2 * rows[speed]);
    }
    EXPECT_EQ(MouseEffectPeriod(3, 9), 1);  // speeds above 4 count as 4
    EXPECT_EQ(MouseEffectPeriod(10, 0), -1);
    EXPECT_EQ(MouseEffectPeriod(-1, 0), -1);
}

// The wave in colour cycle: each column 7 wheel entries on from the one
// before, the whole moving one entry per step.
TEST(MouseEffectPass, TheWaveSpreadsTheWheelOverTheSevenColumns) {
    LightModeRecord record;
    record.multiColor = 1;
    record.fx = 1;
    record.light = 4;
    record.speed = 4;  // a step every frame
    MouseEffectState state;
    std::vector<LedEntry> leds(kMouseLightCount);
    ASSERT_TRUE(MouseEffectPass(state, 0, record, 1, leds));
    for (int c = 0; c < kMouseColumns; ++c) {
        const Rgb want = WheelColor(1 + 7 * c);
        for (int8_t light : kMouseLightGrid[static_cast<std::size_t>(c)]) {
            if (light < 0) continue;
            const LedEntry& led = leds[static_cast<std::size_t>(light)];
            EXPECT_EQ((Rgb{led.red, led.green, led.blue}), want) << "column " << c;
        }
    }
}

TEST(MouseEffectPass, StepsOnlyWhenThePeriodIsReachedAndOtherNumbersHaveNoStep) {
    LightModeRecord record;
    record.light = 4;
    record.red = 200;
    record.speed = 0;  // eight frames
    MouseEffectState state;
    std::vector<LedEntry> leds(kMouseLightCount);
    for (uint64_t t = 1; t < 8; ++t) ASSERT_TRUE(MouseEffectPass(state, 3, record, t, leds));
    EXPECT_EQ(leds[0].red, 0);
    ASSERT_TRUE(MouseEffectPass(state, 3, record, 8, leds));
    EXPECT_EQ(leds[0].red, 200);
    EXPECT_EQ(leds[14].brightness, 255);
    EXPECT_FALSE(MouseEffectPass(state, 10, record, 9, leds));
}

// A click in the reactive effect: full level at once, then down by 15 a step.
TEST(MouseEffectPass, AClickLightsEveryLightThatThenFades) {
    LightModeRecord record;
    record.light = 4;
    record.speed = 4;
    record.red = 255;
    MouseEffectState state;
    std::vector<LedEntry> leds(kMouseLightCount);
    MouseClickReaction(state, kMouseReactiveEffect, 0);
    ASSERT_TRUE(MouseEffectPass(state, kMouseReactiveEffect, record, 1, leds));
    EXPECT_EQ(leds[7].brightness, Scale(240, BrightnessMultiplier(4)));
    MouseClickReaction(state, 3, 0);  // another effect: no reaction
    ASSERT_TRUE(MouseEffectPass(state, kMouseReactiveEffect, record, 2, leds));
    EXPECT_EQ(leds[7].brightness, Scale(225, BrightnessMultiplier(4)));
}

}  // namespace
}  // namespace halvorn::lighting
