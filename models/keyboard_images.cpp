/*
 * Builds and reads the keyboard's memory images without holding any state: the 26-byte settings
 * transfer is encoded from the light record and system settings and decoded back, and the key
 * table image is copied from the device's own table with the assigned codes written over it.
 * CollectUsedMacros fixes the slot order, and BuildKeyTableImage uses that order to renumber macro
 * keys. The macro block, key mask and light frame are laid out from spans the caller supplies.
 */
#include "models/keyboard_images.h"

#include <algorithm>

#include "models/light_record_image.h"

namespace halvorn::keyboard {
namespace {

constexpr uint8_t kMacroType = 0x70;
constexpr uint8_t kRepeatedMacroType = 0x71;
constexpr int kMaxSpeed = 4;
constexpr std::size_t kMacroHeaderSize = 16;
constexpr std::size_t kMaxMacroBlockSize = 0xFFFF;  // its length field is 16 bits

bool IsMacro(const KeyCode& code) {
    return code.type == kMacroType || code.type == kRepeatedMacroType;
}

// Effects 29 and 30 never go out as their own code; BuildSettingsTransfer writes kHostDrivenCode
// for them instead.
bool IsHostDriven(int code) { return code == 29 || code == 30; }

// Key entries 0..125 with a position; `visit(record, position)`.
template <typename Visit>
void ForEachPlacedKey(std::span<const KeyAssignRecord> keys, const KeyPositionMap& positions,
                      Visit visit) {
    // Only the first kAssignableKeyCount entries are visited, fewer when the key list is shorter;
    // entries whose index has no position are skipped.
    const std::size_t count = std::min<std::size_t>(keys.size(), lighting::kAssignableKeyCount);
    for (std::size_t k = 0; k < count; ++k) {
        if (positions[k] != kNoPosition) visit(keys[k], positions[k]);
    }
}

// Low byte first, and anything above 16 bits is dropped: 0x1234 is stored as 34 12.
void Put16(std::vector<uint8_t>& out, std::size_t at, std::size_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

SettingsTransfer BuildSettingsTransfer(const LightModeRecord& light,
                                       const KeyboardSystemRecord& system,
                                       std::span<const EffectListEntry> effects,
                                       uint8_t activeValue) {
    SettingsTransfer out{};
    out[0] = activeValue;
    // An effect the list does not know has no code the keyboard could keep:
    // it is written as host-driven, which a read leaves alone.
    uint8_t code = kHostDrivenCode;
    // A SelectItem past the end of the list, or a listed code outside 0..255 or equal to 29 or 30,
    // leaves the code at 0xFE.
    if (light.selectItem < effects.size()) {
        const int value = effects[light.selectItem].code;
        if (!IsHostDriven(value) && value >= 0 && value <= 0xFF) code = static_cast<uint8_t>(value);
    }
    out[1] = code;
    out[2] = light.light;
    // The speed is stored inverted: speed 1 is written as 3, and speeds of 4 or more are written
    // as 0.
    out[3] = static_cast<uint8_t>(kMaxSpeed - std::min<int>(light.speed, kMaxSpeed));
    out[4] = light.fx;
    out[5] = light.multiColor;
    out[6] = light.red;
    out[7] = light.green;
    out[8] = light.blue;
    out[18] = light.zzccLedMode;
    out[19] = static_cast<uint8_t>(system.wFlag);
    out[20] = static_cast<uint8_t>(system.key6Flag);
    out[21] = static_cast<uint8_t>(system.winFlag);
    out[22] = static_cast<uint8_t>(system.pollingRate);
    out[25] = light.customGroup;
    return out;
}

SettingsRead ParseSettingsTransfer(const SettingsTransfer& transfer, uint8_t activeProfile,
                                   const LightModeRecord& current,
                                   const KeyboardSystemRecord& currentSystem,
                                   std::span<const EffectListEntry> effects) {
    // The block starts as a copy of the raw transfer, and both records start as the current ones,
    // so any field not read below keeps its current value.
    SettingsRead read{transfer, current, currentSystem};
    read.block[0] = activeProfile;
    read.block[16] = 0;
    const uint8_t code = transfer[1];
    // When the code is 0xFE or not in the list, SelectItem stays the current one and block[1]
    // keeps the raw code byte.
    if (code != kHostDrivenCode) {
        if (const auto index = EffectIndexOf(effects, code)) {
            read.block[1] = *index;
            read.light.selectItem = *index;
        }
    }
    // ReadLightBytes gets the record with its SelectItem already updated; the fx, LED mode and
    // custom group bytes are then set from the transfer after it.
    read.light = ReadLightBytes(transfer, read.light);
    read.light.fx = transfer[4];
    read.light.zzccLedMode = transfer[18];
    read.light.customGroup = transfer[25];
    read.system.wFlag = transfer[19];
    read.system.key6Flag = transfer[20];
    read.system.winFlag = transfer[21];
    return read;
}

std::vector<int> CollectUsedMacros(std::span<const KeyAssignRecord> keys,
                                   const KeyPositionMap& positions, int macroCount) {
    std::vector<int> slots;
    ForEachPlacedKey(keys, positions, [&](const KeyAssignRecord& key, uint8_t) {
        const int number = key.assignment.high;
        // Numbers at or above macroCount are dropped, and each number is kept once, in order of
        // first use. For example, keys using macros 5, 2, 5 give the slots {5, 2}, so macro 5
        // takes slot 0.
        if (!IsMacro(key.assignment) || number >= macroCount) return;
        if (std::find(slots.begin(), slots.end(), number) == slots.end()) slots.push_back(number);
    });
    return slots;
}

std::vector<uint8_t> BuildKeyTableImage(std::span<const uint8_t> deviceTable,
                                        std::span<const KeyAssignRecord> keys,
                                        const KeyPositionMap& positions, int macroCount) {
    // The length is capped at 512 bytes and then cut to whole 3-byte entries, so a 512-byte table
    // copies 510 bytes.
    std::size_t length = std::min(deviceTable.size(), kMaxKeyTableBytes);
    length -= length % 3;
    std::vector<uint8_t> image(deviceTable.begin(),
                               deviceTable.begin() + static_cast<std::ptrdiff_t>(length));
    const std::vector<int> slots = CollectUsedMacros(keys, positions, macroCount);
    ForEachPlacedKey(keys, positions, [&](const KeyAssignRecord& key, uint8_t position) {
        // The Fn key's fallback position can lie beyond a short table.
        const std::size_t at = 3 * static_cast<std::size_t>(position);
        if (at + 3 > image.size()) return;
        KeyCode code = key.assignment;
        if (IsMacro(code)) {
            // A macro number that has no slot (because it is at or above macroCount) falls back to
            // the key's default code.
            const auto slot = std::find(slots.begin(), slots.end(), code.high);
            if (slot != slots.end()) {
                code.high = static_cast<uint8_t>(slot - slots.begin());
            } else {
                code = key.defaultAssignment;
            }
        }
        image[at] = code.type;
        image[at + 1] = code.high;
        image[at + 2] = code.low;
    });
    return image;
}

std::size_t MacroBlockLength(std::span<const std::vector<MacroEvent>> macros) {
    // Each macro takes 2 bytes in the offset table and a 4-byte record head. For example, two
    // macros with 3 and 1 events give 16 + 12 + 16 = 44 bytes.
    std::size_t length = kMacroHeaderSize + 6 * macros.size();
    for (const auto& events : macros) length += 4 * events.size();
    return length;
}

std::vector<uint8_t> BuildMacroBlock(std::span<const std::vector<MacroEvent>> macros) {
    const std::size_t length = MacroBlockLength(macros);
    if (length > kMaxMacroBlockSize) return {};
    std::vector<uint8_t> block(length, 0);
    block[0] = 0xAA;
    block[1] = 0x55;
    Put16(block, 2, length);
    Put16(block, 4, macros.size());
    // The offset table starts right after the 16-byte header, and each offset counts from the
    // start of the block. Each record begins with its 16-bit event count followed by two zero
    // bytes. With two macros, the first record begins at byte 20.
    std::size_t at = kMacroHeaderSize + 2 * macros.size();
    for (std::size_t m = 0; m < macros.size(); ++m) {
        Put16(block, kMacroHeaderSize + 2 * m, at);
        Put16(block, at, macros[m].size());
        at += 4;
        for (const MacroEvent& event : macros[m]) {
            Put16(block, at, static_cast<std::size_t>(std::clamp(event.delay, 0, kMaxMacroDelay)));
            const uint8_t down = event.action == MacroAction::kDown ? 0x80 : 0x00;
            block[at + 2] = static_cast<uint8_t>(event.type | down);
            block[at + 3] = static_cast<uint8_t>(event.button);
            at += 4;
        }
    }
    return block;
}

int MacroOverflow(std::size_t length, std::size_t capacity) {
    if (length <= capacity) return 0;
    // For example, a length of 110 with a capacity of 100 gives 10 / 4 + 1 = 3. The result is
    // capped at the largest int.
    return static_cast<int>(std::min<std::size_t>((length - capacity) / 4 + 1, 0x7FFFFFFF));
}

std::array<uint8_t, kKeyMaskSize> BuildKeyMask(std::span<const int> positions) {
    std::array<uint8_t, kKeyMaskSize> mask{};
    for (int q : positions) {
        // Eight bits per byte: positions from 168 on cannot be marked.
        if (q < 0 || q >= static_cast<int>(8 * kKeyMaskSize)) continue;
        // Position 25, for example, sets bit 25 / 21 = 1 of byte 25 % 21 = 4.
        mask[static_cast<std::size_t>(q) % kKeyMaskSize] |=
            static_cast<uint8_t>(1u << (static_cast<std::size_t>(q) / kKeyMaskSize));
    }
    return mask;
}

std::vector<uint8_t> BuildLightFrame(std::span<const lighting::LedEntry> leds,
                                     const KeyPositionMap& lightPositions, int keyCount) {
    // The key count is clamped to 0..170 entries, so the frame is at most 510 bytes; a count of 0
    // gives an empty frame.
    const int count = std::clamp(keyCount, 0, static_cast<int>(kMaxKeyTableBytes / 3));
    std::vector<uint8_t> frame(3 * static_cast<std::size_t>(count), 0);
    // A position owned by no index, or owned by an index past the end of leds, stays 0 (dark).
    const PositionIndexMap owners = BuildPositionIndexMap(lightPositions);
    for (int q = 0; q < count; ++q) {
        const int index = owners[static_cast<std::size_t>(q)];
        if (index < 0 || static_cast<std::size_t>(index) >= leds.size()) continue;
        const lighting::LedEntry& led = leds[static_cast<std::size_t>(index)];
        const std::size_t at = 3 * static_cast<std::size_t>(q);
        frame[at] = lighting::Scale(led.red, led.brightness);
        frame[at + 1] = lighting::Scale(led.green, led.brightness);
        frame[at + 2] = lighting::Scale(led.blue, led.brightness);
    }
    return frame;
}

}  // namespace halvorn::keyboard
