// The headset's light thread and its frames: the lights are driven by
// twelve output reports per frame.

#include <chrono>

#include "controls/device_key_button.h"
#include "models/headset_device.h"

namespace halvorn {

namespace {

constexpr int kLightWakeMs = 8;
constexpr int kQuietWakeMs = 50;
constexpr int kMaxCatchUpTicks = 50;
constexpr int kStillAfterMs = 200;

}  // namespace

void COvantisZO6533Device::RestartEffect() {
    const int item = LightRecord().selectItem;
    {
        std::lock_guard lock(engineLock_);
        effectState_ = lighting::HeadsetEffectState{};
        effect_.store(item);
    }
    WithLeds([](lighting::LedSpan leds) {
        for (auto& led : leds) led = {};
    });
    lightThread_.Nudge();
}

void COvantisZO6533Device::StartLightThread() {
    lightThread_.Start([this](std::stop_token stop) { LightThreadBody(stop); },
                       "MS灯光线程设定退出", std::chrono::milliseconds(kStopBoundMs));
}

void COvantisZO6533Device::StopLightThread() { lightThread_.Stop(); }

void COvantisZO6533Device::LightThreadBody(std::stop_token stop) {
    using std::chrono::milliseconds;
    // As the mouse's: one pass per millisecond tick that has passed, a
    // picture that stands still looked at less often, a new setting at once.
    uint64_t last = NowMs();
    uint64_t stillSince = last;
    bool quiet = false;
    while (lightThread_.Nap(stop, milliseconds(quiet ? kQuietWakeMs : kLightWakeMs))) {
        const uint64_t now = NowMs();
        if (!commandProtocol_.IsOpen() || FollowsSyncEffect() || commandProtocol_.Busy() ||
            now <= last) {
            // The synchronised effect paints the lights while it runs.
            last = std::max(last, now);
            stillSince = now;
            quiet = false;
            if (!commandProtocol_.IsOpen()) WorkerThread::Pause(stop, milliseconds(100));
            continue;
        }
        if (now - last > kMaxCatchUpTicks) last = now - kMaxCatchUpTicks;
        const std::vector<lighting::LedEntry> before = LedSnapshot();
        const LightModeRecord record = LightRecord();
        const int effect = effect_.load();
        bool custom = false;
        {
            std::lock_guard lock(engineLock_);
            WithLeds([&](lighting::LedSpan leds) {
                for (uint64_t tick = last + 1; tick <= now && !custom; ++tick) {
                    custom = !lighting::HeadsetEffectPass(effectState_, effect, record, tick, leds);
                }
            });
        }
        for (uint64_t tick = last + 1; tick <= now; ++tick) {
            if (custom) PlayCustomLights(tick);
            RunPerLightModes(tick);
        }
        last = now;
        if (LedSnapshot() != before) stillSince = now;
        quiet = now - stillSince >= static_cast<uint64_t>(kStillAfterMs);
    }
}

void COvantisZO6533Device::RefreshLightFrame() {
    if (!LightControl()) return;
    const auto leds = LedSnapshot();
    changedDots_.clear();
    for (std::size_t i = 0; i < lightButtons_.size() && i < leds.size(); ++i) {
        auto* dot = lightButtons_[i];
        if (dot == nullptr) continue;
        if (dot->StoreLightState(LightColorWord(leds[i]), leds[i].brightness, true)) {
            changedDots_.push_back(dot);
        }
    }
    RepaintDots(changedDots_);
    SendFrame(leds);
}

void COvantisZO6533Device::SendFrame(const std::vector<lighting::LedEntry>& leds) {
    // Asleep, nothing is streamed: the frames start again on waking.
    if (!commandProtocol_.IsOpen() || Asleep()) return;
    const headset::LightFrame frame = headset::BuildLightFrame(leds);
    std::lock_guard lock(commandProtocol_.TransferLock());
    HidChannel& channel = commandProtocol_.WiredChannel();
    // A report that fails is not retried: the next frame sends all twelve.
    for (const headset::LightReport& report : frame) channel.SetOutputReport(report);
    reportsSent_.fetch_add(frame.size());
}

}  // namespace halvorn
