#pragma once

// The mouse pad's software effects over its 15 lights in a row around the
// pad: the wave (0), the run over the lights (6) and the run over the seven
// light pairs (7); 1 to 4 and 8 are the base steps every device shares, and
// any other number has no step (the custom light list plays instead). Every
// effect steps at the period row 8, 6, 4, 2, 1 by speed level.

#include <array>
#include <cstdint>
#include <utility>

#include "models/lighting/base_effects.h"
#include "models/lighting/led_entry.h"
#include "profile/profile_records.h"

namespace halvorn::lighting {

inline constexpr int kPadLightCount = 15;
inline constexpr int kPadPairCount = 7;
// The light pairs of effect 7: light 0 belongs to none.
extern const std::array<std::pair<uint8_t, uint8_t>, kPadPairCount> kPadLightPairs;

struct PadEffectState {
    BaseEffectState base;
    uint8_t phase = 0;     // the wave's and the runs' position
    bool moveNext = true;  // the runs move every second frame
    std::array<uint8_t, kPadLightCount> levels{};
    uint64_t lastCount = 0;
    int frameCounter = 0;
};

// Frames between two steps at a speed level (others count as 4); -1 for an
// effect without a step.
int PadEffectPeriod(int effect, int speed);

// The wave's lights for a phase: colour cycle gives light i the wheel colour
// (phase + 1 + 7i) mod 192; a single colour takes its level from the wave
// curve at (phase + 1 + 7i) mod 96.
void PadWaveLights(uint8_t phase, const LightModeRecord& record, LedSpan leds);

// One pass of the light thread: counts a frame when the clock moved and runs
// the effect's step when its period is reached. False when the effect has no
// step.
bool PadEffectPass(PadEffectState& state, int effect, const LightModeRecord& record, uint64_t nowMs,
                   LedSpan leds);

}  // namespace halvorn::lighting
