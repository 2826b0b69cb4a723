#pragma once

// The power block a device answers to command 0x1A (6 bytes at offset 0):
// byte 0 the battery level in percent, byte 1 the charge state (0 powered,
// 1 charging, 2 on battery); the others are the host's or unused and read 0.

#include <json/value.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace halvorn::vdev {

struct PowerState {
    static constexpr uint8_t kPowered = 0;
    static constexpr uint8_t kCharging = 1;
    static constexpr uint8_t kOnBattery = 2;

    // Any byte: a device that reports more than 100 % is what a host must
    // survive, so the emulator can send it.
    uint8_t level = 100;
    uint8_t charge = kPowered;

    std::array<uint8_t, 6> Block() const { return {level, charge, 0, 0, 0, 0}; }

    // "on" charging, "off" on battery, "full" powered.
    static std::optional<uint8_t> ChargeNamed(const std::string& name);
    static const char* ChargeName(uint8_t charge);

    // {"action": "battery", "level": L} or {"action": "charging", "state":
    // "on" | "off" | "full"}: true when `action` is one of them, with
    // `handled` telling whether it was applied (false: `error` says why).
    bool Act(const Json::Value& action, bool& handled, std::string& error);

    // {"level", "charge", "block"}.
    Json::Value Dump() const;
};

}  // namespace halvorn::vdev
