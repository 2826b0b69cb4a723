/*
 * Runs one reader thread per event connection of a report protocol. Each thread polls its HID
 * channel for input reports and hands the first usage value, with the connection index, to the
 * decode hook. Attach and Detach always stop the slot's thread before they close or reopen its
 * channel, and owner_ keeps opening and closing from overlapping. The thread body reads without
 * that lock, so a channel may only change while its thread is stopped. The destructor stops both
 * threads before it closes both channels.
 */
#include "models/event_listeners.h"

#include <array>

#include "platform/trace/trace.h"

namespace halvorn {

namespace {

using std::chrono::milliseconds;

// Each read waits at most 100 ms, so a stop request is noticed within about that time plus one
// pause.
constexpr int kReadTimeoutMs = 100;
constexpr auto kClosedPause = milliseconds(100);

// Only 0 and 1 index threads_; any other value makes Attach return false and makes Detach do
// nothing.
bool Valid(int which) {
    return which == EventListeners::kWired || which == EventListeners::kReceiver;
}

}  // namespace

EventListeners::EventListeners(ReportProtocol& protocol, std::string kindName,
                               std::string exitTrace, std::chrono::milliseconds bound,
                               Decode decode)
    : protocol_(protocol),
      kindName_(std::move(kindName)),
      exitTrace_(std::move(exitTrace)),
      bound_(bound),
      decode_(std::move(decode)) {}

// The threads stop before the lock is taken: a thread still in Body would read a channel that is
// being closed.
EventListeners::~EventListeners() {
    Stop();
    std::lock_guard lock(owner_);
    protocol_.WiredChannel().Close();
    protocol_.ReceiverChannel().Close();
}

HidChannel& EventListeners::Channel(int which) {
    // Any value other than kWired picks the receiver channel, so callers check Valid first.
    return which == kWired ? protocol_.WiredChannel() : protocol_.ReceiverChannel();
}

bool EventListeners::Attach(int which, const std::string& path) {
    if (!Valid(which)) return false;
    // The listener decodes on its channel: it stops before the channel changes.
    threads_[which].Stop();
    bool opened;
    {
        std::lock_guard lock(owner_);
        HidChannel& channel = Channel(which);
        channel.Close();
        opened = channel.Open(path, true, false, true, false);
    }
    // After a failed open the channel is closed and no thread runs, so Running(which) reports
    // false.
    if (!opened) {
        Trace(kindName_ + " event interface not opened: " + path);
        return false;
    }
    threads_[which].Start([this, which](std::stop_token stop) { Body(stop, which); }, exitTrace_,
                          bound_);
    return true;
}

void EventListeners::Detach(int which) {
    if (!Valid(which)) return;
    threads_[which].Stop();
    std::lock_guard lock(owner_);
    Channel(which).Close();
}

void EventListeners::Stop() {
    for (auto& thread : threads_) thread.Stop();
}

bool EventListeners::Running(int which) const { return Valid(which) && threads_[which].Running(); }

void EventListeners::Body(std::stop_token stop, int which) {
    HidChannel& channel = Channel(which);
    std::array<uint8_t, 64> report{};
    // Pause returns false once a stop is requested, which ends the loop; between reports the
    // thread waits 1 ms.
    while (WorkerThread::Pause(stop, milliseconds(1))) {
        if (!channel.IsOpen()) {
            WorkerThread::Pause(stop, kClosedPause);
            continue;
        }
        std::size_t received = 0;
        const auto started = std::chrono::steady_clock::now();
        // A report counts only when Read returns 1 with at least one byte. A timeout takes the
        // full 100 ms, so the loop retries at once; a failure in under 50 ms adds a 100 ms pause.
        if (channel.Read(report, &received, kReadTimeoutMs) != 1 || received == 0) {
            // A read that fails at once (a device gone) must not spin.
            if (std::chrono::steady_clock::now() - started < milliseconds(kReadTimeoutMs / 2)) {
                WorkerThread::Pause(stop, kClosedPause);
            }
            continue;
        }
        // Reports that do not unpack are dropped, and the decode hook runs on this listener
        // thread.
        if (!channel.UnpackInputReport(std::span(report).first(received))) continue;
        decode_(channel.FirstUsageValue(), which);
    }
}

}  // namespace halvorn
