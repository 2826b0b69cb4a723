#include "app/lighting_sync.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "device/supported_interfaces.h"
#include "models/usb_device.h"

namespace halvorn {
namespace {

// What each kind does in the synchronised lighting: a source shares its
// effect (a mouse, or failing that a headset: either makes it run), a
// follower leaves its own effect while it runs.
struct SyncRole {
    uint16_t kind;
    bool source;
};
constexpr SyncRole kSyncRoles[] = {
    {device_kind::kMouse, true},
    {device_kind::kMouseReceiver, true},
    {device_kind::kHeadset, true},
    {device_kind::kKeyboard, false},
    {device_kind::kKeyboardReceiver, false},
    {device_kind::kMousePad, false},
};

std::optional<bool> IsSource(uint16_t kind) {
    for (const SyncRole& role : kSyncRoles) {
        if (role.kind == kind) return role.source;
    }
    return std::nullopt;
}

bool Shares(const LightingSync::Page& p) {
    return IsSource(p.kind).value_or(false) && p.page->CommandProtocol().IsOpen() &&
           p.page->SyncLighting();
}

bool Follows(const LightingSync::Page& p) { return !IsSource(p.kind).value_or(true); }

uint64_t SteadyMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

void LightingSync::Start() {
    thread_.Start([this](std::stop_token stop) { Run(stop); }, "同步灯光线程设定退出");
}

void LightingSync::Stop() { thread_.Stop(); }

void LightingSync::SetPages(std::vector<Page> pages) {
    std::lock_guard lock(mutex_);
    pages_ = std::move(pages);
}

void LightingSync::SetEffect(const lighting::SyncEffectRecord& record) {
    std::lock_guard lock(mutex_);
    record_ = record;
}

void LightingSync::Run(std::stop_token stop) {
    lighting::SyncEffectState state;
    std::chrono::milliseconds pause = kPass;
    while (WorkerThread::Pause(stop, pause)) {
        std::vector<Page> pages;
        lighting::SyncEffectRecord record;
        {
            std::lock_guard lock(mutex_);
            pages = pages_;
            record = record_;
        }
        // A source that leaves (unplugged, or no longer sharing) gives every
        // follower its own effect back.
        const bool running = std::any_of(pages.begin(), pages.end(), Shares);
        for (const Page& p : pages) {
            if (Follows(p)) p.page->SetSyncSourceActive(running);
        }
        if (!running) {
            pause = kIdlePass;
            continue;
        }
        // One step each period of the speed level (28 to 7 ticks of 2 ms).
        pause = std::chrono::milliseconds(lighting::SyncStepMs(record.speed));
        const lighting::SyncLight light = lighting::StepSyncEffect(state, record, SteadyMs());
        for (const Page& p : pages) {
            if (p.page->SyncLighting()) p.page->ShowSyncLight(light.colour, light.brightness);
        }
    }
}

}  // namespace halvorn
