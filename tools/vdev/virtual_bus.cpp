/*
 * Keeps a name-keyed map of emulated HID devices and exposes them to hid::VirtualHub callers.
 * Plug, Replug and Find hold the bus mutex for the map lookup. List and the destructor copy or
 * take out the entries under the lock and then work on each device outside it, where the device's
 * own lock guards its state. A record is dropped only when Plug writes a new device under the same
 * name.
 */
#include "tools/vdev/virtual_bus.h"

#include <utility>

namespace halvorn::vdev {

// Devices stay in `devices_` after they are unplugged, so that they can
// still be found, dumped and plugged in again with their memory; plugging a
// new device under the name replaces the record.

VirtualBus::~VirtualBus() {
    // Takes the whole map out under the lock and unplugs each device only after releasing it, so
    // the devices' own locks are taken without the bus lock held.
    std::map<std::string, std::shared_ptr<VirtualDevice>> devices;
    {
        std::lock_guard lock(mutex_);
        devices.swap(devices_);
    }
    for (auto& [name, device] : devices) device->Unplug();
}

std::shared_ptr<VirtualDevice> VirtualBus::Plug(const std::string& name,
                                                std::unique_ptr<Firmware> fw) {
    // A null firmware plugs nothing and yields null.
    if (!fw) return nullptr;
    std::lock_guard lock(mutex_);
    // Only a plugged device holds a name; an entry whose device is unplugged may be overwritten.
    auto inUse = [this](const std::string& candidate) {
        auto it = devices_.find(candidate);
        return it != devices_.end() && it->second->Plugged();
    };
    // An empty name falls back to the firmware's Kind. With "pad" and "pad-2" both plugged, the
    // loop tries "pad-2" and then "pad-3", and the device becomes "pad-3".
    std::string unique = name.empty() ? fw->Kind() : name;
    if (inUse(unique)) {
        int suffix = 2;
        while (inUse(unique + "-" + std::to_string(suffix))) ++suffix;
        unique += "-" + std::to_string(suffix);
    }
    auto device = std::make_shared<VirtualDevice>(unique, std::move(fw));
    // Overwriting drops the bus's reference to any unplugged device recorded under this name.
    devices_[unique] = device;
    return device;
}

bool VirtualBus::Unplug(const std::string& name) {
    std::shared_ptr<VirtualDevice> device = Find(name);
    // Fails both for an unknown name and for a device that is already unplugged.
    if (!device || !device->Plugged()) return false;
    device->Unplug();
    return true;
}

std::shared_ptr<VirtualDevice> VirtualBus::Replug(const std::string& name) {
    // Held throughout, so that no Plug replaces the device meanwhile.
    std::lock_guard lock(mutex_);
    auto it = devices_.find(name);
    // VirtualDevice::Replug returns false while the device is still plugged, so a plugged device
    // also yields null.
    if (it == devices_.end() || !it->second->Replug()) return nullptr;
    return it->second;
}

bool VirtualBus::Reset(const std::string& name, std::vector<ReceivedReport>* sent) {
    std::shared_ptr<VirtualDevice> device = Find(name);
    if (!device) return false;
    // For an unplugged device the memory is reset but no reports are queued, so `sent` is left
    // unchanged.
    device->FactoryReset(sent);
    return true;
}

std::shared_ptr<VirtualDevice> VirtualBus::Find(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(name);
    return it == devices_.end() ? nullptr : it->second;
}

std::vector<std::string> VirtualBus::Names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& [name, device] : devices_) {
        // Unplugged devices are left out here, although Find still returns them.
        if (device->Plugged()) names.push_back(name);
    }
    return names;
}

std::vector<hid::VirtualInterface> VirtualBus::List() {
    std::vector<std::shared_ptr<VirtualDevice>> devices;
    {
        std::lock_guard lock(mutex_);
        // Only the pointers are copied under the lock. Each device is then queried with its own
        // lock, and a device unplugged in between is skipped at the next check.
        for (const auto& [name, device] : devices_) devices.push_back(device);
    }
    std::vector<hid::VirtualInterface> list;
    for (const auto& device : devices) {
        if (!device->Plugged()) continue;
        hid::Attributes attributes = device->GetAttributes();
        for (InterfaceSpec& iface : device->Interfaces()) {
            // Interfaces returns a copy, so moving the descriptor out leaves the device's own spec
            // intact.
            list.push_back(
                {device->Name(), iface.number, attributes, std::move(iface.reportDescriptor)});
        }
    }
    return list;
}

UniqueFd VirtualBus::Connect(const std::string& device, int interfaceNumber) {
    std::shared_ptr<VirtualDevice> found = Find(device);
    // Gives an empty descriptor for an unknown name. The device also returns one when it is
    // unplugged or lacks the interface.
    return found ? found->Connect(interfaceNumber) : UniqueFd();
}

}  // namespace halvorn::vdev
