// The mouse pad's light thread and its listener's events.

#include <chrono>
#include <functional>

#include "device/supported_interfaces.h"
#include "models/mouse_pad_device.h"
#include "platform/trace/trace.h"

namespace halvorn {

namespace {

// The listener's value for a sync request. Every other value is ignored.
constexpr uint32_t kSyncEvent = 0x401;

}  // namespace

// Same steps as the mouse: the state reset and effect number change together under engineLock_,
// then the LEDs are cleared.
void COvantisMousePadDevice::RestartEffect() {
    const int item = LightRecord().selectItem;
    {
        std::lock_guard lock(engineLock_);
        effectState_ = lighting::PadEffectState{};
        effect_.store(item);
    }
    WithLeds([](lighting::LedSpan leds) {
        for (auto& led : leds) led = {};
    });
    lightThread_.Nudge();
}

void COvantisMousePadDevice::StartLightThread() {
    // Only effectPass is given. The loop's other options keep their defaults.
    StartLightLoop(lightThread_,
                   {.effectPass = std::bind_front(&COvantisMousePadDevice::EffectPass, this)},
                   std::chrono::milliseconds(kStopBoundMs));
}

// Runs on the light thread under engineLock_, the lock RestartEffect also takes. It returns
// PadEffectPass's result.
bool COvantisMousePadDevice::EffectPass(const LightModeRecord& record, uint64_t tick) {
    std::lock_guard lock(engineLock_);
    return WithLeds([&](lighting::LedSpan leds) {
        return lighting::PadEffectPass(effectState_, effect_.load(), record, tick, leds);
    });
}

void COvantisMousePadDevice::StopLightThread() { lightThread_.Stop(); }

void COvantisMousePadDevice::StopThreads() {
    // The light thread stops before the listener. The destructor calls this before any member is
    // destroyed.
    StopLightThread();
    listeners_.Stop();
}

bool COvantisMousePadDevice::AttachInputChannel(const std::string& path, uint16_t kind) {
    // Only a pad interface attaches, always on the wired slot. Any other kind returns false
    // without touching the listeners.
    return kind == device_kind::kMousePad && listeners_.Attach(EventListeners::kWired, path);
}

void COvantisMousePadDevice::DetachInputChannel(uint16_t kind) {
    if (kind == device_kind::kMousePad) listeners_.Detach(EventListeners::kWired);
}

// Listener thread: never sends commands; the UI thread acts on the events.
void COvantisMousePadDevice::HandleEvent(uint32_t value, int which) {
    (void)which;
    // This trace runs for every event, before the value is filtered.
    Trace("接收到自动添加设备的同步信息要求  TEST");
    if (value != kSyncEvent) return;
    lastEvent_.store(value);
    Trace("接收到自动添加设备的同步信息要求");
    // The UI thread handles the posted message. In OnDeviceMessage it starts a timer of
    // kSyncDelayMs (500 ms) instead of reading at once.
    PostToDevice(pad_message::kSyncRequest, value);
}

void COvantisMousePadDevice::OnDeviceMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == pad_message::kSyncRequest) {
        StartDeviceTimer(device_timer::kSyncRequest, kSyncDelayMs);
        return;
    }
    // Every message other than the sync request goes to the base class.
    COvantisUSBDevice::OnDeviceMessage(message, wParam, lParam);
}

}  // namespace halvorn
