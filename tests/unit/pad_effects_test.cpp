// The mouse pad's effects over its 15 lights.

#include "models/lighting/pad_effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "models/lighting/light_tables.h"

namespace halvorn::lighting {
namespace {

// Checks the mouse pad's effects over its lights: the wave's colours and levels at a set phase,
// which way the phase moves, the paired effect, the running mark, and which effect numbers have a
// step period. Record builds a mode record with red 200, speed 4 and light 4, and leaves the other
// fields at their defaults. Step calls PadEffectPass once per frame with a count one above
// state.lastCount, so each call advances the effect by one step.
LightModeRecord Record(uint8_t multiColor, uint8_t fx = 1) {
    LightModeRecord record;
    record.light = 4;
    record.speed = 4;
    record.fx = fx;
    record.multiColor = multiColor;
    record.red = 200;
    return record;
}

// Puts an LED's colour into an Rgb so it can be compared with WheelColor and with literal colours.
Rgb ColourOf(const LedEntry& led) { return {led.red, led.green, led.blue}; }

// Runs `frames` steps of `effect` (speed 4 steps at every tick).
void Step(PadEffectState& state, int effect, const LightModeRecord& record, int frames,
          LedSpan leds) {
    for (int t = 1; t <= frames; ++t) {
        // A false return, which means the effect has no step, makes this fatal ASSERT end the
        // helper.
        ASSERT_TRUE(PadEffectPass(state, effect, record, state.lastCount + 1, leds));
    }
}

// With multiple colours, light 0 takes phase + 1 = 191 and each later light adds 7. For light 1
// that gives 198, which comes out as wheel position 6 after the wheel wraps. Light 14 is given as
// 190 + 1 + 7 * 14.
TEST(PadWave, AtPhase190LightZeroIsWheel191AndLightOneWheel6) {
    std::vector<LedEntry> leds(kPadLightCount);
    PadWaveLights(190, Record(1), leds);
    EXPECT_EQ(ColourOf(leds[0]), WheelColor(191));
    EXPECT_EQ(ColourOf(leds[1]), WheelColor(6));
    EXPECT_EQ(leds[1].brightness, 255);
    EXPECT_EQ(ColourOf(leds[14]), WheelColor(190 + 1 + 7 * 14));
}

// A single colour keeps the record's colour, {200, 0, 0}. The level comes from kWaveCurve at phase
// + 1 = 91 for light 0, and at (91 + 7) % 96 = 2 for light 1.
TEST(PadWave, ASingleColourTakesItsLevelFromTheWaveCurve) {
    std::vector<LedEntry> leds(kPadLightCount);
    PadWaveLights(90, Record(0), leds);
    EXPECT_EQ(ColourOf(leds[0]), (Rgb{200, 0, 0}));
    EXPECT_EQ(leds[0].brightness, Scale(kWaveCurve[91], 255));
    EXPECT_EQ(leds[1].brightness, Scale(kWaveCurve[(91 + 7) % 96], 255));
}

// fx 1 moves the phase forward and fx 0 moves it back, so one frame from 189 gives 190 or 188.
TEST(PadWave, ThePhaseMovesOneStepEitherWay) {
    for (uint8_t fx : {1, 0}) {
        PadEffectState state;
        state.phase = 189;
        std::vector<LedEntry> leds(kPadLightCount);
        Step(state, 0, Record(1, fx), 1, leds);
        EXPECT_EQ(state.phase, fx != 0 ? 190 : 188) << int(fx);
    }
}

// Effect 7 must leave light 0's colour and level alone for 40 frames, whether the record has one
// colour or several.
TEST(PadPairs, LightZeroKeepsItsColourAndLevel) {
    PadEffectState state;
    std::vector<LedEntry> leds(kPadLightCount);
    leds[0] = {.red = 9, .green = 8, .blue = 7, .brightness = 123};
    for (uint8_t multi : {1, 0}) {
        Step(state, 7, Record(multi), 40, leds);
        EXPECT_EQ(leds[0], (LedEntry{.red = 9, .green = 8, .blue = 7, .brightness = 123}));
    }
}

// The two lights of every pair in kPadLightPairs must match on each of the first 16 frames.
TEST(PadPairs, BothLightsOfAPairShowTheSame) {
    PadEffectState state;
    std::vector<LedEntry> leds(kPadLightCount);
    for (int frames = 0; frames < 16; ++frames) {
        Step(state, 7, Record(1), 1, leds);
        for (const auto& [first, second] : kPadLightPairs) {
            EXPECT_EQ(leds[first], leds[second]) << int(first) << " at frame " << frames;
        }
    }
}

// Effect 6 moves the mark on odd frames only: frame 1 gives phase 1, frame 2 holds it, and frame 3
// gives phase 2. The light just left keeps a level between 0 and full. From phase 2, 42 more
// frames move it 21 places to 23, which wraps to 0.
TEST(PadRun, TheMarkMovesEverySecondFrameOverTwentyThreePlaces) {
    PadEffectState state;
    std::vector<LedEntry> leds(kPadLightCount);
    Step(state, 6, Record(0), 1, leds);
    EXPECT_EQ(state.phase, 1);
    EXPECT_EQ(leds[1].brightness, Scale(255, 255));
    Step(state, 6, Record(0), 1, leds);
    EXPECT_EQ(state.phase, 1);  // held for a frame
    Step(state, 6, Record(0), 1, leds);
    EXPECT_EQ(state.phase, 2);
    EXPECT_EQ(leds[2].brightness, Scale(255, 255));
    EXPECT_LT(leds[1].brightness, leds[2].brightness);  // falling back
    EXPECT_GT(leds[1].brightness, 0);
    Step(state, 6, Record(0), 2 * 21, leds);
    EXPECT_EQ(state.phase, 0);  // came round over 23 places
}

// Every effect that has a period gets 8 at speed 0, 4 at speed 2 and 1 at speed 9. Effect numbers
// 5, 9 and -1 make PadEffectPass return false.
TEST(PadEffects, EveryEffectStepsAtThePeriodRowAndCustomNumbersHaveNone) {
    for (int effect : {0, 1, 2, 3, 4, 6, 7, 8}) {
        EXPECT_EQ(PadEffectPeriod(effect, 0), 8) << effect;
        EXPECT_EQ(PadEffectPeriod(effect, 2), 4) << effect;
        EXPECT_EQ(PadEffectPeriod(effect, 9), 1) << effect;
    }
    for (int effect : {5, 9, -1}) {
        PadEffectState state;
        std::vector<LedEntry> leds(kPadLightCount);
        EXPECT_FALSE(PadEffectPass(state, effect, Record(1), 1, leds)) << effect;
    }
}

}  // namespace
}  // namespace halvorn::lighting
