// The program across the system's sleep. logind is python3-dbusmock's logind
// template on a bus of its own standing in for the system bus; the main
// window hears its PrepareForSleep through the sleep watcher. The virtual
// keyboard loses on a sleep or a power loss what a real one loses, and must
// have it back soon after the wake.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QVariant>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "app/main_wnd.h"
#include "app/message_ids.h"
#include "controls/picture_controls.h"
#include "dbus_support.h"
#include "models/keyboard_device.h"
#include "panels/register_panels.h"
#include "platform/fs/json_file.h"
#include "platform/hid/virtual_backend.h"
#include "platform/ipc/sleep_monitor.h"
#include "platform/ui/headless_window_system.h"
#include "platform/ui/ui_context.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"
#include "tools/vdev/keyboard_firmware.h"
#include "tools/vdev/virtual_bus.h"

namespace halvorn::ipc::dbus_test {
namespace {

// Upper limit for the final RunUntil after the wake. Within it, the picked effect code, host light
// control and, in streamed cases, at least one new frame must all be back, or the test fails.
constexpr auto kWakeBound = 1s;  // the device has its state back by then
constexpr int kMusicItem = 29;   // streamed by the program
constexpr int kStaticItem = 5;   // shown by the keyboard itself

// Converts with the view's explicit size rather than a terminator, so views that do not end in a
// null convert exactly. The logind name constants pass through here.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A Python that has dbusmock (the Debian package installs it for the
// system's Python, which need not be the first on the path).
QString PythonWithDbusmock() {
    // The fixed path is tried first and the PATH lookup second. An empty lookup result is skipped.
    // A candidate counts only if "import dbusmock" finishes within 10 s with a normal exit and
    // code 0. An empty return makes MockLogind record a problem instead of starting anything.
    for (const QString& candidate :
         {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable("python3")}) {
        if (candidate.isEmpty()) continue;
        QProcess probe;
        probe.start(candidate, {"-c", "import dbusmock"});
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0) {
            return candidate;
        }
    }
    return {};
}

// A private bus standing in for the system bus, with logind's mock on it.
class MockLogind {
public:
    // Any failure is stored in problem_ instead of thrown, and the constructor stops at the first
    // one. Callers must check Problem() before using the bus.
    MockLogind() {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        const QString python = PythonWithDbusmock();
        if (daemon.isEmpty() || python.isEmpty()) {
            problem_ = "dbus-daemon or python3-dbusmock is not installed";
            return;
        }
        // --nofork keeps the daemon as the child QProcess, so kill() in the destructor ends it.
        // --print-address=1 writes the address on its first output line.
        bus_.start(daemon, {"--session", "--nofork", "--print-address=1"});
        if (!bus_.waitForReadyRead(10000)) {
            problem_ = "the private bus did not start";
            return;
        }
        // Only reached after output arrived. trimmed drops the line ending before the address is
        // handed to the mock and to connectToBus.
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", address_);
        mock_.setProcessEnvironment(environment);
        // The mock inherits DBUS_SYSTEM_BUS_ADDRESS pointing at the private bus, so the logind
        // template registers there rather than on the real system bus.
        mock_.start(python, {"-m", "dbusmock", "--template", "logind"});
        connection_ = QDBusConnection::connectToBus(address_, kConnection);
        // Polls up to 200 times at 50 ms, about 10 s, because the mock takes logind's name some
        // time after start() returns.
        for (int i = 0; i < 200 && !Owned(); ++i) QThread::msleep(50);
        if (!Owned()) problem_ = "the logind mock did not take its name";
    }
    // Disconnects the named connection first, then kills the mock before the bus it lives on,
    // waiting up to 5 s for each.
    ~MockLogind() {
        QDBusConnection::disconnectFromBus(kConnection);
        for (QProcess* process : {&mock_, &bus_}) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    const std::string& Problem() const { return problem_; }
    const QString& Address() const { return address_; }

    // logind announces the sleep (true) or the wake (false).
    bool PrepareForSleep(bool start) {
        // Uses the mock's own EmitSignal method to make it emit PrepareForSleep on the manager
        // interface, with signature "b" and the one boolean. Returns true only for a real reply
        // within 10 s, not an error or a timeout.
        QDBusMessage call = QDBusMessage::createMethodCall(
            Q(kLogindService), Q(kLogindPath), QStringLiteral("org.freedesktop.DBus.Mock"),
            QStringLiteral("EmitSignal"));
        call.setArguments({Q(kLogindManager), Q(kPrepareForSleep), QStringLiteral("b"),
                           QVariant(QVariantList{QVariant(start)})});
        return connection_.call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    }

private:
    // Fixed name so the destructor disconnects the same connection that connectToBus opened.
    static constexpr const char* kConnection = "sleep-test-logind";

    // True only when the connection is up and the bus daemon reports logind's service name as
    // taken.
    bool Owned() {
        return connection_.isConnected() &&
               connection_.interface()->isServiceRegistered(Q(kLogindService)).value();
    }

    QProcess bus_;
    QProcess mock_;
    QString address_;
    // Starts unconnected under an empty name and is replaced in the constructor once the bus
    // address is known.
    QDBusConnection connection_{QString()};
    std::string problem_;
};

struct SleepCase {
    const char* name;
    int item;          // the effect the user picked
    const char* loss;  // what the keyboard goes through
    bool streamed;     // the program sends its frames
};

// gtest prints the parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const SleepCase& c, std::ostream* os) { *os << c.name; }

class SleepWakeTest : public BusTest, public ::testing::WithParamInterface<SleepCase> {
protected:
    void SetUp() override {
        BusTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this check stops the rest
        // from running against a missing bus.
        if (IsSkipped()) return;
        logind_ = std::make_unique<MockLogind>();
        // After this line the process's logind bus variable names the mock's bus. It is set before
        // WatchSleep is called below and removed again in TearDown.
        if (!logind_->Problem().empty()) GTEST_SKIP() << logind_->Problem();
        ::setenv(kLogindBusVariable, logind_->Address().toUtf8().constData(), 1);

        RegisterPictureControls(context_.Factory());
        RegisterPanelControls(context_.Factory());
        context_.SetSkinFolder(testing::ShippedSkin());
        context_.Resources().Load(testing::ShippedSkin() / "res.xml");
        window_ = std::make_unique<CMainWnd>(context_, *loop, system_,
                                             MainWndEnvironment{
                                                 .backend = backend_,
                                                 .dataRoot = data_.Path(),
                                                 .defaultData = testing::ShippedDefaultData(),
                                                 .settingsFile = {},
                                             });
        // The window must exist first, because the sleep monitor targets its Id. The monitor turns
        // PrepareForSleep true/false into kPowerBroadcast with the suspend or resume wParam.
        ASSERT_TRUE(window_->Create(nullptr, kProgramName)) << window_->CreateError();
        monitor_ = WatchSleep(*loop, window_->Id(),
                              {.message = CMainWnd::kPowerBroadcast,
                               .suspendWParam = CMainWnd::kPowerSuspend,
                               .resumeWParam = CMainWnd::kPowerResume});
        ASSERT_TRUE(monitor_->Watching());

        // The keyboard is plugged only after the window and monitor exist. SetUp then waits until
        // the window's current device is a keyboard page with its light thread running. page_
        // stays a raw pointer owned by the window.
        keyboard_ = bus_.Plug("keyboard", vdev::MakeKeyboard());
        ASSERT_TRUE(recorder->RunUntil([&] {
            auto* page = dynamic_cast<COvantisKeyboardDevice*>(window_->Devices()->CurrentDevice());
            return page != nullptr && page->LightThreadRunning();
        })) << "the keyboard did not connect";
        page_ = dynamic_cast<COvantisKeyboardDevice*>(window_->Devices()->CurrentDevice());
    }

