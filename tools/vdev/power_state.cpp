/*
 * Converts the charge-state byte to and from the names "on", "off" and "full". It also lets a test
 * action set the battery level or the charge state, and dumps the state as JSON with its 6-byte
 * block in hex.
 */
#include "tools/vdev/power_state.h"

#include "platform/hid/hex_text.h"

namespace halvorn::vdev {

std::optional<uint8_t> PowerState::ChargeNamed(const std::string& name) {
    if (name == "on") return kCharging;
    if (name == "off") return kOnBattery;
    if (name == "full") return kPowered;
    return std::nullopt;
}

const char* PowerState::ChargeName(uint8_t charge) {
    switch (charge) {
        case kCharging:
            return "on";
        case kOnBattery:
            return "off";
        case kPowered:
            return "full";
        default:
            // Any byte other than the three states, such as 7, dumps as "unknown".
            return "unknown";
    }
}

// Returns true for "battery" and "charging" whether or not the value was good: level 300 returns
// true with handled false and an error. Any other action returns false and leaves handled and
// error untouched.
bool PowerState::Act(const Json::Value& action, bool& handled, std::string& error) {
    const std::string name = action["action"].asString();
    if (name == "battery") {
        const Json::Value& value = action["level"];
        handled = value.isInt() && value.asInt() >= 0 && value.asInt() <= 255;
        if (handled) {
            level = static_cast<uint8_t>(value.asInt());
        } else {
            error = "a battery level is an integer from 0 to 255";
        }
        return true;
    }
    if (name == "charging") {
        const Json::Value& value = action["state"];
        // A non-string state and an unknown name both end with handled false.
        auto charge_ = value.isString() ? ChargeNamed(value.asString()) : std::nullopt;
        handled = charge_.has_value();
        if (handled) {
            charge = *charge_;
        } else {
            error = "charging is on, off or full";
        }
        return true;
    }
    return false;
}

Json::Value PowerState::Dump() const {
    Json::Value power(Json::objectValue);
    power["level"] = level;
    power["charging"] = ChargeName(charge);
    power["block"] = hid::HexText(Block());
    return power;
}

}  // namespace halvorn::vdev
