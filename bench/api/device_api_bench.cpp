// The device API's round trips against the panel's own path, in one run: a
// property read over the bus, an effect change over the bus (the panel's
// handler, the profile save and the keyboard's settings write behind it),
// and the same effect change made through the panel with no bus. The ratio
// of the last two is what the bus and the argument checks add.
//
// Needs a session bus: scripts/bench runs it under dbus-run-session.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/device_api.h"
#include "app/main_wnd.h"
#include "app/message_ids.h"
#include "controls/picture_controls.h"
#include "panels/light/light_control_ui.h"
#include "panels/light/light_names.h"
#include "panels/register_panels.h"
#include "platform/hid/virtual_backend.h"
#include "platform/ipc/ipc_bus.h"
#include "platform/loop/qt/qt_message_loop.h"
#include "platform/ui/headless_window_system.h"
#include "platform/ui/ui_context.h"
#include "tools/vdev/keyboard_firmware.h"
#include "tools/vdev/virtual_bus.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Call sends every request to this object under the service name org.halvorn.Device; kDeviceIface
// is both the interface of the Effect property read through Properties.Get and the interface of
// SetEffect.
const QString kKeyboardPath = "/org/halvorn/Device/devices/keyboard";
const QString kDeviceIface = "org.halvorn.Device.Device1";

// The program's side (window, keyboard page, API on the bus) and a client
// connection, made once for every benchmark.
class Setup : public loop::MessageTarget {
public:
    // The steps run in order: a scratch data folder named with the process id, the Qt application
    // and loop, the bus instance, the UI factories and skin, then the window. If the endpoint is
    // not on the bus or the window fails to create, ok_ stays false and the constructor stops
    // there, so every benchmark skips in Ready.
    Setup() {
        folder_ = fs::temp_directory_path() / ("halvorn-api-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        // QCoreApplication keeps references to argc and argv, so they are statics that outlive
        // app_.
        static int argc = 1;
        static char name[] = "halvorn_api_bench";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
        loop_ = std::make_unique<loop::QtMessageLoop>();
        // Registering this object as a target lets the timers set in RunUntil reach HandleMessage.
        id_ = loop_->AddTarget(this);
        instance_ = ipc::AcquireInstance();
        RegisterPictureControls(context_.Factory());
        RegisterPanelControls(context_.Factory());
        const fs::path source(HALVORN_SOURCE_DIR);
        context_.SetSkinFolder(source / "skin");
        context_.Resources().Load(source / "skin" / "res.xml");
        window_ = std::make_unique<CMainWnd>(context_, *loop_, system_,
                                             MainWndEnvironment{
                                                 .backend = backend_,
                                                 .dataRoot = folder_,
                                                 .defaultData = source / "DefaultData",
                                                 .settingsFile = {},
                                                 .ipc = instance_.endpoint.get(),
                                             });
        ok_ = instance_.endpoint && instance_.endpoint->OnBus() &&
              window_->Create(nullptr, kProgramName);
        if (!ok_) return;
        instance_.endpoint->SetTarget(loop_.get(), window_->Id());
        api_ = std::make_unique<DeviceApi>(*window_);
        // From here, bus calls on the device objects reach api_, which acts on the window.
        instance_.endpoint->ServeDevices(api_.get());
        client_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "bench-client"));
        // After the emulated keyboard is plugged, the loop turns until the window has a current
        // device page with an assignment for key 64. If that does not happen within RunUntil's 10
        // s bound, ok_ is false.
        keyboard_ = bus_.Plug("keyboard", vdev::MakeKeyboard());
        ok_ = RunUntil([&] {
            COvantisUSBDevice* page = window_->Devices()->CurrentDevice();
            return page != nullptr && page->GetKeyAssignment(64).has_value();
        });
        // page_ stays null on failure. PanelEffect and EffectIndex use it unchecked, so they rely
        // on Ok() having passed.
        page_ = ok_ ? window_->Devices()->CurrentDevice() : nullptr;
    }

    // Teardown mirrors setup: api_ is unhooked from the endpoint before it is destroyed, the
    // client's named connection is closed, and the window, which was given the endpoint's raw
    // pointer, is destroyed before the endpoint.
    ~Setup() override {
        if (instance_.endpoint) instance_.endpoint->ServeDevices(nullptr);
        api_.reset();
        if (window_) window_->Shutdown();
        if (instance_.endpoint) instance_.endpoint->SetTarget(nullptr, 0);
        client_.reset();
        QDBusConnection::disconnectFromBus("bench-client");
        window_.reset();
        instance_.endpoint.reset();
        loop_->RemoveTarget(id_);
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    bool Ok() const { return ok_; }

    // The kPoll timer ends the loop with code 0 once until_ holds, and the kBound timer ends it
    // with code 1. The until_ check keeps a late poll from calling an empty function.
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
        if (message == loop::kTimerMessage && wParam == kPoll && until_ && until_()) loop_->Quit(0);
        if (message == loop::kTimerMessage && wParam == kBound) loop_->Quit(1);
        return 0;
    }

    // Returns at once, without turning the loop, if done already holds. Otherwise the loop runs
    // until the poll or the bound ends it. For example, done becoming true 3 ms in gives true, and
    // never becoming true gives false after 10 s. Both timers are killed and until_ is cleared so
    // later loop turns do not quit.
    bool RunUntil(std::function<bool()> done) {
        if (done()) return true;
        until_ = std::move(done);
        loop_->SetTimer(id_, kPoll, 1ms);
        loop_->SetTimer(id_, kBound, 10s);
        const int code = loop_->Run();
        loop_->KillTimer(id_, kPoll);
        loop_->KillTimer(id_, kBound);
        until_ = nullptr;
        return code == 0;
    }

    // A call answered while the program's loop turns.
    bool Call(const QString& interface, const QString& method, const QVariantList& arguments) {
        // The call is asynchronous because the service answers from this same loop: the reply only
        // comes while RunUntil turns it.
        QDBusMessage call =
            QDBusMessage::createMethodCall("org.halvorn.Device", kKeyboardPath, interface, method);
        call.setArguments(arguments);
        QDBusPendingCallWatcher watcher(client_->asyncCall(call));
        // The loop ends with the reply, not at the next poll.
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [this] { loop_->Quit(0); });
        // An error reply finishes the watcher too, so it counts as a failed call through isError.
        return RunUntil([&] { return watcher.isFinished(); }) && !watcher.isError();
    }

    // The effect change as the user's pick in the combo runs it.
    bool PanelEffect(int index) {
        // Sets the combo's selection, then delivers the item-select notification the combo would
        // send, and returns whether the panel's handler took it.
        auto* panel = window_->PanelsOf(*page_).light;
        panel->SelectMode(index);
        ui::TNotifyUI msg;
        msg.type = std::string(ui::notify_type::kItemSelect);
        msg.sender = panel->FindSubControl(light::control::kModeCombo);
        return panel->HandleNotify(msg, *page_);
    }

    // Returns the position in the full effect list, hidden entries counted, of the first visible
    // effect with that API name, or -1 when there is none.
    int EffectIndex(std::string_view name) const {
        const auto& effects = page_->EffectList();
        for (std::size_t i = 0; i < effects.size(); ++i) {
            if (effects[i].visible && EffectApiName(effects[i].name) == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

private:
    // Timer ids that HandleMessage tells apart.
    static constexpr int kPoll = 1;
    static constexpr int kBound = 2;
    fs::path folder_;
    std::unique_ptr<QCoreApplication> app_;
    std::unique_ptr<loop::QtMessageLoop> loop_;
    loop::TargetId id_ = 0;
    ipc::Instance instance_;
    vdev::VirtualBus bus_;
    // Declared after bus_, so it is built after the bus it holds and destroyed before it.
    hid::VirtualBackend backend_{bus_};
    ui::UiContext context_;
    ui::HeadlessWindowSystem system_;
    std::unique_ptr<CMainWnd> window_;
    std::unique_ptr<DeviceApi> api_;
    std::unique_ptr<QDBusConnection> client_;
    std::shared_ptr<vdev::VirtualDevice> keyboard_;
    // Not owned; it points at the window's current device page.
    COvantisUSBDevice* page_ = nullptr;
    std::function<bool()> until_;
    bool ok_ = false;
};

// A function-local static, built on the first Ready call before any timed loop and shared by every
// benchmark until exit.
Setup& Program() {
    static Setup setup;
    return setup;
}

// Wall seconds per iteration since `begin`.
double Seconds(std::chrono::steady_clock::time_point begin, benchmark::IterationCount n) {
    // Zero iterations give 0 rather than a division by zero; for example, 2 s over 4000 iterations
    // gives 0.0005 s.
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
    return n > 0 ? spent.count() / static_cast<double>(n) : 0.0;
}

// Stays 0 until BM_PanelEffectChange finishes, which is registered before BM_ApiEffectChange;
// while it is 0, vs_panel is left out.
double& PanelChangeSeconds() {
    static double seconds = 0;
    return seconds;
}

bool Ready(benchmark::State& state) {
    // Checked before Program() so that the setup is never attempted without a session bus.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        state.SkipWithError("no session bus: run under dbus-run-session (scripts/bench does)");
        return false;
    }
    if (!Program().Ok()) {
        state.SkipWithError("the program's side did not come up");
        return false;
    }
    return true;
}

void BM_ApiPropertyRead(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) {
        if (!Program().Call("org.freedesktop.DBus.Properties", "Get", {kDeviceIface, "Effect"})) {
            state.SkipWithError("the read failed");
            return;
        }
    }
}
BENCHMARK(BM_ApiPropertyRead)->Unit(benchmark::kMicrosecond);

