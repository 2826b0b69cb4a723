/*
 * Chooses where devices come from. A null or empty socket path yields only a hidraw backend; any
 * other path gets a RemoteHub, probed once, that a VirtualBackend then draws on.
 */
#include "platform/hid/open_backend.h"

#include <cstdio>

#include "platform/hid/hidraw_backend.h"
#include "platform/hid/remote_hub.h"
#include "platform/hid/virtual_backend.h"

namespace halvorn::hid {

OpenedBackend OpenBackend(const char* vdevSocket) {
    OpenedBackend opened;
    if (vdevSocket == nullptr || *vdevSocket == '\0') {
        opened.backend = std::make_unique<HidrawBackend>();
        return opened;
    }
    auto remote = std::make_unique<RemoteHub>(vdevSocket);
    // A failed probe only warns, and the virtual backend is built anyway, so a server started
    // later can still be found.
    if (HubReply reply = remote->ListInterfaces(); !reply.ok) {
        std::fprintf(stderr, "halvorn-device: halvorn-vdev at %s not reachable yet: %s\n",
                     vdevSocket, reply.error.c_str());
    }
    opened.hub = std::move(remote);
    opened.backend = std::make_unique<VirtualBackend>(*opened.hub);
    return opened;
}

}  // namespace halvorn::hid
