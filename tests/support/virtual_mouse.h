/*
 * Plugs two devices into one in-process bus and opens a virtual backend that reaches both: a mouse
 * on its cable, and a receiver whose firmware wraps another mouse built from the same options,
 * each keeping its own memory. Requests filters a device's record down to protocol-interface
 * reports with ID 4. Mouse and ReceiverMouse run a function on the cable's mouse firmware or on
 * the one behind the receiver. Act and SetReach send JSON actions and leave any failure text in
 * `error`. The bus is declared first because the devices and backend are built from it.
 */
#pragma once

// A virtual mouse on an in-process bus, on its cable and behind its
// receiver, reached through the virtual backend.

#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/hid/virtual_backend.h"
#include "tools/vdev/mouse_firmware.h"
#include "tools/vdev/receiver_firmware.h"
#include "tools/vdev/virtual_bus.h"

namespace halvorn::testing {

// These paths name collections 4 and 3 of interface 1 on the cable; the receiver's path carries
// its own product ID.
inline constexpr const char* kMouseProtocolPath = "virtual:mouse#vid_3a17&pid_6e31&mi_01&col04";
inline constexpr const char* kMouseEventPath = "virtual:mouse#vid_3a17&pid_6e31&mi_01&col03";
inline constexpr const char* kReceiverProtocolPath =
    "virtual:mouse-receiver#vid_3a17&pid_6e32&mi_01&col04";

// The mouse on its cable ("mouse") and another behind its receiver
// ("mouse-receiver"), each with its own memory.
struct VirtualMouse {
    explicit VirtualMouse(vdev::MouseOptions options = {})
        : cable(bus.Plug("mouse", vdev::MakeMouse(options))),
          receiver(bus.Plug(
              "mouse-receiver",
              std::make_unique<vdev::ReceiverFirmware>(
                  "mouse-receiver",
                  hid::Attributes{vdev::kEmulatorVendorId, vdev::kMouseReceiverProductId, 0x0100},
                  vdev::MakeMouse(options)))),
          backend(bus) {}

    // The protocol requests a device received (64-byte reports, ID 4).
    static std::vector<std::vector<uint8_t>> Requests(const vdev::VirtualDevice& device) {
        std::vector<std::vector<uint8_t>> out;
        for (auto& r : device.Requests()) {
            if (r.interfaceNumber == vdev::MouseFirmware::kProtocolInterface && !r.data.empty() &&
                r.data[0] == 4) {
                out.push_back(r.data);
            }
        }
        return out;
    }

    template <typename F>
    auto Mouse(F&& fn) const {
        return cable->WithFirmware(
            [&](vdev::Firmware& fw) { return fn(static_cast<vdev::MouseFirmware&>(fw)); });
    }
    template <typename F>
    auto ReceiverMouse(F&& fn) const {
        return receiver->WithFirmware([&](vdev::Firmware& fw) {
            auto& rx = static_cast<vdev::ReceiverFirmware&>(fw);
            // The receiver firmware hands out the mouse it wraps through Device().
            return fn(static_cast<vdev::MouseFirmware&>(rx.Device()));
        });
    }
    bool Act(vdev::VirtualDevice& device, const Json::Value& action) {
        error.clear();
        return device.Act(action, error);
    }
    // Builds {"action": "reach", "in": in} and sends it to the receiver only, never to the cable.
    bool SetReach(bool in) {
        Json::Value action(Json::objectValue);
        action["action"] = "reach";
        action["in"] = in;
        return Act(*receiver, action);
    }

    vdev::VirtualBus bus;
    std::shared_ptr<vdev::VirtualDevice> cable;
    std::shared_ptr<vdev::VirtualDevice> receiver;
    hid::VirtualBackend backend;
    std::string error;
};

}  // namespace halvorn::testing
