#pragma once

// The one place that chooses where the program's devices come from: a
// running halvorn-vdev's emulators over its socket when `vdevSocket` names
// one, else the system's hidraw devices. (Tests put the emulators in their
// own process behind a VirtualBackend.)

#include <memory>

#include "platform/hid/backend.h"
#include "platform/hid/virtual_hub.h"

namespace halvorn::hid {

struct OpenedBackend {
    std::unique_ptr<VirtualHub> hub;  // the remote hub; outlives the backend
    std::unique_ptr<Backend> backend;
};

// `vdevSocket` null or empty: hidraw. A server that is not there yet is only
// reported on stderr: the device watcher keeps looking.
OpenedBackend OpenBackend(const char* vdevSocket);

}  // namespace halvorn::hid
