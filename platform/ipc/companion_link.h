#pragma once

// The audio companion's end of the inter-process seam (ipc_bus.h): it sends
// the program data copies (CopyData) and listens to the signals meant for
// it (AudioWindow, and CopyDataSent of kind 10). The link owns the process's
// event loop; Run returns when the companion is told to end (Quit), when
// the program's bus name loses its owner, or when the bus itself goes away,
// so that the companion never outlives the program it serves.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/ipc/ipc_bus.h"

namespace halvorn::ipc {

struct CompanionHandlers {
    // The data of a CopyDataSent of `kind` (10: the style colour).
    std::function<void(uint32_t kind, std::span<const uint8_t> data)> copy;
    // An AudioWindow signal.
    std::function<void(int32_t item, int32_t value)> audioWindow;
};

class CompanionLink {
public:
    virtual ~CompanionLink() = default;
    // A CopyData call to the program, not waited for; any thread. False when
    // it could not be sent.
    virtual bool SendCopyData(uint32_t kind, std::span<const uint8_t> data) = 0;
    // Ends Run with `code`; any thread, also from a signal-waiting thread.
    virtual void Quit(int code) = 0;
    // Handles the bus until one of the ends above; the exit code.
    virtual int Run() = 0;
};

// Makes the process's event loop and connects to the session bus (or
// `busAddress`). Null, with the reason in `error`, when there is no bus or
// nobody owns `busName`. Handlers run on the thread that calls Run.
std::unique_ptr<CompanionLink> ConnectCompanion(int& argc, char** argv, CompanionHandlers handlers,
                                                std::string& error,
                                                const std::string& busAddress = {},
                                                const std::string& busName = std::string(kBusName));

}  // namespace halvorn::ipc
