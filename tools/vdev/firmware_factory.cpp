/*
 * Builds firmware models from a kind name and a JSON object of options. MakeFirmware treats null
 * options as an empty object and refuses any other non-object. It then looks the kind up in kKinds
 * and calls that kind's maker. Each maker refuses unknown keys first, then reads each present
 * option, with a type and range check, into its options struct and leaves defaults for absent
 * keys. It stops at the first failure with `error` set. Receiver kinds split the options between
 * the receiver and the device inside it, build that device first, and hand it to MakeReceiver.
 */
#include "tools/vdev/firmware_factory.h"

#include <initializer_list>

#include "tools/vdev/headset_firmware.h"
#include "tools/vdev/keyboard_firmware.h"
#include "tools/vdev/mouse_firmware.h"
#include "tools/vdev/mousepad_firmware.h"
#include "tools/vdev/receiver_firmware.h"
#include "tools/vdev/vdev_identifiers.h"

namespace halvorn::vdev {

namespace {

// Reads one integer option into `out` when present; false on a bad value.
template <typename T>
bool ReadInt(const Json::Value& options, const char* key, long min, long max, T& out,
             std::string& error) {
    // An absent key leaves `out` untouched, so the options struct's default stands.
    if (!options.isMember(key)) return true;
    const Json::Value& value = options[key];
    // Both bounds are inclusive: a keyboard's profileCount of 0 fails with "option profileCount
    // must be an integer from 1 to 16".
    if (!value.isInt64() || value.asInt64() < min || value.asInt64() > max) {
        error = std::string("option ") + key + " must be an integer from " + std::to_string(min) +
                " to " + std::to_string(max);
        return false;
    }
    // The range is checked before the cast to T, so each caller's bounds are what limit the stored
    // value.
    out = static_cast<T>(value.asInt64());
    return true;
}

bool ReadBool(const Json::Value& options, const char* key, bool& out, std::string& error) {
    if (!options.isMember(key)) return true;
    // Only a JSON boolean passes; 1 or "true" is refused.
    if (!options[key].isBool()) {
        error = std::string("option ") + key + " must be true or false";
        return false;
    }
    out = options[key].asBool();
    return true;
}

bool ReadLayout(const Json::Value& options, BoardLayout& out, std::string& error) {
    if (!options.isMember("layout")) return true;
    const Json::Value& value = options["layout"];
    // A non-string value and an unknown name give the same error.
    const auto layout = value.isString() ? BoardLayoutNamed(value.asString()) : std::nullopt;
    if (!layout) {
        error = "option layout must be us, iso or jis";
        return false;
    }
    out = *layout;
    return true;
}

bool OnlyKnownKeys(const Json::Value& options, std::initializer_list<const char*> known,
                   std::string& error) {
    // The first member name that is not in `known` is reported, and the check stops there.
    for (const std::string& name : options.getMemberNames()) {
        bool found = false;
        for (const char* key : known) found = found || name == key;
        if (!found) {
            error = "unknown option " + name;
            return false;
        }
    }
    return true;
}

bool ReadCharge(const Json::Value& options, uint8_t& out, std::string& error) {
    if (!options.isMember("charging")) return true;
    const Json::Value& value = options["charging"];
    auto charge = value.isString() ? PowerState::ChargeNamed(value.asString()) : std::nullopt;
    if (!charge) {
        error = "option charging must be on, off or full";
        return false;
    }
    out = *charge;
    return true;
}

std::unique_ptr<Firmware> MakeKeyboardFromJson(const Json::Value& options, std::string& error) {
    KeyboardOptions o;
    // The && chain stops at the first failure, so `error` names only the first bad option, and
    // `o`, possibly half-filled, is discarded.
    bool ok =
        OnlyKnownKeys(options,
                      {"vendorId", "productId", "version", "keyCount", "macroUnits", "profileCount",
                       "hasFnKey", "receiverLinked", "effect", "layout", "battery", "charging"},
                      error) &&
        ReadInt(options, "vendorId", 0, 0xFFFF, o.vendorId, error) &&
        ReadInt(options, "productId", 0, 0xFFFF, o.productId, error) &&
        ReadInt(options, "version", 0, 0xFFFF, o.version, error) &&
        ReadInt(options, "keyCount", 0, 255, o.keyCount, error) &&
        ReadInt(options, "macroUnits", 0, 255, o.macroUnits, error) &&
        ReadInt(options, "profileCount", 1, 16, o.profileCount, error) &&
        ReadBool(options, "hasFnKey", o.hasFnKey, error) &&
        ReadBool(options, "receiverLinked", o.receiverLinked, error) &&
        ReadInt(options, "effect", 0, 255, o.effect, error) &&
        ReadLayout(options, o.layout, error) &&
        ReadInt(options, "battery", 0, 255, o.batteryLevel, error) &&
        ReadCharge(options, o.charge, error);
    return ok ? MakeKeyboard(o) : nullptr;
}

std::unique_ptr<Firmware> MakeMouseFromJson(const Json::Value& options, std::string& error) {
    MouseOptions o;
    // Limits differ by kind: a mouse allows keyCount up to 170 and profileCount up to
    // MouseFirmware::kMaxProfiles.
    bool ok =
        OnlyKnownKeys(options,
                      {"vendorId", "productId", "version", "keyCount", "macroUnits", "profileCount",
                       "sensorId", "dpiStep", "highestStage", "lowestDpi", "shootCapacity",
                       "battery", "charging"},
                      error) &&
        ReadInt(options, "vendorId", 0, 0xFFFF, o.vendorId, error) &&
        ReadInt(options, "productId", 0, 0xFFFF, o.productId, error) &&
        ReadInt(options, "version", 0, 0xFFFF, o.version, error) &&
        ReadInt(options, "keyCount", 0, 170, o.keyCount, error) &&
        ReadInt(options, "macroUnits", 0, 255, o.macroUnits, error) &&
        ReadInt(options, "profileCount", 1, MouseFirmware::kMaxProfiles, o.profileCount, error) &&
        ReadInt(options, "sensorId", 0, 0xFFFF, o.sensorId, error) &&
        ReadInt(options, "dpiStep", 1, 255, o.dpiStep, error) &&
        ReadInt(options, "highestStage", 1, 0xFFFF, o.highestStage, error) &&
        ReadInt(options, "lowestDpi", 0, 0xFFFF, o.lowestDpi, error) &&
        ReadInt(options, "shootCapacity", 0, 0xFFFF, o.shootCapacity, error) &&
        ReadInt(options, "battery", 0, 255, o.batteryLevel, error) &&
        ReadCharge(options, o.charge, error);
    return ok ? MakeMouse(o) : nullptr;
}

std::unique_ptr<Firmware> MakeHeadsetFromJson(const Json::Value& options, std::string& error) {
    HeadsetOptions o;
    bool ok = OnlyKnownKeys(options,
                            {"vendorId", "productId", "version", "profileCount", "eventReport",
                             "battery", "charging"},
                            error) &&
              ReadInt(options, "vendorId", 0, 0xFFFF, o.vendorId, error) &&
              ReadInt(options, "productId", 0, 0xFFFF, o.productId, error) &&
              ReadInt(options, "version", 0, 0xFFFF, o.version, error) &&
              ReadInt(options, "profileCount", 1, 4, o.profileCount, error) &&
              ReadBool(options, "eventReport", o.eventReport, error) &&
              ReadInt(options, "battery", 0, 255, o.batteryLevel, error) &&
              ReadCharge(options, o.charge, error);
    return ok ? MakeHeadset(o) : nullptr;
}

std::unique_ptr<Firmware> MakeMousePadFromJson(const Json::Value& options, std::string& error) {
    MousePadOptions o;
    // A mousepad takes no battery or charging options, so those keys are refused as unknown.
    bool ok = OnlyKnownKeys(options, {"vendorId", "productId", "version", "profileCount", "phone"},
                            error) &&
              ReadInt(options, "vendorId", 0, 0xFFFF, o.vendorId, error) &&
              ReadInt(options, "productId", 0, 0xFFFF, o.productId, error) &&
              ReadInt(options, "version", 0, 0xFFFF, o.version, error) &&
              ReadInt(options, "profileCount", 1, MousePadFirmware::kMaxProfiles, o.profileCount,
                      error) &&
              ReadInt(options, "phone", 0, 255, o.phone, error);
    return ok ? MakeMousePad(o) : nullptr;
}

// A receiver takes vendorId, productId and inReach; its device the other options.
std::unique_ptr<Firmware> MakeReceiverFromJson(
    const char* kind, const Json::Value& options, std::string& error,
    std::unique_ptr<Firmware> (*makeDevice)(const Json::Value&, std::string&),
    const Json::Value& deviceDefaults) {
    // Defaults are copied first and the caller's options are written over them. For mouse-receiver
    // with {"productId": 5, "battery": 40}, receiverOptions becomes {"productId": 5} and
    // deviceOptions becomes {"charging": "off", "battery": 40}.
    Json::Value deviceOptions = deviceDefaults;
    Json::Value receiverOptions(Json::objectValue);
    for (const std::string& name : options.getMemberNames()) {
        bool own = name == "vendorId" || name == "productId" || name == "inReach";
        (own ? receiverOptions : deviceOptions)[name] = options[name];
    }
    std::unique_ptr<Firmware> device = makeDevice(deviceOptions, error);
    // The device's options are checked first, so a bad receiver option is reported only once the
    // device options pass.
    if (!device) return nullptr;
    return MakeReceiver(kind, receiverOptions, std::move(device), error);
}

std::unique_ptr<Firmware> MakeMouseReceiverFromJson(const Json::Value& options,
                                                    std::string& error) {
    // Away from its cable the mouse runs on its battery.
    Json::Value defaults(Json::objectValue);
    defaults["charging"] = "off";
    return MakeReceiverFromJson("mouse-receiver", options, error, MakeMouseFromJson, defaults);
}

std::unique_ptr<Firmware> MakeKeyboardReceiverFromJson(const Json::Value& options,
                                                       std::string& error) {
    Json::Value defaults(Json::objectValue);
    // A keyboard behind a receiver starts at battery 90 and not charging unless the options say
    // otherwise.
    defaults["battery"] = 90;
    defaults["charging"] = "off";
    return MakeReceiverFromJson("keyboard-receiver", options, error, MakeKeyboardFromJson,
                                defaults);
}

struct Kind {
    const char* name;
    std::unique_ptr<Firmware> (*make)(const Json::Value&, std::string&);
};

// FirmwareKinds lists the kinds in this order, and MakeFirmware uses the first entry whose name
// matches.
constexpr Kind kKinds[] = {
    {"keyboard", MakeKeyboardFromJson},
    {"mouse", MakeMouseFromJson},
    {"mouse-receiver", MakeMouseReceiverFromJson},
    {"keyboard-receiver", MakeKeyboardReceiverFromJson},
    {"headset", MakeHeadsetFromJson},
    {"mousepad", MakeMousePadFromJson},
};

}  // namespace

std::vector<std::string> FirmwareKinds() {
    std::vector<std::string> names;
    for (const Kind& kind : kKinds) names.emplace_back(kind.name);
    return names;
}

std::optional<std::string> ReceiverDeviceKind(const std::string& kind) {
    if (kind == "mouse-receiver") return "mouse";
    if (kind == "keyboard-receiver") return "keyboard";
    return std::nullopt;
}

std::unique_ptr<Firmware> MakeReceiver(const std::string& kind, const Json::Value& options,
                                       std::unique_ptr<Firmware> device, std::string& error) {
    // MakeReceiver is also public, so the kind is checked here as well and not only through
    // kKinds.
    const auto deviceKind = ReceiverDeviceKind(kind);
    if (!deviceKind) {
        error = "unknown receiver kind " + kind;
        return nullptr;
    }
    if (!OnlyKnownKeys(options, {"vendorId", "productId", "inReach"}, error)) return nullptr;
    // The vendor and product IDs default to the emulator's and to the receiver kind's product ID.
    // The options may replace those two, but the version stays 0x0100.
    hid::Attributes attributes{
        kEmulatorVendorId,
        kind == "mouse-receiver" ? kMouseReceiverProductId : kKeyboardReceiverProductId, 0x0100};
    // A receiver is in reach unless inReach is given as false.
    bool inReach = true;
    if (!ReadInt(options, "vendorId", 0, 0xFFFF, attributes.vendorId, error) ||
        !ReadInt(options, "productId", 0, 0xFFFF, attributes.productId, error) ||
        !ReadBool(options, "inReach", inReach, error)) {
        return nullptr;
    }
    return std::make_unique<ReceiverFirmware>(kind, attributes, std::move(device), inReach);
}

std::unique_ptr<Firmware> MakeFirmware(const std::string& kind, const Json::Value& options,
                                       std::string& error) {
    // Arrays, strings and numbers are refused, while null stands for no options.
    if (!options.isNull() && !options.isObject()) {
        error = "options must be a JSON object";
        return nullptr;
    }
    Json::Value object = options.isNull() ? Json::Value(Json::objectValue) : options;
    for (const Kind& known : kKinds) {
        // The maker sets `error` itself when it returns null.
        if (kind == known.name) return known.make(object, error);
    }
    error = "unknown device kind " + kind;
    return nullptr;
}

}  // namespace halvorn::vdev
