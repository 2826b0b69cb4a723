#pragma once

// Firmware models by kind name, with their options as JSON, for the hub and
// the command line ("keyboard", {"keyCount": 104, "hasFnKey": false}).

#include <json/value.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/vdev/firmware.h"

namespace halvorn::vdev {

// The kinds MakeFirmware knows.
std::vector<std::string> FirmwareKinds();

// A new firmware of `kind`; null with `error` set for an unknown kind, an
// unknown option or an option of the wrong type or range.
std::unique_ptr<Firmware> MakeFirmware(const std::string& kind, const Json::Value& options,
                                       std::string& error);

// The kind of device behind a receiver kind ("mouse" for "mouse-receiver");
// nothing for other kinds.
std::optional<std::string> ReceiverDeviceKind(const std::string& kind);

// A receiver of `kind` around `device` (for a device also plugged on its
// cable, a shared handle on it); options vendorId, productId and inReach only.
std::unique_ptr<Firmware> MakeReceiver(const std::string& kind, const Json::Value& options,
                                       std::unique_ptr<Firmware> device, std::string& error);

}  // namespace halvorn::vdev