    // The monitor is dropped first so no sleep message reaches a window that is shutting down.
    // Shutdown runs only if SetUp got far enough to build the window.
    void TearDown() override {
        monitor_.reset();
        if (window_) window_->Shutdown();
        ::unsetenv(kLogindBusVariable);
    }

    // Runs fn on the virtual device's firmware and returns its result. The cast to
    // KeyboardFirmware holds because keyboard_ always comes from MakeKeyboard.
    template <typename F>
    auto Keyboard(F&& fn) const {
        return keyboard_->WithFirmware(
            [&](vdev::Firmware& fw) { return fn(static_cast<vdev::KeyboardFirmware&>(fw)); });
    }
    int Frames() const {
        return Keyboard([](auto& fw) { return fw.LightFrameCount(); });
    }
    int Effect() const {
        // Byte 1 of the firmware's settings memory, compared across the test as the effect code
        // the keyboard currently holds.
        return Keyboard([](auto& fw) { return static_cast<int>(fw.SettingsMemory().at(1)); });
    }
    bool HostLight() const {
        return Keyboard([](auto& fw) { return fw.HostLightControl(); });
    }
    int SavedItem() const {
        // Reads the profile file on disk, not the page's memory, so it checks what SaveProfile
        // actually wrote.
        return ReadJsonValue(page_->ProfilePath())["Device"][0]["LightInfo"]["SelectItem"].asInt();
    }

