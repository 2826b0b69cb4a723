// The device pages' light threads over ten seconds of real time, each kind
// connected to its emulator with 1 ms per report: their CPU time as a share
// of one core. The keyboard alone (the wave painted only, and effect 30
// streaming its frames every 5 ms as the page's refresh does on the cable),
// the mouse's and the headset's waves with the page's 33 ms refresh, and
// the three animating at once beside the keyboard alone in the same run.
// The headset's frames go out as twelve output reports each: how many
// frames a second that path carries is measured on its own.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "controls/picture_controls.h"
#include "models/headset_device.h"
#include "models/keyboard_device.h"
#include "models/mouse_device.h"
#include "tests/support/ui_actions.h"
#include "tests/support/virtual_headset.h"
#include "tests/support/virtual_keyboard.h"
#include "tests/support/virtual_mouse.h"

namespace halvorn {
namespace {

using std::chrono::milliseconds;

constexpr auto kRun = std::chrono::seconds(10);
constexpr auto kStreamRefresh = milliseconds(5);
constexpr auto kPreviewRefresh = milliseconds(COvantisUSBDevice::kPreviewRefreshMs);
constexpr auto kLatency = milliseconds(1);

std::string Buttons(const char* prefix, int count, bool lightData = false) {
    std::string xml;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        xml += "<DeviceKeyButton name=\"" + std::string(prefix) + n + "\"" +
               (lightData ? " userdata=\"light_" + n + "\"" : "") + "/>";
    }
    return xml;
}

// What tells one kind from another: its emulator, its page and its channel.
struct KeyboardKind {
    using Device = COvantisKeyboardDevice;
    using Virtual = testing::VirtualKeyboard;
    static constexpr const char* kClass = "OvantisKeyboardDevice";
    static constexpr const char* kPath = testing::kKeyboardProtocolPath;
    static constexpr int kDefaultsIndex = 0;
    static std::string Picture() {
        return "<SelectPanel name=\"keyboard_device_key_light\">" + Buttons("key_", 170, true) +
               "</SelectPanel>";
    }
    static void SlowDown(Virtual& v) { v.device->SetFaults({.latency = kLatency}); }
};

struct MouseKind {
    using Device = COvantisMouseDevice;
    using Virtual = testing::VirtualMouse;
    static constexpr const char* kClass = "OvantisMouseDevice";
    static constexpr const char* kPath = testing::kMouseProtocolPath;
    static constexpr int kDefaultsIndex = 1;
    static std::string Picture() {
        return "<SelectPanel name=\"mouse_device_key_light\">" +
               Buttons("key_", mouse::kButtonCount) + Buttons("light_", mouse::kLightCount) +
               "</SelectPanel>";
    }
    static void SlowDown(Virtual& v) { v.cable->SetFaults({.latency = kLatency}); }
};

struct HeadsetKind {
    using Device = COvantisZO6533Device;
    using Virtual = testing::VirtualHeadset;
    static constexpr const char* kClass = "OvantisZO6533Device";
    static constexpr const char* kPath = testing::kHeadsetPath;
    static constexpr int kDefaultsIndex = 3;
    static std::string Picture() {
        return "<SelectPanel name=\"zo6533_device_key_light\">" +
               Buttons("light_", headset::kLightCount) + "</SelectPanel>";
    }
    static void SlowDown(Virtual& v) { v.device->SetFaults({.latency = kLatency}); }
};

template <typename Kind>
struct ConnectedPage {
    ConnectedPage()
        : folder(std::filesystem::temp_directory_path() /
                 (std::string("halvorn-bench-") + Kind::kClass)) {
        Kind::SlowDown(emulator);
        RegisterPictureControls(ui.context.Factory());
        ui.context.Factory().Register(Kind::kClass, [this] {
            return std::make_unique<typename Kind::Device>(emulator.backend);
        });
        ui.Show(std::string("<Window size=\"1200,600\"><VerticalLayout><") + Kind::kClass +
                " name=\"page\">" + Kind::Picture() + "</" + Kind::kClass +
                "></VerticalLayout></Window>");
        device = ui.Find<typename Kind::Device>("page");
        std::filesystem::remove_all(folder);
        device->SetDataFolder(folder);
        device->SetDefaultDataFolder(std::filesystem::path(HALVORN_SOURCE_DIR) / "DefaultData");
        device->SetDefaultsIndex(Kind::kDefaultsIndex);
        device->Initialize();
        auto& protocol = device->CommandProtocol();
        protocol.WiredChannel().Open(Kind::kPath, true, true, true, false);
        protocol.SetOpen(true);
        protocol.SetChannelMode(1);
        device->Connect();
        device->ShowFunctionTab("deng_Op_tab");  // where the picture moves
    }
    ~ConnectedPage() {
        device->StopThreads();
        std::filesystem::remove_all(folder);
    }
    void Animate(int effect) {
        LightModeRecord record;
        record.selectItem = static_cast<uint8_t>(effect);
        record.light = 4;
        record.speed = 4;
        record.multiColor = 1;
        device->SetLightInfo(record);
    }

