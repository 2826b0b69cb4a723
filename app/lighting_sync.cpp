#include "app/lighting_sync.h"

#include <algorithm>
#include <utility>

#include "device/supported_interfaces.h"
#include "models/usb_device.h"

namespace halvorn {
namespace {

// The kinds that share their effect when their page has syncLighting set,
// in the order they are asked: a mouse, or failing that a headset. Every
// other kind only follows.
constexpr uint16_t kSourceKinds[] = {device_kind::kMouse, device_kind::kMouseReceiver,
                                     device_kind::kHeadset};

bool IsSourceKind(uint16_t kind) {
    return std::find(std::begin(kSourceKinds), std::end(kSourceKinds), kind) !=
           std::end(kSourceKinds);
}

bool Shares(const LightingSync::Page& p) {
    return IsSourceKind(p.kind) && p.page->CommandProtocol().IsOpen() && p.page->SyncLighting();
}

bool SourceShares(const std::vector<LightingSync::Page>& pages) {
    return std::any_of(pages.begin(), pages.end(), Shares);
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
        // Every page is told, whatever its kind: a page whose source left
        // takes its own effect back at once.
        for (const Page& p : pages) p.page->SetSyncSourceActive(running);
        if (!running) {
            pause = kIdlePass;
            continue;
        }
        // One step each period of the speed level (28 to 7 ticks of 2 ms).
        pause = std::chrono::milliseconds(lighting::SyncStepMs(record.speed));
        const lighting::SyncLight light = lighting::StepSyncEffect(state, record, SteadyMs());
        for (const Page& p : pages) {
            if (p.page->FollowsSyncEffect()) p.page->ShowSyncLight(light.colour, light.brightness);
        }
    }
}

}  // namespace halvorn
