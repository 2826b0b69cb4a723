// The mouse pad's light thread and its listener's events.

#include <chrono>

#include "device/supported_interfaces.h"
#include "models/mouse_pad_device.h"
#include "platform/trace/trace.h"

namespace halvorn {

namespace {

constexpr uint32_t kSyncEvent = 0x401;
constexpr int kMaxCatchUpTicks = 50;
constexpr auto kLightWake = std::chrono::milliseconds(8);

}  // namespace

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
    lightThread_.Start([this](std::stop_token stop) { LightThreadBody(stop); },
                       "MS灯光线程设定退出", std::chrono::milliseconds(kStopBoundMs));
}

void COvantisMousePadDevice::StopLightThread() { lightThread_.Stop(); }

void COvantisMousePadDevice::StopThreads() {
    StopLightThread();
    listeners_.Stop();
}

void COvantisMousePadDevice::LightThreadBody(std::stop_token stop) {
    using std::chrono::milliseconds;
    // The effects count millisecond ticks: each wake runs one pass per tick
    // that has passed, so the animation keeps its pace however often the
    // thread wakes.
    uint64_t last = NowMs();
    while (lightThread_.Nap(stop, kLightWake)) {
        const uint64_t now = NowMs();
        if (!commandProtocol_.IsOpen() || FollowsSyncEffect() || commandProtocol_.Busy() ||
            now <= last) {
            // The synchronised effect paints the lights while it is shared.
            last = std::max(last, now);
            if (!commandProtocol_.IsOpen()) WorkerThread::Pause(stop, milliseconds(100));
            continue;
        }
        if (now - last > kMaxCatchUpTicks) last = now - kMaxCatchUpTicks;
        const LightModeRecord record = LightRecord();
        const int effect = effect_.load();
        for (uint64_t tick = last + 1; tick <= now; ++tick) {
            bool stepped;
            {
                std::lock_guard lock(engineLock_);
                stepped = WithLeds([&](lighting::LedSpan leds) {
                    return lighting::PadEffectPass(effectState_, effect, record, tick, leds);
                });
            }
            if (!stepped) PlayCustomLights(tick);
            RunPerLightModes(tick);
        }
        last = now;
    }
}

bool COvantisMousePadDevice::AttachInputChannel(const std::string& path, uint16_t kind) {
    return kind == device_kind::kMousePad && listeners_.Attach(EventListeners::kWired, path);
}

void COvantisMousePadDevice::DetachInputChannel(uint16_t kind) {
    if (kind == device_kind::kMousePad) listeners_.Detach(EventListeners::kWired);
}

// Listener thread: never sends commands; the UI thread acts on the events.
void COvantisMousePadDevice::HandleEvent(uint32_t value, int which) {
    (void)which;
    Trace("接收到自动添加设备的同步信息要求  TEST");
    if (value != kSyncEvent) return;
    lastEvent_.store(value);
    Trace("接收到自动添加设备的同步信息要求");
    PostToDevice(pad_message::kSyncRequest, value);
}

void COvantisMousePadDevice::OnDeviceMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == pad_message::kSyncRequest) {
        StartDeviceTimer(device_timer::kSyncRequest, kSyncDelayMs);
        return;
    }
    COvantisUSBDevice::OnDeviceMessage(message, wParam, lParam);
}

}  // namespace halvorn
