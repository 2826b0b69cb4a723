#pragma once

// The system going to sleep and waking up, as messages on the program's loop.
// logind announces both with the signal PrepareForSleep(b) of
//
//   name       org.freedesktop.login1      (only its owner's signals count)
//   path       /org/freedesktop/login1
//   interface  org.freedesktop.login1.Manager
//
// true just before the system suspends, false once it has resumed. The
// watcher posts the message it is given with the suspend or resume wParam;
// what those mean is the receiver's business.
//
// The bus is the system bus. HALVORN_LOGIND_BUS overrides it: "session" for
// the session bus (tests put a stand-in for logind there), "system", or a
// D-Bus address.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/loop/message_loop.h"

namespace halvorn::ipc {

inline constexpr std::string_view kLogindService = "org.freedesktop.login1";
inline constexpr std::string_view kLogindPath = "/org/freedesktop/login1";
inline constexpr std::string_view kLogindManager = "org.freedesktop.login1.Manager";
inline constexpr std::string_view kPrepareForSleep = "PrepareForSleep";
inline constexpr const char* kLogindBusVariable = "HALVORN_LOGIND_BUS";

struct SleepMessages {
    uint32_t message = 0;
    uintptr_t suspendWParam = 0;  // PrepareForSleep(true)
    uintptr_t resumeWParam = 0;   // PrepareForSleep(false)
    intptr_t lParam = 0;
};

// Watches for as long as it lives. Made and destroyed on the thread whose Qt
// event loop delivers the signal (the loop's thread); it must go before the
// loop it posts to.
class SleepMonitor {
public:
    virtual ~SleepMonitor() = default;
    // Whether the signal is subscribed; false when the bus cannot be reached
    // (traced), and then nothing is ever posted.
    virtual bool Watching() const = 0;
};

// A QCoreApplication must exist. Never null.
std::unique_ptr<SleepMonitor> WatchSleep(loop::MessageLoop& loop, loop::TargetId target,
                                         const SleepMessages& messages);

}  // namespace halvorn::ipc
