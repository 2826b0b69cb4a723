/*
 * Lists each page with a non-zero firmware version as a connected device for the update check,
 * keyboards and mice on a receiver under their receiver kind.
 */
#include "app/update_devices.h"

#include "device/supported_interfaces.h"

namespace halvorn {
namespace {

uint16_t ConnectionKind(COvantisUSBDevice& page) {
    const uint16_t kind = page.Kind();
    // Only keyboard and mouse have receiver kinds; any other kind stays.
    if (!page.CommandProtocol().ReceiverMode()) return kind;
    if (kind == device_kind::kKeyboard) return device_kind::kKeyboardReceiver;
    if (kind == device_kind::kMouse) return device_kind::kMouseReceiver;
    return kind;
}

}  // namespace

std::vector<update::ConnectedDevice> ConnectedDevices(const DeviceList& list) {
    std::vector<update::ConnectedDevice> devices;
    for (COvantisUSBDevice* page : list.Pages()) {
        const uint16_t firmware = page->FirmwareVersion();
        if (firmware != 0) devices.push_back({ConnectionKind(*page), firmware});
    }
    return devices;
}

}  // namespace halvorn
