#pragma once

// The udev rule that lets the person at the seat open the hidraw nodes of
// the supported devices: TAG+="uaccess" (logind grants the active session's
// user access), never a mode or a group, and only for the USB interfaces the
// program talks to, not every interface of the vendor.

#include <span>
#include <string>

#include "device/supported_interfaces.h"

namespace halvorn {

// The rule file's text for the rows in force: one line per distinct vendor,
// product and interface number; rows without identifiers (models that are
// disabled) are left out. Pure: the same rows give the same text.
std::string UdevRuleText(std::span<const InterfaceSlot> rows);

}  // namespace halvorn
