#pragma once

// A device's input listeners: one thread per event connection (the cable's
// and the receiver's), each reading the input reports of its channel of the
// event protocol and handing the first usage value to the device's decode
// hook. The hook runs on the listener thread: it must not send commands,
// only note the event and post it to the UI thread.
//
// Attach opens a channel and starts its listener; Detach stops the listener
// and closes the channel. A listener always stops before its channel changes.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>

#include "device/report_protocol.h"
#include "models/worker_thread.h"

namespace halvorn {

class EventListeners {
public:
    static constexpr int kWired = 0;
    static constexpr int kReceiver = 1;

    // value: the report's first usage value; which: kWired or kReceiver.
    using Decode = std::function<void(uint32_t value, int which)>;

    // `kindName` names the device in traces; `exitTrace` is traced when a
    // listener ends; `bound` is how long a stop waits for it.
    EventListeners(ReportProtocol& protocol, std::string kindName, std::string exitTrace,
                   std::chrono::milliseconds bound, Decode decode);
    ~EventListeners();  // stops both listeners and closes both channels
    EventListeners(const EventListeners&) = delete;
    EventListeners& operator=(const EventListeners&) = delete;

    // Opens the channel `which` on `path` and starts its listener; false
    // (nothing listening) when the channel does not open.
    bool Attach(int which, const std::string& path);
    void Detach(int which);
    // Stops both listeners; the channels stay open.
    void Stop();
    bool Running(int which) const;

private:
    HidChannel& Channel(int which);
    void Body(std::stop_token stop, int which);

    ReportProtocol& protocol_;
    std::string kindName_;
    std::string exitTrace_;
    std::chrono::milliseconds bound_;
    Decode decode_;
    WorkerThread threads_[2];
    std::mutex owner_;  // guards opening and closing of the channels
};

}  // namespace halvorn
