#pragma once

// The USB identifiers the emulators present. The keyboard on its cable and
// the headset carry the program's built-in ones; the others are the
// emulator's own, which a user's device file (devices.json) names as a
// user with the real hardware names theirs.

#include <cstdint>

namespace halvorn::vdev {

inline constexpr uint16_t kEmulatorVendorId = 0x3A17;
inline constexpr uint16_t kKeyboardProductId = 0x6E21;
inline constexpr uint16_t kKeyboardReceiverProductId = 0x6E22;
inline constexpr uint16_t kMouseProductId = 0x6E31;
inline constexpr uint16_t kMouseReceiverProductId = 0x6E32;
inline constexpr uint16_t kMousePadProductId = 0x6E41;

}  // namespace halvorn::vdev
