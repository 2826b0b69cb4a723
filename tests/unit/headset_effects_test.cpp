// The headset's effects over its 13 lights.

#include "models/lighting/headset_effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "models/lighting/light_tables.h"

namespace halvorn::lighting {
namespace {

// Builds a record whose only varying choice is multiColor. Red 200 is the single colour, which the
// run test reads back on light 3.
LightModeRecord Record(bool multi) {
    LightModeRecord r;
    r.light = 4;
    r.speed = 4;  // a step every tick
    r.fx = 1;
    r.multiColor = multi ? 1 : 0;
    r.red = 200;
    return r;
}

// Pairs go from the outer lights inward. Step 0 has only light 0, step 1 joins lights 1 and 12,
// and step 6 joins 6 and 7. Step 7 is past the end, so both members are -1, the mark for an absent
// light.
TEST(HeadsetEffects, PairsRunFromTheOutsideInAndSkipWhatIsNotThere) {
    EXPECT_EQ(HeadsetLightPair(0), (std::array<int, 2>{0, -1}));
    EXPECT_EQ(HeadsetLightPair(1), (std::array<int, 2>{1, 12}));
    EXPECT_EQ(HeadsetLightPair(6), (std::array<int, 2>{6, 7}));
    EXPECT_EQ(HeadsetLightPair(7), (std::array<int, 2>{-1, -1}));
}

TEST(HeadsetEffects, PeriodsFollowTheSpeedAndTheCustomListHasNone) {
    // Speed 0 gives the slowest period, 8 ticks, and effect 7 at speed 4 steps every tick. Effects
    // 5, 9, 12 and -1 have no period.
    EXPECT_EQ(HeadsetEffectPeriod(0, 0), 8);
    EXPECT_EQ(HeadsetEffectPeriod(7, 4), 1);
    for (int custom : {5, 9, 12, -1}) EXPECT_EQ(HeadsetEffectPeriod(custom, 2), -1) << custom;
    HeadsetEffectState state;
    std::vector<LedEntry> leds(kHeadsetLightCount);
    // A pass of an effect without a period draws nothing and returns false.
    EXPECT_FALSE(HeadsetEffectPass(state, 5, Record(false), 1, leds));
}

TEST(HeadsetEffects, TheColourWaveSpreadsSixteenWheelEntriesPerLight) {
    HeadsetEffectState state;
    std::vector<LedEntry> leds(kHeadsetLightCount);
    // The first tick already draws the wave at full brightness. Each light's wheel entry is 16
    // past the previous light's, starting from the state's phase and wrapping at kWheelSize.
    ASSERT_TRUE(HeadsetEffectPass(state, 0, Record(true), 1, leds));
    for (int i = 0; i < kHeadsetLightCount; ++i) {
        const Rgb expected = WheelColor((state.phase + 16 * i) % kWheelSize);
        const auto& led = leds[static_cast<std::size_t>(i)];
        EXPECT_EQ((Rgb{led.red, led.green, led.blue}), expected) << i;
        EXPECT_EQ(led.brightness, 255);
    }
}

TEST(HeadsetEffects, TheRunMovesEverySecondStepAndLeavesATail) {
    HeadsetEffectState state;
    std::vector<LedEntry> leds(kHeadsetLightCount);
    // At speed 4 every tick is a step, and effect 6 moves its mark on every second step, so ticks
    // 1 to 6 leave phase 3.
    for (uint64_t tick = 1; tick <= 6; ++tick)
        HeadsetEffectPass(state, 6, Record(false), tick, leds);
    // Six steps, three moves: the mark is on light 3 with lights 2 and 1 behind it.
    EXPECT_EQ(state.phase, 3);
    // The tail fades backwards: light 3 is full, light 2 is dimmer and light 1 dimmer still, while
    // light 5 ahead stays dark.
    EXPECT_EQ(leds[3].brightness, Scale(255, 255));
    EXPECT_GT(leds[2].brightness, leds[1].brightness);
    EXPECT_LT(leds[2].brightness, leds[3].brightness);
    EXPECT_EQ(leds[5].brightness, 0);
    EXPECT_EQ(leds[3].red, 200);
}

TEST(HeadsetEffects, ThePairRunLightsBothMembersInThePairsColour) {
    HeadsetEffectState state;
    std::vector<LedEntry> leds(kHeadsetLightCount);
    // Effect 7 also moves every second step, so four ticks reach phase 2. At that phase the
    // outer-in pair is lights 2 and 11, and the multi-colour wheel entry is 24.
    for (uint64_t tick = 1; tick <= 4; ++tick)
        HeadsetEffectPass(state, 7, Record(true), tick, leds);
    ASSERT_EQ(state.phase, 2);
    const Rgb colour = WheelColor(24);
    for (int light : {2, 11}) {
        const auto& led = leds[static_cast<std::size_t>(light)];
        EXPECT_EQ((Rgb{led.red, led.green, led.blue}), colour) << light;
        EXPECT_EQ(led.brightness, Scale(255, 255)) << light;
    }
}

}  // namespace
}  // namespace halvorn::lighting