    typename Kind::Virtual emulator;
    ui::testing::HeadlessUi ui;
    typename Kind::Device* device = nullptr;
    std::filesystem::path folder;
};

// Runs `refresh` every `period` for kRun; the seconds it took.
template <typename Refresh>
double RunFor(std::chrono::steady_clock::duration period, Refresh refresh) {
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    while (std::chrono::steady_clock::now() - start < kRun) {
        next += period;
        refresh();
        std::this_thread::sleep_until(next);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Percent(int64_t ns, double wall) { return 100.0 * static_cast<double>(ns) / 1e9 / wall; }

// One kind's light thread with `effect`; `stream` refreshes the page (and
// sends its frames) every `period` as its entry's timer does.
template <typename Kind>
void OneLightThread(benchmark::State& state, int effect, bool stream,
                    std::chrono::steady_clock::duration period) {
    ConnectedPage<Kind> page;
    page.Animate(effect);
    int refreshes = 0;
    for (auto _ : state) {
        const int64_t before = page.device->LightThreadCpuNs();
        const double wall = RunFor(period, [&] {
            if (!stream) return;
            page.device->RefreshLightFrame();
            ++refreshes;
        });
        state.counters["light_thread_cpu_%"] =
            Percent(page.device->LightThreadCpuNs() - before, wall);
        state.counters["goal_%"] = 0.5;
    }
    state.counters["refreshes"] = refreshes;
}

// The floor: a thread that only pauses 1 ms per pass, as the light thread does.
void LightThreadBaselinePausesOnly(benchmark::State& state) {
    for (auto _ : state) {
        WorkerThread thread;
        thread.Start(
            [](std::stop_token stop) {
                while (WorkerThread::Pause(stop, milliseconds(1))) {
                }
            },
            "");
        std::this_thread::sleep_for(milliseconds(50));
        const int64_t before = thread.CpuTimeNs();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kRun);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["light_thread_cpu_%"] = Percent(thread.CpuTimeNs() - before, wall);
    }
}

void LightThreadWave(benchmark::State& state) {
    OneLightThread<KeyboardKind>(state, 1, false, kStreamRefresh);
}
void LightThreadMusicColourStreaming(benchmark::State& state) {
    OneLightThread<KeyboardKind>(state, 30, true, kStreamRefresh);
}
void MouseLightThreadWave(benchmark::State& state) {
    OneLightThread<MouseKind>(state, 0, true, kPreviewRefresh);
}
void HeadsetLightThreadWave(benchmark::State& state) {
    OneLightThread<HeadsetKind>(state, 0, true, kPreviewRefresh);
}

// The keyboard alone, then keyboard, mouse and headset animating together
// (each page refreshed as its entry does), in the same run.
void LightThreadsOfThreeKinds(benchmark::State& state) {
    ConnectedPage<KeyboardKind> keyboard;
    ConnectedPage<MouseKind> mouse;
    ConnectedPage<HeadsetKind> headset;
    keyboard.Animate(1);
    for (auto _ : state) {
        int64_t before = keyboard.device->LightThreadCpuNs();
        double wall = RunFor(kPreviewRefresh, [] {});
        state.counters["keyboard_alone_cpu_%"] =
            Percent(keyboard.device->LightThreadCpuNs() - before, wall);

        mouse.Animate(0);
        headset.Animate(0);
        const int64_t kb = keyboard.device->LightThreadCpuNs();
        const int64_t ms = mouse.device->LightThreadCpuNs();
        const int64_t hd = headset.device->LightThreadCpuNs();
        wall = RunFor(kPreviewRefresh, [&] {
            mouse.device->RefreshLightFrame();
            headset.device->RefreshLightFrame();
        });
        state.counters["three_kinds_cpu_%"] =
            Percent(keyboard.device->LightThreadCpuNs() - kb + mouse.device->LightThreadCpuNs() -
                        ms + headset.device->LightThreadCpuNs() - hd,
                    wall);
        state.counters["headset_thread_cpu_%"] =
            Percent(headset.device->LightThreadCpuNs() - hd, wall);
    }
}

// Frames sent back to back through the headset's output reports, each
// report taking the emulator's 1 ms: the rate that path allows.
void HeadsetFramesThroughOutputReports(benchmark::State& state) {
    ConnectedPage<HeadsetKind> page;
    page.device->StopLightThread();
    int64_t frames = 0;
    for (auto _ : state) {
        page.device->RefreshLightFrame();
        ++frames;
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["reports_received"] =
        page.emulator.Headset([](auto& fw) { return static_cast<double>(fw.ReportsReceived()); });
}

BENCHMARK(LightThreadBaselinePausesOnly)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(LightThreadWave)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(LightThreadMusicColourStreaming)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(MouseLightThreadWave)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(HeadsetLightThreadWave)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(LightThreadsOfThreeKinds)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(HeadsetFramesThroughOutputReports)->MinTime(2.0)->UseRealTime();

}  // namespace
}  // namespace halvorn
