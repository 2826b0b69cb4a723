// The keyboard's event interfaces: which listener each feeds, the decoding of
// their input reports, and what the UI thread does with the events.

#include "device/supported_interfaces.h"
#include "models/keyboard_device.h"
#include "platform/trace/trace.h"

namespace halvorn {

namespace {

constexpr int kWired = EventListeners::kWired;
constexpr int kReceiver = EventListeners::kReceiver;
constexpr auto kSyncDelayMs = 50;

constexpr uint32_t kSyncEvent = 0x401;
constexpr uint32_t kSyncReloadEvent = 0x402;
constexpr uint32_t kKeyPressBase = 0x500;
constexpr uint32_t kKeyReleaseBase = 0x600;
constexpr int kPress = 1;
constexpr int kRelease = 2;

int ListenerFor(uint16_t kind) {
    if (kind == device_kind::kKeyboard) return kWired;
    if (kind == device_kind::kKeyboardReceiver) return kReceiver;
    return -1;
}

}  // namespace

bool COvantisKeyboardDevice::AttachInputChannel(const std::string& path, uint16_t kind) {
    const int which = ListenerFor(kind);
    return which >= 0 && listeners_.Attach(which, path);
}

void COvantisKeyboardDevice::DetachInputChannel(uint16_t kind) {
    if (const int which = ListenerFor(kind); which >= 0) listeners_.Detach(which);
}

void COvantisKeyboardDevice::StopThreads() {
    StopLightThread();
    listeners_.Stop();
}

// Listener thread: never sends commands; the UI thread acts on the events.
void COvantisKeyboardDevice::HandleEvent(uint32_t value, int which) {
    (void)which;  // both connections report alike
    if (value == kSyncEvent || value == kSyncReloadEvent) {
        lastEvent_.store(value);
        Trace("接收到自动添加设备的同步信息要求");
        PostToDevice(keyboard_message::kSyncRequest, value);
        return;
    }
    if (value >= kKeyPressBase && value < kKeyPressBase + keyboard::kKeyIndexCount) {
        PostToDevice(keyboard_message::kKeyEvent, value - kKeyPressBase, kPress);
        return;
    }
    if (value >= kKeyReleaseBase && value < kKeyReleaseBase + keyboard::kKeyIndexCount) {
        PostToDevice(keyboard_message::kKeyEvent, value - kKeyReleaseBase, kRelease);
        return;
    }
    const uint32_t page = value >> 8;
    if (value > kSyncReloadEvent && (page == 0x10 || page == 0x11) && commandProtocol_.IsOpen()) {
        activeProfile_.store(static_cast<int>(value & 0x0F));
        PostToDevice(keyboard_message::kProfileSwitch, value & 0x0F);
    }
}

void COvantisKeyboardDevice::OnDeviceMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case keyboard_message::kSyncRequest:
            StartDeviceTimer(device_timer::kSyncRequest, kSyncDelayMs);
            break;
        case keyboard_message::kProfileSwitch:
            // Only the active slot changed: the profile shown keeps the
            // user's saved settings (a sync request asks for a re-read).
            RefreshPage();
            break;
        case keyboard_message::kKeyEvent:
            if (wParam < keyPositions_.size() && keyPositions_[wParam] != keyboard::kNoPosition) {
                KeyEvent(keyPositions_[wParam], static_cast<int>(lParam));
            }
            break;
        default:
            COvantisUSBDevice::OnDeviceMessage(message, wParam, lParam);
            break;
    }
}

void COvantisKeyboardDevice::OnDeviceTimer(int id) {
    // The base runs 1000 (light frame), 1002 (sync, once) and 1005 (power)
    // through the keyboard's own operations.
    COvantisUSBDevice::OnDeviceTimer(id);
}

}  // namespace halvorn
