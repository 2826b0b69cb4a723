/*
 * Drives the headset's 13 lights through a step table indexed by effect number. The wave, the
 * single-light run and the pair run are defined here, the shared base steps fill most other slots,
 * and slot 5 is empty. HeadsetEffectPass looks up the period for the record's speed and hands the
 * table to RunEffectPass, which calls a step only once enough clock ticks have passed. All three
 * local effects keep their position in HeadsetEffectState::phase, and the runs also keep per-light
 * fade levels there.
 */
#include "models/lighting/headset_effects.h"

#include <algorithm>

#include "models/lighting/light_tables.h"

namespace halvorn::lighting {

namespace {

constexpr int kWaveColourSpread = 16;  // wheel entries between two lights
constexpr int kWaveLevelSpread = 10;   // wave-curve entries between two lights
constexpr uint8_t kWaveLevelStep = 3;
constexpr int kRunPositions = 23;  // the marks pass beyond the last light before they return
constexpr int kPairPositions = 8;
constexpr int kPairSpread = 12;
constexpr uint8_t kRunFall = 51;

Rgb RecordColour(const LightModeRecord& record) { return {record.red, record.green, record.blue}; }

void Wave(HeadsetEffectState& state, const LightModeRecord& record, uint64_t, LedSpan leds) {
    const uint8_t multiplier = BrightnessMultiplier(record.light);
    const bool forward = record.fx != 0;
    if (record.multiColor != 0) {
        // Colour-cycle mode moves the phase by 1 over the wheel, while single-colour mode moves it
        // by 3 over the wave curve. A phase left out of range by the other mode is reset by
        // PhaseStep, not wrapped.
        state.phase = PhaseStep(forward, kWheelSize, state.phase, 1);
    } else {
        state.phase = PhaseStep(forward, static_cast<uint8_t>(kWaveCurve.size()), state.phase,
                                kWaveLevelStep);
    }
    for (std::size_t i = 0; i < leds.size() && i < kHeadsetLightCount; ++i) {
        const int light = static_cast<int>(i);
        if (record.multiColor != 0) {
            // Example: at phase 5, light 2 takes wheel entry (5 + 32) mod the wheel size, and
            // neighbouring lights differ by 16 entries.
            SetLed(leds[i], WheelColor((state.phase + kWaveColourSpread * light) % kWheelSize),
                   multiplier);
        } else {
            const auto at = static_cast<std::size_t>(state.phase + kWaveLevelSpread * light) %
                            kWaveCurve.size();
            SetLed(leds[i], RecordColour(record), Scale(kWaveCurve[at], multiplier));
        }
    }
}

// Marked lights take full level; the others fall back step by step.
void Fade(HeadsetEffectState& state, auto marked) {
    for (int i = 0; i < kHeadsetLightCount; ++i) {
        uint8_t& level = state.levels[static_cast<std::size_t>(i)];
        // Five falls of 51 take a full light to 0: 255, 204, 153, 102, 51, 0.
        level = marked(i) ? 255 : static_cast<uint8_t>(std::max(0, level - kRunFall));
    }
}

// The mark moves one position on every second call. Positions 13 to 22 match no light, so the row
// fades out for ten moves before the mark returns. Example: moving forward from phase 12 gives 13,
// and light 12 starts to fade.
void Run(HeadsetEffectState& state, const LightModeRecord& record, uint64_t, LedSpan leds) {
    state.oddFrame = !state.oddFrame;
    if (state.oddFrame) state.phase = PhaseStep(record.fx != 0, kRunPositions, state.phase, 1);
    Fade(state, [&](int light) { return light == state.phase; });
    const uint8_t multiplier = BrightnessMultiplier(record.light);
    for (std::size_t i = 0; i < leds.size() && i < kHeadsetLightCount; ++i) {
        SetLed(leds[i], RecordColour(record), Scale(state.levels[i], multiplier));
    }
}

// Phases 0 to 6 pick a pair through HeadsetLightPair. Phase 7 gives {-1, -1}, so nothing is marked
// and every light fades for that move. Fading covers all 13 levels, and every light belongs to
// exactly one pair, so each one is written.
void PairRun(HeadsetEffectState& state, const LightModeRecord& record, uint64_t, LedSpan leds) {
    state.oddFrame = !state.oddFrame;
    if (state.oddFrame) state.phase = PhaseStep(record.fx != 0, kPairPositions, state.phase, 1);
    const auto pair = HeadsetLightPair(state.phase);
    Fade(state, [&](int light) { return light == pair[0] || light == pair[1]; });
    const uint8_t multiplier = BrightnessMultiplier(record.light);
    for (int p = 0; p < kHeadsetPairCount; ++p) {
        const Rgb colour =
            record.multiColor != 0 ? WheelColor(kPairSpread * p) : RecordColour(record);
        for (int light : HeadsetLightPair(p)) {
            if (light < 0 || static_cast<std::size_t>(light) >= leds.size()) continue;
            const auto at = static_cast<std::size_t>(light);
            SetLed(leds[at], colour, Scale(state.levels[at], multiplier));
        }
    }
}

// The steps by effect number; an empty entry has no step.
const std::array<KindStep<HeadsetEffectState>, 9> kSteps = {
    Wave,
    BaseSpectrum<HeadsetEffectState>,
    BaseBreathing<HeadsetEffectState>,
    BaseStatic<HeadsetEffectState>,
    BaseBlink<HeadsetEffectState>,
    nullptr,
    Run,
    PairRun,
    BaseOff<HeadsetEffectState>,
};

}  // namespace

std::array<int, 2> HeadsetLightPair(int pair) {
    // Pair 0 has no partner, because 13 - 0 is past the last light, so it yields {0, -1}. Pair 3
    // yields {3, 10}.
    if (pair < 0 || pair >= kHeadsetPairCount) return {-1, -1};
    const int second = kHeadsetLightCount - pair;
    return {pair, second < kHeadsetLightCount ? second : -1};
}

int HeadsetEffectPeriod(int effect, int speed) {
    // Speeds below 0 count as 0 and speeds above 4 count as 4. An effect outside the table, or on
    // its empty slot, gives -1, and RunEffectPass then refuses it.
    return HasEffectStep(kSteps, effect) ? SlowPeriod(std::clamp(speed, 0, 4)) : -1;
}

bool HeadsetEffectPass(HeadsetEffectState& state, int effect, const LightModeRecord& record,
                       uint64_t nowMs, LedSpan leds) {
    return RunEffectPass(state, kSteps, effect, HeadsetEffectPeriod(effect, record.speed), record,
                         nowMs, leds);
}

}  // namespace halvorn::lighting