// The baseline: the same change through the panel, in the same process.
void BM_PanelEffectChange(benchmark::State& state) {
    if (!Ready(state)) return;
    // The same two effects as the API benchmark, looked up by their API names.
    const int effects[] = {Program().EffectIndex("static"), Program().EffectIndex("breathing")};
    bool flip = false;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Alternating static and breathing makes each iteration ask for a different effect than
        // the last.
        flip = !flip;
        if (!Program().PanelEffect(effects[flip ? 0 : 1])) {
            state.SkipWithError("the panel took no change");
            return;
        }
    }
    // Wall time per iteration, kept for the ratio in BM_ApiEffectChange.
    PanelChangeSeconds() = Seconds(begin, state.iterations());
}
BENCHMARK(BM_PanelEffectChange)->Unit(benchmark::kMicrosecond);

void BM_ApiEffectChange(benchmark::State& state) {
    if (!Ready(state)) return;
    bool flip = false;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        flip = !flip;
        if (!Program().Call(kDeviceIface, "SetEffect", {flip ? "static" : "breathing"})) {
            state.SkipWithError("the change failed");
            return;
        }
    }
    // The figure to compare between runs: the API's change against the
    // panel's, measured just before.
    if (PanelChangeSeconds() > 0) {
        // For example, 600 µs per API change against 150 µs per panel change gives vs_panel = 4.0.
        state.counters["vs_panel"] = Seconds(begin, state.iterations()) / PanelChangeSeconds();
    }
}
BENCHMARK(BM_ApiEffectChange)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace halvorn
