// The mouse's light thread over ten seconds of real time running the wave
// (effect 0) on its cable, with the page's frame refresh every 33 ms: its
// CPU time as a share of one core, beside the keyboard's of
// light_thread_bench.cpp in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "controls/picture_controls.h"
#include "models/mouse_device.h"
#include "tests/support/ui_actions.h"
#include "tests/support/virtual_mouse.h"

namespace halvorn {
namespace {

// The length of the one timed pass; it is why the benchmark runs a single iteration.
constexpr auto kRun = std::chrono::seconds(10);
constexpr auto kRefresh = std::chrono::milliseconds(COvantisUSBDevice::kPreviewRefreshMs);

// Builds the page markup: a device page named "page" holding one DeviceKeyButton per mouse button,
// named key_0, key_1 and so on, and one per light, named light_0 and so on.
std::string PageXml() {
    std::string xml =
        "<Window size=\"1200,600\"><VerticalLayout><OvantisMouseDevice name=\"page\">"
        "<SelectPanel name=\"mouse_device_key_light\">";
    for (int k = 0; k < mouse::kButtonCount; ++k) {
        xml += "<DeviceKeyButton name=\"key_" + std::to_string(k) + "\"/>";
    }
    for (int l = 0; l < mouse::kLightCount; ++l) {
        xml += "<DeviceKeyButton name=\"light_" + std::to_string(l) + "\"/>";
    }
    return xml + "</SelectPanel></OvantisMouseDevice></VerticalLayout></Window>";
}

struct ConnectedMouse {
    // Members are built before this body runs, so mouse.backend exists when the factory lambda
    // below captures this. The factory entry is registered before ui.Show, which is what creates
    // the page from the markup.
    ConnectedMouse() : folder(std::filesystem::temp_directory_path() / "halvorn-bench-mouse") {
        mouse.cable->SetFaults({.latency = std::chrono::milliseconds(1)});
        RegisterPictureControls(ui.context.Factory());
        ui.context.Factory().Register("OvantisMouseDevice", [this] {
            return std::make_unique<COvantisMouseDevice>(mouse.backend);
        });
        ui.Show(PageXml());
        device = ui.Find<COvantisMouseDevice>("page");
        // The data folder is emptied before the device is pointed at it, so each run starts
        // without files left by an earlier one; the destructor removes it again.
        std::filesystem::remove_all(folder);
        device->SetDataFolder(folder);
        device->SetDefaultDataFolder(std::filesystem::path(HALVORN_SOURCE_DIR) / "DefaultData");
        device->SetDefaultsIndex(1);
        device->Initialize();
        auto& protocol = device->CommandProtocol();
        protocol.WiredChannel().Open(testing::kMouseProtocolPath, true, true, true, false);
        protocol.SetOpen(true);
        protocol.SetChannelMode(1);
        device->Connect();
    }
    ~ConnectedMouse() {
        // The device's threads are stopped first, before the folder goes and before the members
        // are destroyed in reverse declaration order (device's owner ui, then mouse).
        device->StopThreads();
        std::filesystem::remove_all(folder);
    }

    testing::VirtualMouse mouse;
    ui::testing::HeadlessUi ui;
    // Points into the control tree that ui owns; nothing here deletes it.
    COvantisMouseDevice* device = nullptr;
    std::filesystem::path folder;
};

void MouseLightThreadWave(benchmark::State& state) {
    ConnectedMouse board;
    LightModeRecord record;
    // selectItem 0 is the wave effect being measured; the record is set once, before any timing
    // starts.
    record.selectItem = 0;
    record.light = 4;
    record.speed = 4;
    record.multiColor = 1;
    board.device->SetLightInfo(record);
    for (auto _ : state) {
        // The light thread's CPU time is taken as a difference, so whatever it spent during setup
        // is left out.
        const int64_t cpuBefore = board.device->LightThreadCpuNs();
        const auto start = std::chrono::steady_clock::now();
        auto next = start;
        while (std::chrono::steady_clock::now() - start < kRun) {
            // Deadlines advance by a fixed step from start and sleep_until waits for that absolute
            // time, so a slow refresh does not push later frames back; after an overrun the loop
            // refreshes at once until it has caught up.
            next += kRefresh;
            board.device->RefreshLightFrame();
            std::this_thread::sleep_until(next);
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = static_cast<double>(board.device->LightThreadCpuNs() - cpuBefore) / 1e9;
        // Example: 50 ms of thread CPU over 10.0 s of wall time gives 100 × 0.05 / 10 = 0.5, the
        // percent of one core, reported beside goal_%.
        state.counters["light_thread_cpu_%"] = 100.0 * cpu / wall;
        state.counters["goal_%"] = 0.5;
    }
}

// Real time makes the reported time the wall clock rather than this thread's CPU time.
BENCHMARK(MouseLightThreadWave)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace halvorn
