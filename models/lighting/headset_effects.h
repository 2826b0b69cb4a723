#pragma once

// The headset's software effects over its 13 lights in one row: the wave
// (0), the run over the lights (6) and over the seven light pairs (7); 1 to
// 4 and 8 are the base steps every device shares, and the others leave the
// lights to the custom light list.

#include <array>
#include <cstdint>

#include "models/lighting/base_effects.h"
#include "models/lighting/led_entry.h"
#include "profile/profile_records.h"

namespace halvorn::lighting {

inline constexpr int kHeadsetLightCount = 13;
inline constexpr int kHeadsetPairCount = 7;

struct HeadsetEffectState {
    BaseEffectState base;
    uint8_t phase = 0;
    std::array<uint8_t, kHeadsetLightCount> levels{};  // the runs' marks as they fade
    bool oddFrame = false;                             // the runs move every second step
    uint64_t lastCount = 0;
    int frameCounter = 0;
};

// The pair `pair` (0..6) of the pair run: lights pair and 13 - pair; a
// member past the last light is -1.
std::array<int, 2> HeadsetLightPair(int pair);

// Frames (millisecond ticks) between two steps at speed 0..4: 8, 6, 4, 2, 1
// for every effect; -1 for a number the custom light list plays.
int HeadsetEffectPeriod(int effect, int speed);

// One pass of the light thread; false when the effect has no step.
bool HeadsetEffectPass(HeadsetEffectState& state, int effect, const LightModeRecord& record,
                       uint64_t nowMs, LedSpan leds);

}  // namespace halvorn::lighting
