// The mouse's light thread, its frames and the click reaction.

#include <chrono>
#include <functional>
#include <random>

#include "controls/device_key_button.h"
#include "models/mouse_device.h"
#include "profile/text_utils.h"

namespace halvorn {

// The effect number is read before taking engineLock_, and the state reset and the new number are
// stored together under the lock. EffectPass, which runs under the same lock, therefore never
// pairs the new effect with the old effect's state.
void COvantisMouseDevice::RestartEffect() {
    const int item = LightRecord().selectItem;
    {
        std::lock_guard lock(engineLock_);
        effectState_ = lighting::MouseEffectState{};
        effect_.store(item);
    }
    // Every LED is value-initialized, so the new effect's first frame starts from cleared LEDs
    // rather than the old effect's last colours.
    WithLeds([](lighting::LedSpan leds) {
        for (auto& led : leds) led = {};
    });
    lightThread_.Nudge();
}

void COvantisMouseDevice::StartLightThread() {
    // The per-light modes do not run on the mouse.
    StartLightLoop(lightThread_,
                   {.effectPass = std::bind_front(&COvantisMouseDevice::EffectPass, this),
                    .perLightModes = false},
                   std::chrono::milliseconds(kStopBoundMs));
}

// Called by the light loop set up in StartLightThread. It holds engineLock_, the lock also taken
// by RestartEffect and ClickReaction, and returns MouseEffectPass's result through WithLeds.
bool COvantisMouseDevice::EffectPass(const LightModeRecord& record, uint64_t tick) {
    std::lock_guard lock(engineLock_);
    return WithLeds([&](lighting::LedSpan leds) {
        return lighting::MouseEffectPass(effectState_, effect_.load(), record, tick, leds);
    });
}

void COvantisMouseDevice::StopLightThread() { lightThread_.Stop(); }

void COvantisMouseDevice::ClickReaction() {
    // The generator is seeded once for each thread that calls this. minstd_rand never yields 0 or
    // a value above 2^31-2, so `% 192` gives a hue in 0..191.
    static thread_local std::minstd_rand random{std::random_device{}()};
    const auto hue = static_cast<uint8_t>(random() % 192);
    {
        std::lock_guard lock(engineLock_);
        // The reaction changes effectState_ under the same lock as EffectPass, so a click never
        // lands in the middle of a frame.
        lighting::MouseClickReaction(effectState_, effect_.load(), hue);
    }
    lightThread_.Nudge();
}

void COvantisMouseDevice::RefreshLightFrame() {
    // One snapshot feeds both the dots and the logo, so both show the same frame.
    const auto leds = LedSnapshot();
    // changedDots_ is a member that is reused each frame. It is cleared so that only this frame's
    // changes are repainted.
    changedDots_.clear();
    // The loop is bounded by both sizes: dots without an LED and LEDs without a dot are skipped,
    // and null dots are passed over.
    for (std::size_t i = 0; i < secondDots_.size() && i < leds.size(); ++i) {
        auto* dot = secondDots_[i];
        if (dot == nullptr) continue;
        // StoreLightState's result decides repainting: a dot whose colour and brightness did not
        // change costs no repaint.
        if (dot->StoreLightState(LightColorWord(leds[i]), leds[i].brightness, true)) {
            changedDots_.push_back(dot);
        }
    }
    RepaintDots(changedDots_);
    // The logo shows the light it is tied to ("light_" + index as its user data).
    if (logoButton_ != nullptr) {
        std::string prefix;
        int index = 0;
        // For example, user data "light_3" gives prefix "light_" and index 3, and the logo takes
        // leds[3] only if the snapshot has at least 4 entries. Any other prefix, or an index
        // outside the snapshot, leaves the logo as it was.
        if (SplitNameIndex(logoButton_->GetUserData(), prefix, index) && prefix == "light_" &&
            index >= 0 && static_cast<std::size_t>(index) < leds.size()) {
            const auto& led = leds[static_cast<std::size_t>(index)];
            if (logoButton_->StoreLightState(LightColorWord(led), led.brightness, true)) {
                logoButton_->Invalidate();
            }
        }
    }
    // The base class's frame refresh runs after the mouse's own dots and logo are stored.
    COvantisUSBDevice::RefreshLightFrame();
}

}  // namespace halvorn
