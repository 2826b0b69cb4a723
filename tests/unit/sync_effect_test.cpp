/*
 * Checks the sync lighting step function. It covers the tick period derived from a speed level,
 * and how StepSyncEffect turns a stored record, a mutable SyncEffectState and a millisecond clock
 * into a colour and brightness for each style. The state is reused across calls within a test, so
 * each expectation depends on the steps before it.
 */
#include "models/lighting/sync_effect.h"

#include <gtest/gtest.h>

#include "models/lighting/light_tables.h"

namespace halvorn::lighting {
namespace {

// Builds a record with speed 0, light 4 (which the blinking test expects at full 255 brightness)
// and a fixed colour of 10, 20, 30, so each test changes only the fields it is about.
SyncEffectRecord Record(SyncStyle style) {
    return {.style = static_cast<uint8_t>(style),
            .light = 4,
            .speed = 0,
            .fx = 1,
            .multiColor = 0,
            .red = 10,
            .green = 20,
            .blue = 30};
}

TEST(SyncEffectTest, StepPeriodFollowsTheSpeedLevel) {
    EXPECT_EQ(SyncStepTicks(0), 28);
    EXPECT_EQ(SyncStepTicks(4), 7);
    EXPECT_EQ(SyncStepTicks(9), 7);  // a corrupted level acts as 4
    // A negative level is expected to give the same 28 ticks as level 0.
    EXPECT_EQ(SyncStepTicks(-1), 28);
    EXPECT_EQ(SyncStepMs(2), 36);
}

TEST(SyncEffectTest, StaticAndOffAndUnknownStyles) {
    SyncEffectState state;
    SyncEffectRecord dim = Record(SyncStyle::kStatic);
    dim.light = 1;
    EXPECT_EQ(StepSyncEffect(state, dim, 0), (SyncLight{{10, 20, 30}, BrightnessMultiplier(1)}));
    EXPECT_EQ(StepSyncEffect(state, Record(SyncStyle::kOff), 0), SyncLight{});
    SyncEffectRecord unknown = Record(SyncStyle::kStatic);
    unknown.style = 9;
    EXPECT_EQ(StepSyncEffect(state, unknown, 0), SyncLight{});
}

TEST(SyncEffectTest, BreathingWalksThePulseCurveAndCyclesColours) {
    SyncEffectState state;
    SyncEffectRecord record = Record(SyncStyle::kBreathing);
    // Each call advances the phase by one, and the brightness is the pulse curve at the new phase,
    // scaled to the full 255.
    for (int i = 1; i <= 5; ++i) {
        const SyncLight light = StepSyncEffect(state, record, 0);
        EXPECT_EQ(state.phase, i);
        EXPECT_EQ(light.brightness, Scale(kPulseCurve[i], 255));
        EXPECT_EQ(light.colour, (Rgb{10, 20, 30}));
    }
    // With the colour cycle the hue moves on while a breath begins.
    record.multiColor = 1;
    // From phase 127 the expectations are WheelColor 16, then 32, then 32 again: the hue advances
    // on the two steps around the start of a breath and then holds.
    state = {.phase = 127};
    EXPECT_EQ(StepSyncEffect(state, record, 0).colour, WheelColor(16));
    EXPECT_EQ(StepSyncEffect(state, record, 0).colour, WheelColor(32));
    EXPECT_EQ(StepSyncEffect(state, record, 0).colour, WheelColor(32));
}

TEST(SyncEffectTest, BlinkingTogglesAfterTwoHundredMillisecondsPerTick) {
    // The light starts on and was last toggled at 1000 ms. At 7 ticks the next toggle is due at
    // 2400, so 2399 is still on and 2400 turns the light off.
    SyncEffectState state{.blinkOn = true, .lastToggleMs = 1000};
    SyncEffectRecord record = Record(SyncStyle::kBlinking);
    record.speed = 4;  // 7 ticks: 1400 ms
    record.multiColor = 1;
    state.hue = 182;
    EXPECT_EQ(StepSyncEffect(state, record, 2399).brightness, 255);
    EXPECT_EQ(StepSyncEffect(state, record, 2400), SyncLight{});
    EXPECT_EQ(state.hue, 0);  // 182 + 14 reaches 192: back to the first colour
    // The next toggle falls 1400 ms later, at 3800, and turns the light back on with the hue moved
    // 14 places on from 0.
    const SyncLight on = StepSyncEffect(state, record, 3800);
    EXPECT_EQ(on.colour, WheelColor(14));
    // A clock that goes back starts the wait again instead of toggling.
    EXPECT_EQ(StepSyncEffect(state, record, 100).brightness, 255);
    EXPECT_EQ(state.lastToggleMs, 100u);
}

TEST(SyncEffectTest, WheelStepsOnePlaceEitherWay) {
    SyncEffectState state;
    SyncEffectRecord record = Record(SyncStyle::kWheel);
    // fx 1 steps the wheel forward from 0 to 1. fx 0 steps back, to 0 and then round to 191, the
    // last of 192 places.
    EXPECT_EQ(StepSyncEffect(state, record, 0).colour, WheelColor(1));
    record.fx = 0;
    EXPECT_EQ(StepSyncEffect(state, record, 0).colour, WheelColor(0));
    EXPECT_EQ(StepSyncEffect(state, record, 0).colour, WheelColor(191));
}

}  // namespace
}  // namespace halvorn::lighting
