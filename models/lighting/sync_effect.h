#pragma once

// The effect every synchronised device shows at once: one colour and one
// brightness for every light of every page that takes part. It has a record
// of its own, filled from the light record of the device the user shared its
// effect from, and five styles.

#include <cstdint>

#include "models/lighting/led_entry.h"
#include "profile/profile_records.h"

namespace halvorn::lighting {

enum class SyncStyle : uint8_t { kBreathing = 0, kStatic = 1, kBlinking = 2, kWheel = 3, kOff = 4 };

struct SyncEffectRecord {
    uint8_t style = 0;  // SyncStyle; anything else shows nothing
    uint8_t light = 4;  // brightness level 0..4
    uint8_t speed = 2;  // speed level 0..4
    uint8_t fx = 1;     // direction: nonzero forward
    uint8_t multiColor = 0;
    uint8_t red = 255;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const SyncEffectRecord&) const = default;
};

// The record shared from a device's light record (its brightness, speed,
// direction and colours) with the style of its synchronisation category.
SyncEffectRecord SyncEffectOf(int style, const LightModeRecord& shared);

struct SyncEffectState {
    uint8_t phase = 0;
    uint8_t hue = 0;
    bool blinkOn = true;
    uint64_t lastToggleMs = 0;
};

struct SyncLight {
    Rgb colour;
    uint8_t brightness = 0;

    bool operator==(const SyncLight&) const = default;
};

// How many 2 ms ticks pass between two steps at a speed level (levels above
// 4 count as 4): 28, 23, 18, 13, 7; and that time.
int SyncStepTicks(int speedLevel);
inline constexpr int kSyncTickMs = 2;
inline int SyncStepMs(int speedLevel) { return SyncStepTicks(speedLevel) * kSyncTickMs; }

// One step of the effect at nowMs (a steady clock).
SyncLight StepSyncEffect(SyncEffectState& state, const SyncEffectRecord& record, uint64_t nowMs);

}  // namespace halvorn::lighting
