#pragma once

// The headset's memory images as pure functions: its 21-byte settings block
// (held and as sent) and the twelve 17-byte output reports of a light frame.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "models/effect_list.h"
#include "models/lighting/led_entry.h"
#include "profile/profile_records.h"

namespace halvorn::headset {

inline constexpr int kLightCount = 13;
inline constexpr int kFirstHalfLights = 7;
inline constexpr std::size_t kBlockSize = 21;
inline constexpr std::size_t kBlockReadSize = 26;
// Profile p's block is written at 64p and read at 25p: the headset's own
// firmware maps both to the profile, and may rely on the two strides.
inline constexpr std::size_t kProfileStride = 64;
inline constexpr std::size_t kReadStride = 25;
inline constexpr int kMaxProfiles = 4;
inline constexpr std::size_t kReportSize = 17;
inline constexpr std::size_t kReportsPerFrame = 12;
inline constexpr uint8_t kReportId = 0xFF;
inline constexpr uint8_t kValueLimit = 247;

// Byte 1 the effect's index in the effect list, byte 3 the speed level, as
// the page holds them; on the headset they are the effect code and 4 - speed.
using SettingsBlock = std::array<uint8_t, kBlockSize>;
using LightReport = std::array<uint8_t, kReportSize>;
using LightFrame = std::array<LightReport, kReportsPerFrame>;

// The held block from the bytes read at profile `profile`'s offset: byte 0
// the profile, byte 1 the effect's index (`currentIndex` when the list has
// no such code), byte 3 the speed level. None for fewer than 21 bytes.
std::optional<SettingsBlock> ParseSettingsBlock(std::span<const uint8_t> read, uint8_t profile,
                                                std::span<const EffectListEntry> effects,
                                                uint8_t currentIndex);

// The light record into bytes 1, 2, 3, 5, 6, 7 and 8 of `held`; the others
// stay.
void TakeLightRecord(SettingsBlock& held, const LightModeRecord& record);

// `current` with the light bytes of a held block.
LightModeRecord LightRecordOf(const SettingsBlock& held, const LightModeRecord& current);

// The block as the headset stores it: effect code for the held index (0 for
// an index past the list), 4 - speed; `held` itself is not changed.
SettingsBlock TransferBlock(const SettingsBlock& held, std::span<const EffectListEntry> effects);

// One channel of one light as sent: value * brightness / 256, at most 247.
constexpr uint8_t LightValue(uint8_t value, uint8_t brightness) {
    const uint8_t scaled = lighting::Scale(value, brightness);
    return scaled > kValueLimit ? kValueLimit : scaled;
}

// The twelve reports of a frame in the order the headset takes them:
// red, green, blue; within each, the first and the second half for
// controller 0x22, then for 0x44. A second-half report carries six values
// and 0 at byte 10. Missing lights count as dark.
LightFrame BuildLightFrame(std::span<const lighting::LedEntry> leds);

}  // namespace halvorn::headset
