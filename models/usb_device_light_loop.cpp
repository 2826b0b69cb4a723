// The light loop of the kinds whose effects are a step table (mouse, pad,
// headset); the keyboard's thread also paces a picture preview and host
// streamed frames, and keeps a loop of its own.

#include <algorithm>
#include <chrono>
#include <utility>

#include "models/usb_device.h"

namespace halvorn {

namespace {

constexpr auto kLightWake = std::chrono::milliseconds(8);
constexpr auto kQuietWake = std::chrono::milliseconds(50);
constexpr auto kClosedPause = std::chrono::milliseconds(100);
// After a long stall (a suspended machine) the show simply goes on.
constexpr uint64_t kMaxCatchUpTicks = 50;
constexpr uint64_t kStillAfterMs = 200;

}  // namespace

void COvantisUSBDevice::StartLightLoop(WorkerThread& thread, LightLoopSteps steps,
                                       std::chrono::milliseconds bound) {
    thread.Start([this, &thread, steps = std::move(steps)](
                     std::stop_token stop) { RunLightLoop(thread, stop, steps); },
                 "MS灯光线程设定退出", bound);
}

void COvantisUSBDevice::RunLightLoop(WorkerThread& thread, std::stop_token stop,
                                     const LightLoopSteps& steps) {
    uint64_t last = NowMs();
    uint64_t stillSince = last;
    bool quiet = false;
    while (thread.Nap(stop, quiet ? kQuietWake : kLightWake)) {
        const uint64_t now = NowMs();
        const bool open = commandProtocol_.IsOpen();
        if (!open || SyncPaintsLights() || commandProtocol_.Busy() || now <= last) {
            last = std::max(last, now);
            stillSince = now;
            quiet = false;
            if (!open) WorkerThread::Pause(stop, kClosedPause);
        } else {
            if (now - last > kMaxCatchUpTicks) last = now - kMaxCatchUpTicks;
            const std::vector<lighting::LedEntry> before = LedSnapshot();
            const LightModeRecord record = LightRecord();
            for (uint64_t tick = last + 1; tick <= now; ++tick) {
                if (!steps.effectPass(record, tick)) PlayCustomLights(tick);
                if (steps.perLightModes) RunPerLightModes(tick);
            }
            last = now;
            if (LedSnapshot() != before) stillSince = now;
            quiet = now - stillSince >= kStillAfterMs;
        }
        // A transfer in progress owns the channel; what is owed waits for it.
        if (open && !commandProtocol_.Busy() && steps.afterPasses) steps.afterPasses();
    }
}

}  // namespace halvorn