    // As the lighting panel applies a picked effect.
    void PickEffect(int item) {
        // Same order as the panel: change the record, save, apply, then write settings, which must
        // report 1.
        LightModeRecord record = page_->GetLightInfo();
        record.selectItem = static_cast<uint8_t>(item);
        page_->SetLightInfo(record);
        page_->SaveProfile();
        page_->ApplyProfile();
        ASSERT_EQ(page_->WriteSettings(0, 0, 1, 1366, 768), 1);
    }

    void RunFor(std::chrono::milliseconds span) {
        // Runs the loop until its own clock passes the end; e.g. at NowMs 5000 with 100 ms it runs
        // until NowMs reaches 5100.
        const uint64_t end = loop->NowMs() + static_cast<uint64_t>(span.count());
        recorder->RunUntil([&] { return loop->NowMs() >= end; });
    }

    void Sleep(bool start) {
        // Waits for the window's IsSuspended to match, so later steps see it fully asleep or
        // awake.
        ASSERT_TRUE(logind_->PrepareForSleep(start));
        ASSERT_TRUE(recorder->RunUntil([&] { return window_->IsSuspended() == start; }));
    }

    std::unique_ptr<MockLogind> logind_;
    vdev::VirtualBus bus_;
    // Declared after bus_, which it refers to, so bus_ is built before it and destroyed after it.
    hid::VirtualBackend backend_{bus_};
    test::TempDir data_;
    ui::UiContext context_;
    ui::HeadlessWindowSystem system_;
    std::unique_ptr<CMainWnd> window_;
    std::unique_ptr<SleepMonitor> monitor_;
    std::shared_ptr<vdev::VirtualDevice> keyboard_;
    // Owned by window_; null until the connect wait in SetUp succeeds.
    COvantisKeyboardDevice* page_ = nullptr;
};

TEST_P(SleepWakeTest, TheKeyboardHasItsEffectBackSoonAfterTheWake) {
    const SleepCase& c = GetParam();
    PickEffect(c.item);
    // The code the keyboard holds just after the pick; after the wake it must hold exactly this
    // again.
    const int code = Effect();
    if (c.streamed) {
        // More than two frames shows streaming has really begun before the sleep.
        ASSERT_TRUE(recorder->RunUntil([&] { return Frames() > 2; }));
    }

    Sleep(true);
    // Asleep, nothing is streamed (a frame under way may still land).
    RunFor(100ms);
    // Taken after a 100 ms grace; the next 300 ms must add no frame.
    const int asleep = Frames();
    RunFor(300ms);
    EXPECT_EQ(Frames(), asleep);

    Json::Value loss(Json::objectValue);
    loss["action"] = c.loss;
    std::string error;
    // The virtual device applies the named loss. In every case it ends host light control, and a
    // power loss also changes the stored effect, so the wake has to restore it.
    ASSERT_TRUE(keyboard_->Act(loss, error)) << error;
    ASSERT_FALSE(HostLight());
    if (std::string(c.loss) == "power-loss") {
        ASSERT_NE(Effect(), code);
    }

    Sleep(false);
    // Frame count at the wake; a streamed case needs at least one frame beyond it.
    const int woke = Frames();
    // The failure message prints each of the three conditions so the one that missed is visible.
    EXPECT_TRUE(recorder->RunUntil(
        [&] { return Effect() == code && HostLight() && (!c.streamed || Frames() > woke); },
        kWakeBound))
        << "effect " << Effect() << " (picked " << code << "), light control " << HostLight()
        << ", frames " << Frames() - woke;
    // The user's effect stays in the profile; the keyboard's factory one
    // never reaches it.
    EXPECT_EQ(page_->GetLightInfo().selectItem, c.item);
    EXPECT_EQ(SavedItem(), c.item);
}

// Three cases: a sleep with streaming, and a power loss with the effect either kept on the device
// or streamed. Each test is named after its SleepCase name.
INSTANTIATE_TEST_SUITE_P(
    Losses, SleepWakeTest,
    ::testing::Values(SleepCase{"StreamedSleep", kMusicItem, "sleep", true},
                      SleepCase{"OnDevicePowerLoss", kStaticItem, "power-loss", false},
                      SleepCase{"StreamedPowerLoss", kMusicItem, "power-loss", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvorn::ipc::dbus_test
