#pragma once

// The light record as every kind's settings block holds it: byte 1 the
// effect code, 2 brightness, 3 speed (4 the slowest), 5 multi-colour and
// 6 to 8 the colour.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "models/effect_list.h"
#include "profile/profile_records.h"

namespace halvorn {

inline constexpr std::size_t kLightRecordBytes = 9;

// The index of the first effect with `code` in `effects` (only the first 256
// count); none when the list does not hold it.
std::optional<uint8_t> EffectIndexOf(std::span<const EffectListEntry> effects, uint8_t code);

// Brightness, speed, multi-colour and colour of `block` over `current`; the
// effect and every other field stay as `current` has them. `block` holds at
// least kLightRecordBytes.
LightModeRecord ReadLightBytes(std::span<const uint8_t> block, const LightModeRecord& current);

}  // namespace halvorn
