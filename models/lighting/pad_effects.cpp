/*
 * Drives the mouse pad's 15 lights through a nine-slot step table indexed by effect number. Slot 5
 * is empty, so that effect has no period and no pass. The wave works out every light from the
 * phase alone through PadWaveLights. The two runs keep per-light fade levels and advance a mark
 * through MoveMark, which makes them move on every second step. PadEffectPass picks the period for
 * the speed and leaves the timing to RunEffectPass. The wave and both runs share one phase, so
 * each step wraps it into its own range before stepping.
 */
#include "models/lighting/pad_effects.h"

#include <algorithm>

#include "models/lighting/light_tables.h"

namespace halvorn::lighting {

const std::array<std::pair<uint8_t, uint8_t>, kPadPairCount> kPadLightPairs = {{
    {1, 14},
    {2, 13},
    {3, 12},
    {4, 11},
    {5, 10},
    {6, 9},
    {7, 8},
}};

namespace {

constexpr int kWaveSpread = 7;     // wheel or curve entries between two lights
constexpr int kRunSpread = 12;     // wheel entries between two lights or pairs of the runs
constexpr int kRunPositions = 23;  // 15 lights and a pause before the mark comes round
constexpr int kPairPositions = kPadPairCount + 1;
constexpr uint8_t kRunFall = 32;  // a light falls back from full level in eight frames
constexpr uint8_t kFullLevel = 255;

Rgb RecordColour(const LightModeRecord& record) { return {record.red, record.green, record.blue}; }

uint8_t Fall(uint8_t level) { return static_cast<uint8_t>(std::max(0, level - kRunFall)); }

void Wave(PadEffectState& state, const LightModeRecord& record, uint64_t, LedSpan leds) {
    const uint8_t period = record.multiColor != 0 ? kWheelSize : kWaveCurve.size();
    // Taking phase mod period first keeps a phase left over from the wheel or from a run inside
    // this mode's range. Without it, PhaseStep would reset that phase to 0.
    state.phase = PhaseStep(record.fx != 0, period, static_cast<uint8_t>(state.phase % period), 1);
    PadWaveLights(state.phase, record, leds);
}

// The mark moves every second frame; the runs share this pace.
bool MoveMark(PadEffectState& state, bool forward, uint8_t positions) {
    // moveNext starts true, so the first call after construction moves the mark. The return value
    // tells whether the mark moved.
    const bool move = state.moveNext;
    state.moveNext = !state.moveNext;
    if (move) {
        state.phase =
            PhaseStep(forward, positions, static_cast<uint8_t>(state.phase % positions), 1);
    }
    return move;
}

void RunLights(PadEffectState& state, const LightModeRecord& record, uint64_t, LedSpan leds) {
    MoveMark(state, record.fx != 0, kRunPositions);
    const uint8_t multiplier = BrightnessMultiplier(record.light);
    for (std::size_t i = 0; i < state.levels.size(); ++i) {
        uint8_t& level = state.levels[i];
        // Positions 15 to 22 match no light, so the row fades for eight moves. Each fall is 32, so
        // a full light reaches 0 after eight steps: 255, 223, ..., 31, 0.
        level = i == state.phase ? kFullLevel : Fall(level);
        if (i >= leds.size()) continue;
        const Rgb colour = record.multiColor != 0 ? WheelColor(kRunSpread * static_cast<int>(i))
                                                  : RecordColour(record);
        SetLed(leds[i], colour, Scale(level, multiplier));
    }
}

// Light 0 is in no pair: it keeps whatever it shows.
void RunPairs(PadEffectState& state, const LightModeRecord& record, uint64_t, LedSpan leds) {
    // This run steps forward when fx is 0, which is the opposite of RunLights for the same record.
    // Phase 7 marks no pair, so all pairs fade for one move.
    MoveMark(state, record.fx == 0, kPairPositions);
    const uint8_t multiplier = BrightnessMultiplier(record.light);
    for (std::size_t p = 0; p < kPadLightPairs.size(); ++p) {
        const auto [first, second] = kPadLightPairs[p];
        uint8_t& level = state.levels[first];
        level = p == state.phase ? kFullLevel : Fall(level);
        // Both lights of a pair share the first light's level, so the second light's stored level
        // is overwritten on every step.
        state.levels[second] = level;
        const Rgb colour = record.multiColor != 0 ? WheelColor(kRunSpread * static_cast<int>(p))
                                                  : RecordColour(record);
        for (uint8_t light : {first, second}) {
            if (light < leds.size()) SetLed(leds[light], colour, Scale(level, multiplier));
        }
    }
}

// The steps by effect number; an empty entry has no step.
const std::array<KindStep<PadEffectState>, 9> kSteps = {
    Wave,
    BaseSpectrum<PadEffectState>,
    BaseBreathing<PadEffectState>,
    BaseStatic<PadEffectState>,
    BaseBlink<PadEffectState>,
    nullptr,
    RunLights,
    RunPairs,
    BaseOff<PadEffectState>,
};

}  // namespace

int PadEffectPeriod(int effect, int speed) {
    // Speeds outside 0..4 are clamped. Effect 5, and any number outside the table, gives -1.
    return HasEffectStep(kSteps, effect) ? SlowPeriod(std::clamp(speed, 0, 4)) : -1;
}

void PadWaveLights(uint8_t phase, const LightModeRecord& record, LedSpan leds) {
    const uint8_t multiplier = BrightnessMultiplier(record.light);
    for (std::size_t i = 0; i < leds.size() && i < kPadLightCount; ++i) {
        // The + 1 shifts every light by one entry. Example: at phase 10, light 3 reads entry 32,
        // and the curve index wraps modulo the curve's size.
        const int at = phase + 1 + kWaveSpread * static_cast<int>(i);
        if (record.multiColor != 0) {
            SetLed(leds[i], WheelColor(at), multiplier);
        } else {
            const uint8_t level = kWaveCurve[static_cast<std::size_t>(at) % kWaveCurve.size()];
            SetLed(leds[i], RecordColour(record), Scale(level, multiplier));
        }
    }
}

bool PadEffectPass(PadEffectState& state, int effect, const LightModeRecord& record, uint64_t nowMs,
                   LedSpan leds) {
    return RunEffectPass(state, kSteps, effect, PadEffectPeriod(effect, record.speed), record,
                         nowMs, leds);
}

}  // namespace halvorn::lighting
