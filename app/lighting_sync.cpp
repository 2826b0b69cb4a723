#include "app/lighting_sync.h"

#include <algorithm>
#include <utility>

#include "device/supported_interfaces.h"
#include "models/usb_device.h"

namespace halvorn {
namespace {

bool IsMouse(uint16_t kind) {
    return kind == device_kind::kMouse || kind == device_kind::kMouseReceiver;
}

bool Shares(const LightingSync::Page& p) {
    return p.page->CommandProtocol().IsOpen() && p.page->SyncLighting();
}

// A mouse that shares its effect, or failing that a headset.
bool SourceShares(const std::vector<LightingSync::Page>& pages) {
    const auto any = [&pages](auto kindMatches) {
        return std::any_of(pages.begin(), pages.end(), [&](const LightingSync::Page& p) {
            return kindMatches(p.kind) && Shares(p);
        });
    };
    return any(IsMouse) || any([](uint16_t kind) { return kind == device_kind::kHeadset; });
}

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
        const bool running = SourceShares(pages);
        for (const Page& p : pages) {
            if (p.kind == device_kind::kKeyboard || p.kind == device_kind::kKeyboardReceiver ||
                p.kind == device_kind::kMousePad) {
                p.page->SetSyncSourceActive(running);
            }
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
