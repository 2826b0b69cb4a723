// The headset's event listener: it reads the command interface's event
// input report, where the headset's descriptor offers one.

#include <algorithm>
#include <chrono>

#include "models/headset_device.h"
#include "platform/trace/trace.h"

namespace halvorn {

namespace {

using std::chrono::milliseconds;

// How long one read waits for a report. A failed read that returns in under half of this counts as
// immediate.
constexpr int kReadTimeoutMs = 100;
constexpr auto kClosedPause = milliseconds(100);
// The HID Consumer usage page. An input item on it in the command interface's descriptor means the
// headset offers the event report.
constexpr uint16_t kConsumerPage = 0x000C;
constexpr uint32_t kSyncEvent = 0x401;

}  // namespace

void COvantisZO6533Device::BindListener() {
    // The thread is stopped before the lock is taken and the event channel closed, so the body
    // never reads a channel that is being closed under it.
    listener_.Stop();
    std::lock_guard lock(eventOwner_);
    HidChannel& events = eventProtocol_.WiredChannel();
    events.Close();
    const HidChannel& command = commandProtocol_.WiredChannel();
    const auto& items = command.InputItems();
    const bool offered = std::any_of(items.begin(), items.end(), [](const HidItem& item) {
        return item.usagePage == kConsumerPage;
    });
    if (!offered) {
        Trace("headset offers no event input report: its listener stays off");
        return;
    }
    // The event channel opens the command interface's own path. The listener starts only once that
    // open succeeds.
    if (!events.Open(command.Path(), true, false, true, false)) {
        Trace("headset event interface not opened: " + command.Path());
        return;
    }
    listener_.Start([this](std::stop_token stop) { ListenerBody(stop); }, "MS设备同步线程设定退出",
                    milliseconds(kStopBoundMs));
}

void COvantisZO6533Device::ListenerBody(std::stop_token stop) {
    HidChannel& channel = eventProtocol_.WiredChannel();
    std::array<uint8_t, 64> report{};
    // Each pass first waits 1 ms, and the loop runs only while that pause returns true. A closed
    // channel is checked again every 100 ms or so.
    while (WorkerThread::Pause(stop, milliseconds(1))) {
        if (!channel.IsOpen()) {
            WorkerThread::Pause(stop, kClosedPause);
            continue;
        }
        std::size_t received = 0;
        const auto started = std::chrono::steady_clock::now();
        // Read must return 1 with at least one byte. Example: a failure after 3 ms is under 50 ms
        // and pauses 100 ms, while a timeout after the full 100 ms loops straight into another
        // read.
        if (channel.Read(report, &received, kReadTimeoutMs) != 1 || received == 0) {
            // A read that fails at once (a device gone) must not spin.
            if (std::chrono::steady_clock::now() - started < milliseconds(kReadTimeoutMs / 2)) {
                WorkerThread::Pause(stop, kClosedPause);
            }
            continue;
        }
        // Only the bytes actually received are unpacked, and a report that does not unpack is
        // dropped.
        if (!channel.UnpackInputReport(std::span(report).first(received))) continue;
        // Listener thread: the UI thread reads the block.
        if (channel.FirstUsageValue() == kSyncEvent) PostToDevice(headset_message::kSyncRequest);
    }
}

void COvantisZO6533Device::OnDeviceMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // A sync request starts a device timer of kSyncDelayMs instead of reading at once. Every other
    // message goes to the base class.
    if (message == headset_message::kSyncRequest) {
        StartDeviceTimer(device_timer::kSyncRequest, kSyncDelayMs);
        return;
    }
    COvantisUSBDevice::OnDeviceMessage(message, wParam, lParam);
}

}  // namespace halvorn
