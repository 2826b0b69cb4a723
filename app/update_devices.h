#pragma once

// What the update check needs to know of the device list.

#include <vector>

#include "app/device_list.h"
#include "update/update_table.h"

namespace halvorn {

// Every page with an open protocol and a known firmware version, with the
// kind of the connection it uses (a receiver kind while it talks through its
// receiver): the update table matches its rows to these by kind.
std::vector<update::ConnectedDevice> ConnectedDevices(const DeviceList& list);

}  // namespace halvorn
