#pragma once

// The messages a device page sends its owner window.

#include <cstdint>

namespace halvorn::device_message {

inline constexpr uint32_t kProfileRead = 3328;  // active profile / 0, after a settings read
inline constexpr uint32_t kPowerRead = 3329;    // power block byte 4 / 0

}  // namespace halvorn::device_message
