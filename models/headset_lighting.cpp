// The headset's light thread and its frames: the lights are driven by
// twelve output reports per frame, which the light thread sends.

#include <chrono>
#include <functional>
#include <optional>

#include "controls/device_key_button.h"
#include "models/headset_device.h"

namespace halvorn {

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
    StartLightLoop(lightThread_,
                   {.effectPass = std::bind_front(&COvantisZO6533Device::EffectPass, this),
                    .afterPasses = [this] { SendDueFrame(); }},
                   std::chrono::milliseconds(kStopBoundMs));
}

void COvantisZO6533Device::StopLightThread() { lightThread_.Stop(); }

bool COvantisZO6533Device::EffectPass(const LightModeRecord& record, uint64_t tick) {
    std::lock_guard lock(engineLock_);
    return WithLeds([&](lighting::LedSpan leds) {
        return lighting::HeadsetEffectPass(effectState_, effect_.load(), record, tick, leds);
    });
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
    // Twelve reports to a slow headset would hold up the window: the light
    // thread sends them. The frame is the one the dots show.
    {
        std::lock_guard lock(frameLock_);
        dueFrame_ = leds;
    }
    lightThread_.Nudge();
}

void COvantisZO6533Device::SendDueFrame() {
    std::optional<std::vector<lighting::LedEntry>> leds;
    {
        std::lock_guard lock(frameLock_);
        leds.swap(dueFrame_);
    }
    if (!leds || !LightControl()) return;
    const headset::LightFrame frame = headset::BuildLightFrame(*leds);
    std::lock_guard lock(commandProtocol_.TransferLock());
    // Asleep, nothing is streamed: the frames start again on waking.
    if (!commandProtocol_.IsOpen() || Asleep()) return;
    HidChannel& channel = commandProtocol_.WiredChannel();
    // A report that fails is not retried: the next frame sends all twelve.
    for (const headset::LightReport& report : frame) channel.SetOutputReport(report);
    reportsSent_.fetch_add(frame.size());
}

}  // namespace halvorn
