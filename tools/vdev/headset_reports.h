#pragma once

// The headset's light output reports as its chip receives them: the check of
// one 17-byte report and the frame the accepted ones build up.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace halvorn::vdev {

inline constexpr std::size_t kHeadsetLightReportSize = 17;
inline constexpr uint8_t kHeadsetLightReportId = 0xFF;
inline constexpr int kHeadsetLightCount = 13;
inline constexpr uint8_t kHeadsetLightLimit = 247;  // the chip's highest channel value

// One part of a frame: which controller (0x22 or 0x44), which colour
// channel (0 red, 1 green, 2 blue) and which half of the lights.
struct HeadsetLightPart {
    uint8_t controller = 0;
    int channel = 0;
    bool secondHalf = false;
};

struct HeadsetReportCheck {
    bool valid = false;
    std::string problem;  // empty when valid
    HeadsetLightPart part;
};

// A report is valid when it is 17 bytes with ID 0xFF, controller 0x22 or
// 0x44, a part byte 0xAA..0xAF, byte 3 and bytes 11..16 zero, every value at
// most 247, and, for the second half (six lights), byte 10 zero.
HeadsetReportCheck CheckHeadsetLightReport(std::span<const uint8_t> report);

// The colours the two controllers show: [controller][light][channel].
using HeadsetLightFrame = std::array<std::array<std::array<uint8_t, 3>, kHeadsetLightCount>, 2>;

// Takes a valid report's values into `frame`.
void ApplyHeadsetLightReport(HeadsetLightFrame& frame, const HeadsetLightPart& part,
                             std::span<const uint8_t> report);

}  // namespace halvorn::vdev
