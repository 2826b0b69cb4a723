/*
 * Decodes the light bytes shared by every settings block over an existing record, and maps effect
 * codes to list indices. The device stores speed inverted as 4 minus the level.
 */
#include "models/light_record_image.h"

#include <algorithm>

namespace halvorn {
namespace {

constexpr int kMaxSpeed = 4;

}  // namespace

std::optional<uint8_t> EffectIndexOf(std::span<const EffectListEntry> effects, uint8_t code) {
    // Capped at 256 because the index is returned as a uint8_t.
    const std::size_t count = std::min<std::size_t>(effects.size(), 0x100);
    for (std::size_t k = 0; k < count; ++k) {
        if (effects[k].code == code) return static_cast<uint8_t>(k);
    }
    return std::nullopt;
}

LightModeRecord ReadLightBytes(std::span<const uint8_t> block, const LightModeRecord& current) {
    LightModeRecord light = current;
    if (block.size() < kLightRecordBytes) return light;
    light.light = block[2];
    // A speed byte above 4 reads as the slowest speed rather than wrapping.
    light.speed = static_cast<uint8_t>(kMaxSpeed - std::min<int>(block[3], kMaxSpeed));
    light.multiColor = block[5];
    light.red = block[6];
    light.green = block[7];
    light.blue = block[8];
    return light;
}

}  // namespace halvorn
