/*
 * Computes one colour and one brightness per step for the synchronised effect, from a
 * SyncEffectRecord that SyncEffectOf builds out of a device's light record. StepSyncEffect
 * dispatches on the record's style. Breathing and the wheel move SyncEffectState::phase, breathing
 * and blinking move the hue, and blinking also keeps its toggle time, so one state should stay
 * with one record across calls. Breathing and the wheel advance once per call; only blinking
 * measures time with nowMs.
 */
#include "models/lighting/sync_effect.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "models/lighting/base_effects.h"
#include "models/lighting/light_tables.h"

namespace halvorn::lighting {
namespace {

// One breath walks the pulse curve; hues are places on the colour wheel.
constexpr auto kBreathPeriod = static_cast<uint8_t>(std::tuple_size_v<decltype(kPulseCurve)>);
constexpr uint8_t kBreathHueStep = 16;
constexpr uint8_t kBlinkHueStep = 14;
constexpr uint64_t kBlinkMsPerTick = 200;

uint8_t AdvanceHue(uint8_t hue, uint8_t step) {
    const int next = hue + step;
    // This wraps to 0 instead of taking the remainder, so a hue past the end restarts at entry 0
    // and drops the overshoot.
    return next >= kWheelSize ? 0 : static_cast<uint8_t>(next);
}

Rgb RecordColour(const SyncEffectRecord& record) { return {record.red, record.green, record.blue}; }

Rgb ShownColour(const SyncEffectState& state, const SyncEffectRecord& record) {
    return record.multiColor ? WheelColor(state.hue) : RecordColour(record);
}

}  // namespace

SyncEffectRecord SyncEffectOf(int style, const LightModeRecord& shared) {
    // The cast truncates styles above 255; every other field is copied unchanged.
    return {.style = static_cast<uint8_t>(style),
            .light = shared.light,
            .speed = shared.speed,
            .fx = shared.fx,
            .multiColor = shared.multiColor,
            .red = shared.red,
            .green = shared.green,
            .blue = shared.blue};
}

int SyncStepTicks(int speedLevel) {
    static constexpr std::array<int, 5> kTicks = {28, 23, 18, 13, 7};
    // Negative levels count as 0, so every input yields one of the five tick counts.
    return kTicks[static_cast<std::size_t>(std::clamp(speedLevel, 0, 4))];
}

SyncLight StepSyncEffect(SyncEffectState& state, const SyncEffectRecord& record, uint64_t nowMs) {
    const uint8_t level = BrightnessMultiplier(record.light);
    switch (static_cast<SyncStyle>(record.style)) {
        case SyncStyle::kBreathing:
            state.phase = PhaseStep(record.fx != 0, kBreathPeriod, state.phase, 1);
            // The hue moves by 16 on each step that lands on phase 0 or 1, in either direction, so
            // it advances twice each time the breath wraps.
            if (state.phase < 2) state.hue = AdvanceHue(state.hue, kBreathHueStep);
            return {ShownColour(state, record),
                    Scale(kPulseCurve[state.phase % kBreathPeriod], level)};
        case SyncStyle::kStatic:
            // Static ignores colour-cycle mode and always shows the record's colour at the chosen
            // level.
            return {RecordColour(record), level};
        case SyncStyle::kBlinking: {
            const uint64_t interval =
                kBlinkMsPerTick * static_cast<uint64_t>(SyncStepTicks(record.speed));
            if (nowMs < state.lastToggleMs) {
                state.lastToggleMs = nowMs;  // the clock went back: start over
            } else if (nowMs - state.lastToggleMs >= interval) {
                state.blinkOn = !state.blinkOn;
                state.lastToggleMs = nowMs;
                // The hue moves on every toggle, so colour-cycle mode shows a different colour
                // each time the light comes on.
                state.hue = AdvanceHue(state.hue, kBlinkHueStep);
            }
            return state.blinkOn ? SyncLight{ShownColour(state, record), level} : SyncLight{};
        }
        case SyncStyle::kWheel:
            state.phase = PhaseStep(record.fx != 0, kWheelSize, state.phase, 1);
            // The wheel ignores the record's colours and multiColor and walks the colour wheel
            // directly.
            return {WheelColor(state.phase), level};
        case SyncStyle::kOff:
            break;
    }
    // kOff, and any style outside the enum, ends here with brightness 0.
    return {};
}

}  // namespace halvorn::lighting
