#pragma once

// The mouse's factory memory images and the check of a shoot block, as pure
// functions.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/vdev/firmware_reply.h"

namespace halvorn::vdev {

struct MouseOptions;

inline constexpr std::size_t kMouseInfoSize = 34;
inline constexpr std::size_t kMouseProfileStride = 128;
inline constexpr int kMouseButtonCount = 11;
inline constexpr int kMouseStageCount = 5;
inline constexpr std::size_t kMouseStageSize = 9;

// Offsets inside one profile's 128-byte settings block.
namespace mouse_block {
inline constexpr std::size_t kActiveProfile = 0;  // profile 0's block only
inline constexpr std::size_t kEffect = 1;
inline constexpr std::size_t kLight = 2;
inline constexpr std::size_t kSpeed = 3;  // stored as 4 - speed
inline constexpr std::size_t kDirection = 4;
inline constexpr std::size_t kMultiColour = 5;
inline constexpr std::size_t kRed = 6;
inline constexpr std::size_t kPollingRate = 11;
inline constexpr std::size_t kCurrentStage = 12;
inline constexpr std::size_t kStages = 14;  // + 9i: active, XY, X (16), Y (16), R, G, B
inline constexpr std::size_t kScreenFlag = 59;
inline constexpr std::size_t kScreenWidth = 60;
inline constexpr std::size_t kScreenHeight = 62;
inline constexpr std::size_t kCorrectMinSq = 64;
inline constexpr std::size_t kCorrectPixThresh = 65;
}  // namespace mouse_block

// Information block (34 bytes):
//   0-1   firmware version, little-endian
//   2     device kind, 2 = mouse
//   3     number of on-board profiles
//   4     connection, 0 = cable
//   5     key count n (entries of the key table)
//   6     macro memory in units of 128 bytes
//   7-8   reserved, 0
//   9-10  sensor identifier
//   11    DPI step (DPI per stage value)
//   12-13 highest stage value
//   14-15 lowest DPI
//   16-33 reserved, 0
std::array<uint8_t, kMouseInfoSize> MouseInfoBlock(const MouseOptions& options);

// Settings memory: one 128-byte block per profile at 128p; byte 0 of
// profile 0's block is the active profile. Each block holds the effect,
// brightness, speed, direction, colour cycle and colour, the polling rate,
// the current DPI stage, five 9-byte DPI stages, the screen flag and size
// and the angle-correction bytes (offsets in mouse_block).
std::vector<uint8_t> MouseFactorySettings(int profileCount);

// The 11 buttons' factory codes (type, byte 1, byte 2) by button index.
const std::array<std::array<uint8_t, 3>, kMouseButtonCount>& MouseButtonCodes();

// The factory key table in the mouse's own order (not the button order):
// n entries of 3 bytes; entries past the 11 buttons are 00 00 00, and a
// table of fewer entries holds the first n of that order.
std::vector<uint8_t> MouseFactoryKeyTable(int keyCount);

// Checks a complete shoot block: AA 55, total length, 4 patterns, reserved
// bytes zero, four record offsets each where the previous record ends, and
// records (16-bit event count, 2 reserved bytes, 4 bytes per event) that end
// exactly at the total length.
BlockCheck CheckShootBlock(std::span<const uint8_t> block);

}  // namespace halvorn::vdev
