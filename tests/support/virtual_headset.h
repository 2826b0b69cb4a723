/*
 * Plugs one headset built from the given options into an in-process bus and opens a virtual
 * backend on that same bus. Received filters what the device recorded by report ID, Headset runs a
 * function on its firmware, and Act hands the device a JSON action. The bus is declared first
 * because the device and backend are both built from it.
 */
#pragma once

// A virtual headset on an in-process bus, reached through the virtual
// backend.

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid/virtual_backend.h"
#include "tools/vdev/headset_firmware.h"
#include "tools/vdev/virtual_bus.h"

namespace halvorn::testing {

inline constexpr const char* kHeadsetPath = "virtual:headset#vid_2b54&pid_1d07&mi_03";

struct VirtualHeadset {
    explicit VirtualHeadset(vdev::HeadsetOptions options = {})
        : device(bus.Plug("headset", vdev::MakeHeadset(options))), backend(bus) {}

    // What the headset received on its interface, of one report ID.
    std::vector<std::vector<uint8_t>> Received(uint8_t reportId) const {
        std::vector<std::vector<uint8_t>> out;
        for (auto& r : device->Requests()) {
            // Requests with no bytes have no report ID and are skipped.
            if (!r.data.empty() && r.data[0] == reportId) out.push_back(r.data);
        }
        return out;
    }

    template <typename F>
    auto Headset(F&& fn) const {
        return device->WithFirmware(
            [&](vdev::Firmware& fw) { return fn(static_cast<vdev::HeadsetFirmware&>(fw)); });
    }
    bool Act(const Json::Value& action) {
        // Cleared first so that `error` only ever tells about the latest action.
        error.clear();
        return device->Act(action, error);
    }

    vdev::VirtualBus bus;
    std::shared_ptr<vdev::VirtualDevice> device;
    hid::VirtualBackend backend;
    std::string error;
};

}  // namespace halvorn::testing
