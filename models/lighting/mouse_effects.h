#pragma once

// The mouse's software effects 0 to 9 over its 15 lights, laid out in 7
// columns of 3 cells: the frame counting against the mouse's period rows,
// the wave (0), the run (5) and the reactive fade (6); the others are the
// base steps every device shares.

#include <array>
#include <cstdint>

#include "models/lighting/base_effects.h"
#include "models/lighting/led_entry.h"
#include "profile/profile_records.h"

namespace halvorn::lighting {

inline constexpr int kMouseLightCount = 15;
inline constexpr int kMouseColumns = 7;
inline constexpr int kMouseRows = 3;
inline constexpr int8_t kNoMouseLight = -1;
// Column c from top to bottom.
extern const std::array<std::array<int8_t, kMouseRows>, kMouseColumns> kMouseLightGrid;

inline constexpr int kMouseReactiveEffect = 6;
inline constexpr int kMouseEffectCount = 10;

struct MouseEffectState {
    BaseEffectState base;
    uint8_t phase = 0;                               // wave and run
    std::array<uint8_t, kMouseLightCount> levels{};  // run and reactive
    std::array<uint8_t, kMouseLightCount> held{};    // reactive: 1 held, 2 fading
    std::array<Rgb, kMouseLightCount> colours{};     // reactive
    uint64_t lastCount = 0;
    int frameCounter = 0;
};

// Frames (millisecond ticks) between two steps at a speed level 0..4 (others
// count as 4): 8, 6, 4, 2, 1, and twice that for the run (5); -1 for a
// number without a step (the custom light list plays instead).
int MouseEffectPeriod(int effect, int speed);

// One pass of the light thread: counts a frame when the clock moved and runs
// the effect's step when its period is reached. False when the effect has
// no step. `leds` holds the 15 lights (fewer are tolerated).
bool MouseEffectPass(MouseEffectState& state, int effect, const LightModeRecord& record,
                     uint64_t nowMs, LedSpan leds);

// A click on the mouse (event 0x403): in the reactive effect every light
// starts at full level in the wheel colour `hue` + 12 per light.
void MouseClickReaction(MouseEffectState& state, int effect, uint8_t hue);

}  // namespace halvorn::lighting
