/*
 * Converts the mouse pad block between the page's form (effect index, speed level) and the
 * device's (effect code, 4 - level). Records go into the held block, the held block is turned into
 * the written bytes, and a read is turned back into both forms.
 */
#include "models/light_settings_block.h"

#include <algorithm>

#include "models/light_record_image.h"

namespace halvorn::light_block {
namespace {

constexpr int kMaxSpeed = 4;

}  // namespace

// For profile 2, the read is at 50 and the write at 128.
uint16_t ReadOffset(int profile) { return static_cast<uint16_t>(kReadStride * profile); }

uint16_t WriteOffset(int profile) { return static_cast<uint16_t>(kWriteStride * profile); }

Block WithLightRecord(Block held, const LightModeRecord& record) {
    held[1] = record.selectItem;
    held[2] = record.light;
    held[3] = record.speed;
    held[5] = record.multiColor;
    held[6] = record.red;
    held[7] = record.green;
    held[8] = record.blue;
    return held;
}

Block TransferOf(const Block& held, std::span<const EffectListEntry> effects) {
    Block transfer = held;
    // An index past the list's end is written as it stands.
    if (held[1] < effects.size()) transfer[1] = static_cast<uint8_t>(effects[held[1]].code);
    // A held speed of 1 is written as 3; any level above 4 is written as 0.
    transfer[3] = static_cast<uint8_t>(kMaxSpeed - std::min<int>(held[3], kMaxSpeed));
    return transfer;
}

Read ParseRead(std::span<const uint8_t> raw, uint8_t active,
               std::span<const EffectListEntry> effects, const LightModeRecord& current) {
    Read read;
    read.light = current;
    // A short read gives a zeroed block and the current record unchanged.
    if (raw.size() < kBlockSize) return read;
    std::copy_n(raw.begin(), kBlockSize, read.held.begin());
    read.held[0] = active;
    read.light = ReadLightBytes(raw, current);
    read.light.fx = raw[4];
    if (const auto index = EffectIndexOf(effects, raw[1])) read.light.selectItem = *index;
    // An unknown code leaves current.selectItem, so the held byte is still an index.
    read.held[1] = read.light.selectItem;
    // This is already the level that ReadLightBytes inverted.
    read.held[3] = read.light.speed;
    return read;
}

}  // namespace halvorn::light_block
