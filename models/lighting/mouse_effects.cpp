/*
 * Drives the mouse's 15 lights through a ten-slot step table. The wave and the run work column by
 * column over kMouseLightGrid, the reactive effect fades each light after a click, and the
 * remaining slots forward to the shared base steps. MouseEffectPass takes the period for the
 * record's speed, doubled for the run, and lets RunEffectPass decide when a step runs.
 * MouseClickReaction and the reactive step share the levels, held and colours arrays: the click
 * seeds them and each later step lowers the levels.
 */
#include "models/lighting/mouse_effects.h"

#include <algorithm>

#include "models/lighting/light_tables.h"

namespace halvorn::lighting {

// The top row holds lights 0 to 6 from left to right and the bottom row holds 13 down to 7, so the
// numbering runs round the mouse. Only the last column has a middle cell, light 14.
const std::array<std::array<int8_t, kMouseRows>, kMouseColumns> kMouseLightGrid = {{
    {0, kNoMouseLight, 13},
    {1, kNoMouseLight, 12},
    {2, kNoMouseLight, 11},
    {3, kNoMouseLight, 10},
    {4, kNoMouseLight, 9},
    {5, kNoMouseLight, 8},
    {6, 14, 7},
}};

namespace {

constexpr int kWaveSpread = 7;    // wheel entries between two columns
constexpr int kRunSpread = 12;    // wheel entries between two columns of the run
constexpr uint8_t kRunFall = 51;  // a column's level falls to 0 in five frames
constexpr uint8_t kReactiveStep = 15;
constexpr uint8_t kHeld = 1;
constexpr uint8_t kFading = 2;

Rgb RecordColour(const LightModeRecord& record) { return {record.red, record.green, record.blue}; }

template <typename Visit>
void ForEachCell(Visit visit) {
    for (int c = 0; c < kMouseColumns; ++c) {
        for (int8_t light : kMouseLightGrid[static_cast<std::size_t>(c)]) {
            // Cells marked kNoMouseLight are skipped, so each of the 15 lights is visited once,
            // together with its column.
            if (light != kNoMouseLight) visit(c, static_cast<std::size_t>(light));
        }
    }
}

void Wave(MouseEffectState& state, const LightModeRecord& record, uint64_t, LedSpan leds) {
    state.phase = PhaseStep(record.fx != 0, kWheelSize, state.phase, 1);
    const uint8_t multiplier = BrightnessMultiplier(record.light);
    ForEachCell([&](int column, std::size_t light) {
        if (light >= leds.size()) return;
        // Every cell of a column gets the same entry. Example: at phase 3, column 6 (lights 6, 14
        // and 7) reads entry 3 + 42 = 45. In single-colour mode that index is taken modulo the
        // curve size.
        const int at = state.phase + kWaveSpread * column;
        if (record.multiColor != 0) {
            SetLed(leds[light], WheelColor(at), multiplier);
        } else {
            const uint8_t level = kWaveCurve[static_cast<std::size_t>(at) % kWaveCurve.size()];
            SetLed(leds[light], RecordColour(record), Scale(level, multiplier));
        }
    });
}

void Run(MouseEffectState& state, const LightModeRecord& record, uint64_t, LedSpan leds) {
    state.phase = PhaseStep(record.fx != 0, kMouseColumns, state.phase, 1);
    const uint8_t multiplier = BrightnessMultiplier(record.light);
    ForEachCell([&](int column, std::size_t light) {
        uint8_t& level = state.levels[light];
        // The level is updated even for lights past the end of leds, so a light's fade keeps going
        // when a shorter span is passed. All seven positions are columns, so there is no pause
        // between rounds.
        level = column == state.phase ? 255 : static_cast<uint8_t>(std::max(0, level - kRunFall));
        if (light >= leds.size()) return;
        const Rgb colour =
            record.multiColor != 0 ? WheelColor(kRunSpread * column) : RecordColour(record);
        SetLed(leds[light], colour, Scale(level, multiplier));
    });
}

void Reactive(MouseEffectState& state, const LightModeRecord& record, uint64_t, LedSpan leds) {
    const uint8_t multiplier = BrightnessMultiplier(record.light);
    for (std::size_t i = 0; i < state.levels.size(); ++i) {
        uint8_t& level = state.levels[i];
        // A held light rises by 15 until it reaches 255, then starts fading. A fading light falls
        // by 15 until it reaches 0, then goes idle (0). After a click, a light at 255 needs 17
        // steps to reach 0.
        if (state.held[i] == kHeld) {
            level = static_cast<uint8_t>(std::min(255, level + kReactiveStep));
            if (level == 255) state.held[i] = kFading;
        } else if (state.held[i] == kFading) {
            level = static_cast<uint8_t>(std::max(0, level - kReactiveStep));
            if (level == 0) state.held[i] = 0;
        }
        if (i >= leds.size()) continue;
        // Colour-cycle mode shows the colour stored at the click; otherwise the light shows the
        // record's colour.
        const Rgb colour = record.multiColor != 0 ? state.colours[i] : RecordColour(record);
        SetLed(leds[i], colour, Scale(level, multiplier));
    }
}

// The steps by effect number; an empty entry has no step.
const std::array<KindStep<MouseEffectState>, 10> kSteps = {
    Wave,
    BaseSpectrum<MouseEffectState>,
    BaseBreathing<MouseEffectState>,
    BaseStatic<MouseEffectState>,
    BaseBlink<MouseEffectState>,
    Run,
    Reactive,
    BaseBreathingFourColours<MouseEffectState>,
    BaseBlinkFourColours<MouseEffectState>,
    BaseOff<MouseEffectState>,
};

}  // namespace

int MouseEffectPeriod(int effect, int speed) {
    if (effect < 0 || effect >= kMouseEffectCount) return -1;
    const int row = SlowPeriod(std::clamp(speed, 0, 4));
    // Example: speed 7 counts as 4. The run then waits twice SlowPeriod(4) frames, and every other
    // effect waits SlowPeriod(4).
    return effect == 5 ? 2 * row : row;
}

bool MouseEffectPass(MouseEffectState& state, int effect, const LightModeRecord& record,
                     uint64_t nowMs, LedSpan leds) {
    return RunEffectPass(state, kSteps, effect, MouseEffectPeriod(effect, record.speed), record,
                         nowMs, leds);
}

void MouseClickReaction(MouseEffectState& state, int effect, uint8_t hue) {
    // Clicks in any other effect change nothing. Each light is set to full level and goes straight
    // to fading, so it dims over 17 reactive steps. Light i's colour sits 12 wheel entries after
    // light i - 1's, counting from hue.
    if (effect != kMouseReactiveEffect) return;
    for (std::size_t i = 0; i < state.levels.size(); ++i) {
        state.levels[i] = 255;
        state.held[i] = kFading;
        state.colours[i] = WheelColor(hue + kRunSpread * static_cast<int>(i));
    }
}

}  // namespace halvorn::lighting
