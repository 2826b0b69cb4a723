#pragma once

// The 21-byte settings block of a device whose settings are its lighting
// only (the mouse pad): 0 the active profile, 1 the effect, 2 brightness,
// 3 speed, 4 direction, 5 colour cycle, 6 to 8 the colour, 9 to 20 kept as
// read. The page holds the block with byte 1 the effect's index in the
// effect list and byte 3 the speed level; the device stores the effect code
// and 4 - speed.
//
// The device reads profile p's block at offset 25p and takes it written at
// offset 64p: two strides its firmware relies on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "models/effect_list.h"
#include "profile/profile_records.h"

namespace halvorn::light_block {

inline constexpr std::size_t kBlockSize = 21;
inline constexpr std::size_t kReadSize = 26;
inline constexpr std::size_t kReadStride = 25;
inline constexpr std::size_t kWriteStride = 64;
inline constexpr int kMaxProfiles = 16;

using Block = std::array<uint8_t, kBlockSize>;

uint16_t ReadOffset(int profile);
uint16_t WriteOffset(int profile);

// The held block with the record's effect index, brightness, speed, colour
// cycle and colour (bytes 1, 2, 3, 5, 6, 7, 8); the others stay.
Block WithLightRecord(Block held, const LightModeRecord& record);

// What is written: the held block with byte 1 the code of the held index
// (the index itself when the list has no such entry) and byte 3 4 - speed.
Block TransferOf(const Block& held, std::span<const EffectListEntry> effects);

struct Read {
    Block held{};
    LightModeRecord light;
};
// The block read from the device (at least kBlockSize bytes) as the page
// holds it, with byte 0 `active`; the light record over `current`. An
// effect code the list lacks keeps the current effect.
Read ParseRead(std::span<const uint8_t> raw, uint8_t active,
               std::span<const EffectListEntry> effects, const LightModeRecord& current);

}  // namespace halvorn::light_block
