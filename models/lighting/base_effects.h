#pragma once

// The seven effects every device can show in software, as pure steps of a
// small state and the light record. Each writes every entry of `leds`.

#include <array>
#include <cstddef>
#include <cstdint>

#include "models/lighting/led_entry.h"
#include "profile/profile_records.h"

namespace halvorn::lighting {

struct BaseEffectState {
    uint8_t phase = 0;
    uint8_t hue = 0;
    uint8_t blinkOn = 0;
    uint64_t lastBlinkTick = 0;  // ms

    bool operator==(const BaseEffectState&) const = default;
};

// Forward: phase + step, or 0 once that reaches the period. Backward:
// phase - step while that stays below the period (as a byte), else period -
// step.
uint8_t PhaseStep(bool forward, uint8_t period, uint8_t phase, uint8_t step);

// record.fx chooses the direction (nonzero forward), record.light the
// brightness level, record.speed the blink interval; nowMs is a steady clock.
void StepBreathing(BaseEffectState& state, const LightModeRecord& record, uint64_t nowMs,
                   LedSpan leds);
void StepBreathingFourColours(BaseEffectState& state, const LightModeRecord& record, uint64_t nowMs,
                              LedSpan leds);
void StepStatic(BaseEffectState& state, const LightModeRecord& record, uint64_t nowMs,
                LedSpan leds);
void StepSpectrum(BaseEffectState& state, const LightModeRecord& record, uint64_t nowMs,
                  LedSpan leds);
void StepBlink(BaseEffectState& state, const LightModeRecord& record, uint64_t nowMs, LedSpan leds);
void StepBlinkFourColours(BaseEffectState& state, const LightModeRecord& record, uint64_t nowMs,
                          LedSpan leds);
void StepOff(LedSpan leds);

// One step of a device kind's effect over its state; `state.base` holds the
// base steps' part.
template <typename State>
using KindStep = void (*)(State& state, const LightModeRecord& record, uint64_t nowMs,
                          LedSpan leds);

// The base steps as entries of a kind's step table.
template <typename State>
void BaseSpectrum(State& state, const LightModeRecord& record, uint64_t nowMs, LedSpan leds) {
    StepSpectrum(state.base, record, nowMs, leds);
}
template <typename State>
void BaseBreathing(State& state, const LightModeRecord& record, uint64_t nowMs, LedSpan leds) {
    StepBreathing(state.base, record, nowMs, leds);
}
template <typename State>
void BaseBreathingFourColours(State& state, const LightModeRecord& record, uint64_t nowMs,
                              LedSpan leds) {
    StepBreathingFourColours(state.base, record, nowMs, leds);
}
template <typename State>
void BaseStatic(State& state, const LightModeRecord& record, uint64_t nowMs, LedSpan leds) {
    StepStatic(state.base, record, nowMs, leds);
}
template <typename State>
void BaseBlink(State& state, const LightModeRecord& record, uint64_t nowMs, LedSpan leds) {
    StepBlink(state.base, record, nowMs, leds);
}
template <typename State>
void BaseBlinkFourColours(State& state, const LightModeRecord& record, uint64_t nowMs,
                          LedSpan leds) {
    StepBlinkFourColours(state.base, record, nowMs, leds);
}
template <typename State>
void BaseOff(State&, const LightModeRecord&, uint64_t, LedSpan leds) {
    StepOff(leds);
}

// True when `effect` has an entry in the kind's step table.
template <typename State, std::size_t N>
constexpr bool HasEffectStep(const std::array<KindStep<State>, N>& steps, int effect) {
    return effect >= 0 && static_cast<std::size_t>(effect) < N &&
           steps[static_cast<std::size_t>(effect)] != nullptr;
}

// One pass of a kind's light thread: counts a frame when the clock moved and
// runs the effect's step once `period` frames have passed. `State` carries
// `lastCount` and `frameCounter`. False when the effect has no step.
template <typename State, std::size_t N>
bool RunEffectPass(State& state, const std::array<KindStep<State>, N>& steps, int effect,
                   int period, const LightModeRecord& record, uint64_t nowMs, LedSpan leds) {
    if (period < 0 || !HasEffectStep(steps, effect)) return false;
    if (nowMs != state.lastCount) ++state.frameCounter;
    state.lastCount = nowMs;
    if (state.frameCounter < period) return true;
    state.frameCounter = 0;
    steps[static_cast<std::size_t>(effect)](state, record, nowMs, leds);
    return true;
}

}  // namespace halvorn::lighting
