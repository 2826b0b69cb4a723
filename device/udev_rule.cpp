#include "device/udev_rule.h"

#include <cstdio>
#include <set>
#include <tuple>

namespace halvorn {
namespace {

// The hidraw node's parents are the HID device, the USB interface and the
// USB device. udev matches all parent keys of one line against the same
// parent, so vendor, product and interface number are matched together on
// the interface's modalias ("usb:vVVVVpPPPPdDDDD...inNN"), the one attribute
// that holds all three.
std::string RuleLine(uint16_t vendor, uint16_t product, uint16_t interfaceNumber) {
    char line[192];
    std::snprintf(line, sizeof line,
                  "SUBSYSTEMS==\"usb\", ATTRS{modalias}==\"usb:v%04Xp%04Xd*in%02X\", "
                  "TAG+=\"uaccess\"\n",
                  vendor, product, interfaceNumber);
    return line;
}

}  // namespace

std::string UdevRuleText(std::span<const InterfaceSlot> rows) {
    std::string text =
        "# Halvorn Device: the person at the seat may open the supported devices'\n"
        "# HID interfaces (uaccess: the active local session only; no group, no mode).\n"
        "# Made by 'halvornctl udev-rule'.\n"
        "ACTION==\"remove\", GOTO=\"halvorn_device_end\"\n"
        "SUBSYSTEM!=\"hidraw\", GOTO=\"halvorn_device_end\"\n";
    std::set<std::tuple<uint16_t, uint16_t, uint16_t>> done;
    for (const InterfaceSlot& row : rows) {
        if (row.vendorId == 0 && row.productId == 0) continue;
        if (!done.emplace(row.vendorId, row.productId, row.interfaceNumber).second) continue;
        char comment[96];
        std::snprintf(comment, sizeof comment, "# %.*s %04x:%04x, interface %u\n",
                      static_cast<int>(DeviceKindName(row.kind).size()),
                      DeviceKindName(row.kind).data(), row.vendorId, row.productId,
                      row.interfaceNumber);
        text += comment;
        text += RuleLine(row.vendorId, row.productId, row.interfaceNumber);
    }
    text += "LABEL=\"halvorn_device_end\"\n";
    return text;
}

}  // namespace halvorn
