#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/virtual_hub.h"
#include "tools/vdev/virtual_device.h"

namespace halvorn::vdev {

// The in-process hub: devices are plugged and unplugged by name. A device
// unplugged stays known by its name with its memory, as a real one keeps its
// flash, until another device is plugged under that name.
class VirtualBus : public hid::VirtualHub {
public:
    ~VirtualBus() override;

    // Plugs a new device with the memory `fw` has; a name in use by a plugged
    // device gets "-2", "-3", ... appended. An unplugged device known by the
    // name is replaced, memory and all.
    std::shared_ptr<VirtualDevice> Plug(const std::string& name, std::unique_ptr<Firmware> fw);
    bool Unplug(const std::string& name);
    // Plugs in again the device unplugged under `name`, with its memory;
    // null when no device of that name is unplugged.
    std::shared_ptr<VirtualDevice> Replug(const std::string& name);
    // Gives the device of `name`, plugged or not, its factory memory
    // (VirtualDevice::FactoryReset); false when no device has that name.
    bool Reset(const std::string& name, std::vector<ReceivedReport>* sent = nullptr);
    std::shared_ptr<VirtualDevice> Find(const std::string& name) const;
    std::vector<std::string> Names() const;

    std::vector<hid::VirtualInterface> List() override;
    UniqueFd Connect(const std::string& device, int interfaceNumber) override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<VirtualDevice>> devices_;
};

}  // namespace halvorn::vdev
