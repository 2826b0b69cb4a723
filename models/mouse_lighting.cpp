// The mouse's light thread, its frames and the click reaction.

#include <chrono>
#include <random>

#include "controls/device_key_button.h"
#include "models/mouse_device.h"
#include "profile/text_utils.h"

namespace halvorn {

namespace {

constexpr int kMaxCatchUpTicks = 50;
constexpr int kStillAfterMs = 200;

}  // namespace

void COvantisMouseDevice::RestartEffect() {
    const int item = LightRecord().selectItem;
    {
        std::lock_guard lock(engineLock_);
        effectState_ = lighting::MouseEffectState{};
        effect_.store(item);
    }
    WithLeds([](lighting::LedSpan leds) {
        for (auto& led : leds) led = {};
    });
    lightThread_.Nudge();
}

void COvantisMouseDevice::StartLightThread() {
    lightThread_.Start([this](std::stop_token stop) { LightThreadBody(stop); },
                       "MS灯光线程设定退出", std::chrono::milliseconds(kStopBoundMs));
}

void COvantisMouseDevice::StopLightThread() { lightThread_.Stop(); }

void COvantisMouseDevice::LightThreadBody(std::stop_token stop) {
    using std::chrono::milliseconds;
    // The effects count millisecond ticks: each wake runs one pass per tick
    // that has passed, so the animation keeps its pace however often the
    // thread wakes. A picture that stands still is looked at less often; a
    // new setting wakes the thread at once.
    uint64_t last = NowMs();
    uint64_t stillSince = last;
    bool quiet = false;
    while (lightThread_.Nap(stop, milliseconds(quiet ? kQuietWakeMs : kLightWakeMs))) {
        const uint64_t now = NowMs();
        if (!commandProtocol_.IsOpen() || SyncLighting() || commandProtocol_.Busy() ||
            now <= last) {
            // The synchronised effect paints the lights while it is shared.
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
                    custom = !lighting::MouseEffectPass(effectState_, effect, record, tick, leds);
                }
            });
        }
        if (custom) {
            for (uint64_t tick = last + 1; tick <= now; ++tick) PlayCustomLights(tick);
        }
        last = now;
        if (LedSnapshot() != before) stillSince = now;
        quiet = now - stillSince >= static_cast<uint64_t>(kStillAfterMs);
    }
}

void COvantisMouseDevice::ClickReaction() {
    static thread_local std::minstd_rand random{std::random_device{}()};
    const auto hue = static_cast<uint8_t>(random() % 192);
    {
        std::lock_guard lock(engineLock_);
        lighting::MouseClickReaction(effectState_, effect_.load(), hue);
    }
    lightThread_.Nudge();
}

void COvantisMouseDevice::RefreshLightFrame() {
    const auto leds = LedSnapshot();
    changedDots_.clear();
    for (std::size_t i = 0; i < secondDots_.size() && i < leds.size(); ++i) {
        auto* dot = secondDots_[i];
        if (dot == nullptr) continue;
        if (dot->StoreLightState(LightColorWord(leds[i]), leds[i].brightness, true)) {
            changedDots_.push_back(dot);
        }
    }
    RepaintDots(changedDots_);
    // The logo shows the light it is tied to ("light_" + index as its user data).
    if (logoButton_ != nullptr) {
        std::string prefix;
        int index = 0;
        if (SplitNameIndex(logoButton_->GetUserData(), prefix, index) && prefix == "light_" &&
            index >= 0 && static_cast<std::size_t>(index) < leds.size()) {
            const auto& led = leds[static_cast<std::size_t>(index)];
            if (logoButton_->StoreLightState(LightColorWord(led), led.brightness, true)) {
                logoButton_->Invalidate();
            }
        }
    }
    COvantisUSBDevice::RefreshLightFrame();
}

}  // namespace halvorn
