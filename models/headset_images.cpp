/*
 * Converts the 21-byte settings block between the page's form and the headset's form, and builds
 * light frames. Parsing and transferring are inverses for speed: both map a value s to 4 - min(s,
 * 4). Effects go from the stored code to the list index on reading and from the index back to the
 * code on writing. TakeLightRecord and LightRecordOf copy the same seven light bytes in opposite
 * directions.
 */
#include "models/headset_images.h"

#include <algorithm>

#include "models/light_record_image.h"

namespace halvorn::headset {

namespace {

// These are the byte positions of the effect and the speed within a block.
constexpr std::size_t kEffect = 1;
constexpr std::size_t kSpeed = 3;
constexpr uint8_t kSlowestSpeed = 4;
constexpr std::array<uint8_t, 2> kControllers{0x22, 0x44};
constexpr uint8_t kFirstPart = 0xAA;  // + channel for the first half, + 3 for the second
constexpr std::size_t kValuesAt = 4;

uint8_t Channel(const lighting::LedEntry& led, int channel) {
    const uint8_t value = channel == 0 ? led.red : channel == 1 ? led.green : led.blue;
    return LightValue(value, led.brightness);
}

}  // namespace

std::optional<SettingsBlock> ParseSettingsBlock(std::span<const uint8_t> read, uint8_t profile,
                                                std::span<const EffectListEntry> effects,
                                                uint8_t currentIndex) {
    // Fewer than 21 bytes give nothing. Extra bytes, such as the rest of a 26-byte read, are
    // ignored.
    if (read.size() < kBlockSize) return std::nullopt;
    SettingsBlock held{};
    std::copy_n(read.begin(), kBlockSize, held.begin());
    // Byte 0 is always set to the requested profile, whatever the read held.
    held[0] = profile;
    held[kEffect] = EffectIndexOf(effects, held[kEffect]).value_or(currentIndex);
    // A stored speed of 1 gives level 3, and a stored value of 7 is clamped to 4, which gives
    // level 0.
    held[kSpeed] = static_cast<uint8_t>(kSlowestSpeed - std::min(held[kSpeed], kSlowestSpeed));
    return held;
}

void TakeLightRecord(SettingsBlock& held, const LightModeRecord& record) {
    // Bytes 0, 4 and 9 to 20 are left as they were.
    held[1] = record.selectItem;
    held[2] = record.light;
    held[3] = record.speed;
    held[5] = record.multiColor;
    held[6] = record.red;
    held[7] = record.green;
    held[8] = record.blue;
}

LightModeRecord LightRecordOf(const SettingsBlock& held, const LightModeRecord& current) {
    LightModeRecord record = current;
    record.selectItem = held[1];
    record.light = held[2];
    record.speed = held[3];
    record.multiColor = held[5];
    record.red = held[6];
    record.green = held[7];
    record.blue = held[8];
    return record;
}

SettingsBlock TransferBlock(const SettingsBlock& held, std::span<const EffectListEntry> effects) {
    SettingsBlock out = held;
    const std::size_t index = held[kEffect];
    // For example, index 2 in a three-entry list sends that entry's code, while index 5 sends 0.
    out[kEffect] = index < effects.size() ? static_cast<uint8_t>(effects[index].code) : 0;
    out[kSpeed] = static_cast<uint8_t>(kSlowestSpeed - std::min(held[kSpeed], kSlowestSpeed));
    return out;
}

LightFrame BuildLightFrame(std::span<const lighting::LedEntry> leds) {
    LightFrame frame{};
    std::size_t next = 0;
    for (int channel = 0; channel < 3; ++channel) {
        // The report index rises from 0 to 11 in channel, controller and half order. For example,
        // report 5 is green, controller 0x22, second half, with byte 2 set to 0xAA + 1 + 3 = 0xAE.
        for (uint8_t controller : kControllers) {
            for (int half = 0; half < 2; ++half) {
                LightReport& report = frame[next++];
                report[0] = kReportId;
                report[1] = controller;
                report[2] = static_cast<uint8_t>(kFirstPart + channel + 3 * half);
                const int first = half == 0 ? 0 : kFirstHalfLights;
                // The first half holds 7 values at bytes 4 to 10 and the second half holds 13 - 7
                // = 6 values. Bytes 11 to 16 stay 0 in every report.
                const int count = half == 0 ? kFirstHalfLights : kLightCount - kFirstHalfLights;
                for (int i = 0; i < count; ++i) {
                    const auto light = static_cast<std::size_t>(first + i);
                    // Lights beyond the given entries stay 0, which means dark.
                    if (light < leds.size()) {
                        report[kValuesAt + static_cast<std::size_t>(i)] =
                            Channel(leds[light], channel);
                    }
                }
                // Byte 10 of a second-half report stays 0: only six lights.
            }
        }
    }
    return frame;
}

}  // namespace halvorn::headset
