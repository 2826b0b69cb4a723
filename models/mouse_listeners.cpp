// The mouse's event interfaces: opening them, the listener threads that read
// their input reports, and what the UI thread does with the events.

#include <chrono>

#include "device/supported_interfaces.h"
#include "models/mouse_device.h"
#include "platform/trace/trace.h"

namespace halvorn {

namespace {

using std::chrono::milliseconds;

constexpr int kWired = 0;
constexpr int kReceiver = 1;
constexpr int kReadTimeoutMs = 100;
constexpr auto kClosedPause = milliseconds(100);
constexpr auto kSyncDelayMs = 50;

constexpr uint32_t kSyncEvent = 0x401;
constexpr uint32_t kClickEvent = 0x403;

int ListenerFor(uint16_t kind) {
    if (kind == device_kind::kMouse) return kWired;
    if (kind == device_kind::kMouseReceiver) return kReceiver;
    return -1;
}

}  // namespace

bool COvantisMouseDevice::AttachInputChannel(const std::string& path, uint16_t kind) {
    const int which = ListenerFor(kind);
    if (which < 0) return false;
    listeners_[which].Stop();
    bool opened;
    {
        std::lock_guard lock(eventOwner_);
        HidChannel& channel =
            which == kWired ? eventProtocol_.WiredChannel() : eventProtocol_.ReceiverChannel();
        channel.Close();
        opened = channel.Open(path, true, false, true, false);
    }
    if (!opened) {
        Trace("mouse event interface not opened: " + path);
        return false;
    }
    listeners_[which].Start([this, which](std::stop_token stop) { ListenerBody(stop, which); },
                            "MS 设备同步线程设定退出", milliseconds(kStopBoundMs));
    return true;
}

void COvantisMouseDevice::DetachInputChannel(uint16_t kind) {
    const int which = ListenerFor(kind);
    if (which < 0) return;
    listeners_[which].Stop();
    std::lock_guard lock(eventOwner_);
    (which == kWired ? eventProtocol_.WiredChannel() : eventProtocol_.ReceiverChannel()).Close();
}

void COvantisMouseDevice::StopThreads() {
    StopLightThread();
    for (auto& listener : listeners_) listener.Stop();
}

void COvantisMouseDevice::ListenerBody(std::stop_token stop, int which) {
    HidChannel& channel =
        which == kWired ? eventProtocol_.WiredChannel() : eventProtocol_.ReceiverChannel();
    std::array<uint8_t, 64> report{};
    while (WorkerThread::Pause(stop, milliseconds(1))) {
        if (!channel.IsOpen()) {
            WorkerThread::Pause(stop, kClosedPause);
            continue;
        }
        std::size_t received = 0;
        const auto started = std::chrono::steady_clock::now();
        if (channel.Read(report, &received, kReadTimeoutMs) != 1 || received == 0) {
            // A read that fails at once (a device gone) must not spin.
            if (std::chrono::steady_clock::now() - started < milliseconds(kReadTimeoutMs / 2)) {
                WorkerThread::Pause(stop, kClosedPause);
            }
            continue;
        }
        if (!channel.UnpackInputReport(std::span(report).first(received))) continue;
        HandleEvent(channel.FirstUsageValue(), which);
    }
}

// Listener thread: never sends commands; the UI thread acts on the events.
void COvantisMouseDevice::HandleEvent(uint32_t value, int which) {
    if (value == kSyncEvent) {
        lastEvent_.store(value);
        Trace("接收到自动添加设备的同步信息要求");
        PostToDevice(mouse_message::kSyncRequest, value);
        return;
    }
    if (value == kClickEvent) {
        if (which == kWired) ClickReaction();
        return;
    }
    if (mouse::ParseSwitchReport(value, mouse::kMaxDpiStages)) {
        lastEvent_.store(value);
        PostToDevice(mouse_message::kSwitch, value);
    }
}

void COvantisMouseDevice::OnDeviceMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case mouse_message::kSyncRequest:
            StartDeviceTimer(device_timer::kSyncRequest, kSyncDelayMs);
            break;
        case mouse_message::kSwitch: {
            if (!commandProtocol_.IsOpen()) break;
            // The stages are the profile's: checked here, on the UI thread.
            const auto report =
                mouse::ParseSwitchReport(static_cast<uint32_t>(wParam), dpiStages_.size());
            if (!report) break;
            if (report->profile) activeProfile_.store(*report->profile);
            if (report->stage) {
                currentStage_.store(*report->stage);
                profile_.SetActiveDpiStage(*report->stage);
            }
            RefreshPage();
            break;
        }
        default:
            COvantisUSBDevice::OnDeviceMessage(message, wParam, lParam);
            break;
    }
}

}  // namespace halvorn
