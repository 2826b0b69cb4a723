// The mouse's event interfaces: which listener each feeds, the decoding of
// their input reports, and what the UI thread does with the events.

#include "device/supported_interfaces.h"
#include "models/mouse_device.h"
#include "platform/trace/trace.h"

namespace halvorn {

namespace {

constexpr int kWired = EventListeners::kWired;
constexpr int kReceiver = EventListeners::kReceiver;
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
    return which >= 0 && listeners_.Attach(which, path);
}

void COvantisMouseDevice::DetachInputChannel(uint16_t kind) {
    if (const int which = ListenerFor(kind); which >= 0) listeners_.Detach(which);
}

void COvantisMouseDevice::StopThreads() {
    StopLightThread();
    listeners_.Stop();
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
