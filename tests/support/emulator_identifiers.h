#pragma once

// Puts the emulators' own identifiers in force for a test, as the user's
// device file names them in a real start, and the table's own back after it.

#include <gtest/gtest.h>

#include "device/device_identifiers.h"
#include "tools/vdev/vdev_identifiers.h"

namespace halvorn::testing {

class EmulatorIdentifiers {
public:
    EmulatorIdentifiers() {
        DeviceIdentifiers ids;
        EXPECT_TRUE(ids.AddFileText(vdev::EmulatorDeviceFile(), IdentifierSource::kUserFile,
                                    "devices.json"));
        InstallDeviceIdentifiers(ids);
    }
    ~EmulatorIdentifiers() { InstallDeviceIdentifiers(DeviceIdentifiers()); }
    EmulatorIdentifiers(const EmulatorIdentifiers&) = delete;
    EmulatorIdentifiers& operator=(const EmulatorIdentifiers&) = delete;
};

}  // namespace halvorn::testing
