#pragma once

// The USB identifiers the emulators present. The keyboard on its cable and
// the headset carry the program's built-in ones; the others are the
// emulator's own, which a user's device file (devices.json) names as a
// user with the real hardware names theirs.

#include <cstdint>
#include <cstdio>
#include <string>

namespace halvorn::vdev {

inline constexpr uint16_t kEmulatorVendorId = 0x3A17;
inline constexpr uint16_t kKeyboardProductId = 0x6E21;
inline constexpr uint16_t kKeyboardReceiverProductId = 0x6E22;
inline constexpr uint16_t kMouseProductId = 0x6E31;
inline constexpr uint16_t kMouseReceiverProductId = 0x6E32;
inline constexpr uint16_t kMousePadProductId = 0x6E41;

// The device file (devices.json) that names the emulator's own identifiers,
// as a user with the real hardware writes theirs into the configuration
// folder; `halvorn-vdev identifiers` prints it.
inline std::string EmulatorDeviceFile() {
    struct Entry {
        const char* kind;
        uint16_t productId;
    };
    const Entry entries[] = {
        {"keyboard-receiver", kKeyboardReceiverProductId},
        {"mouse", kMouseProductId},
        {"mouse-receiver", kMouseReceiverProductId},
        {"mouse-pad", kMousePadProductId},
    };
    std::string text = "{\n   \"Devices\" : [\n";
    for (const Entry& e : entries) {
        char line[128];
        std::snprintf(
            line, sizeof line,
            "      { \"Kind\" : \"%s\", \"Vendor\" : \"%04X\", \"Product\" : \"%04X\" }%s\n",
            e.kind, kEmulatorVendorId, e.productId, &e == &entries[3] ? "" : ",");
        text += line;
    }
    return text + "   ]\n}\n";
}

}  // namespace halvorn::vdev
