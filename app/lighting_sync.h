#pragma once

// The main window's lighting synchronisation thread. While a mouse page (or,
// without one, a headset page) is connected and shares its effect, the
// synchronised effect steps once per period of its speed level and every page
// taking part shows its colour; every page is told whether it runs, so that
// the pages taking part leave their own effect meanwhile and take it back
// when the source leaves. With nobody sharing, the thread looks again once a
// second.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <vector>

#include "models/lighting/sync_effect.h"
#include "models/worker_thread.h"

namespace halvorn {

class COvantisUSBDevice;

class LightingSync {
public:
    static constexpr std::chrono::milliseconds kPass{1};
    static constexpr std::chrono::milliseconds kIdlePass{1000};

    // A page and its device kind, taken on the UI thread.
    struct Page {
        COvantisUSBDevice* page = nullptr;
        uint16_t kind = 0;
    };

    LightingSync() = default;
    ~LightingSync() { Stop(); }
    LightingSync(const LightingSync&) = delete;
    LightingSync& operator=(const LightingSync&) = delete;

    void Start();
    // Ends the thread; the pages may go after this.
    void Stop();

    // The pages the thread looks at; they outlive the thread (Stop first).
    void SetPages(std::vector<Page> pages);
    // The effect shared last (the same-mode button of a lighting panel).
    void SetEffect(const lighting::SyncEffectRecord& record);

private:
    void Run(std::stop_token stop);

    WorkerThread thread_;
    std::mutex mutex_;  // guards the two below
    std::vector<Page> pages_;
    lighting::SyncEffectRecord record_;
};

}  // namespace halvorn
