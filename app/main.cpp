// halvorn-device: the configuration program. Start-up in the order the rest
// relies on: fonts, application, single instance, skin, control classes,
// main window, loop; then everything undone in reverse.
//
// HALVORN_VDEV=SOCKET makes the program drive the emulated devices of a
// running halvorn-vdev instead of the system's hidraw nodes.

#include <signal.h>
#include <sys/signalfd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/main_wnd.h"
#include "app/message_ids.h"
#include "controls/picture_controls.h"
#include "device/device_identifiers.h"
#include "panels/register_panels.h"
#include "platform/fs/data_folders.h"
#include "platform/fs/unique_fd.h"
#include "platform/hid/open_backend.h"
#include "platform/ipc/ipc_bus.h"
#include "platform/ipc/sleep_monitor.h"
#include "platform/loop/qt/qt_message_loop.h"
#include "platform/settings/desktop_language.h"
#include "platform/settings/settings_file.h"
#include "platform/trace/trace.h"
#include "platform/ui/qt/qt_display_watch.h"
#include "platform/ui/qt/qt_file_dialogs.h"
#include "platform/ui/qt/qt_fonts.h"
#include "platform/ui/qt/qt_window_system.h"

#ifdef HALVORN_HAVE_X11_INPUT
#include "platform/input/x11/x11_input_capture.h"
#endif

#ifndef HALVORN_SOURCE_SKIN_DIR
#define HALVORN_SOURCE_SKIN_DIR ""
#endif

namespace halvorn {
namespace {

const std::vector<std::string> kFontFiles = {"Simplified_Chinese.ttf", "Lanterna-Regular.otf",
                                             "NotoSansThai-Regular.ttf",
                                             "NotoSansCJKtc-Regular.otf"};

// The installed program's skin beside it, else the source tree's in a build.
// On X11 the keyboard and buttons are captured through the X server; on any
// other desktop capture does not start and the panels say so.
std::unique_ptr<input::InputCapture> MakeInputCapture() {
#ifdef HALVORN_HAVE_X11_INPUT
    if (QGuiApplication::platformName() == "xcb") return input::MakeX11InputCapture();
#endif
    return input::MakeNullInputCapture();
}

std::filesystem::path FindSkinFolder(const std::filesystem::path& exeFolder) {
    std::vector<std::filesystem::path> candidates;
    if (const char* dir = std::getenv("HALVORN_SKIN_DIR"); dir != nullptr && *dir != '\0') {
        candidates.emplace_back(dir);
    }
    if (!exeFolder.empty()) {
        candidates.push_back(exeFolder / "skin");
        candidates.push_back(exeFolder / ".." / "share" / "halvorn-device" / "skin");
    }
    if (*HALVORN_SOURCE_SKIN_DIR != '\0') candidates.emplace_back(HALVORN_SOURCE_SKIN_DIR);
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate / "res.xml", error)) return candidate;
    }
    return candidates.empty() ? std::filesystem::path() : candidates.front();
}

// SIGTERM and SIGINT end the loop like "exit" does, so that every thread is
// joined; blocked before any thread starts, so that all inherit the mask.
UniqueFd BlockTerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return UniqueFd();
    return UniqueFd(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
}

int Run(int argc, char** argv) {
    UniqueFd signalFd = BlockTerminationSignals();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // the tray keeps it running
    const std::filesystem::path exeFolder = ExecutableFolder();
    ui::LoadPrivateFonts(exeFolder / "Font", kFontFiles);

    ipc::Instance instance = ipc::AcquireInstance();
    if (instance.role == ipc::Role::kSecond) return 0;  // the first one came to the front
    Trace("instance message " + std::to_string(Registered().instance));

    ui::UiContext context;
    const std::filesystem::path skin = FindSkinFolder(exeFolder);
    context.SetSkinFolder(skin);
    if (!context.Resources().Load(skin / "res.xml")) {
        Trace("skin index missing: " + (skin / "res.xml").string());
    }
    RegisterPictureControls(context.Factory());
    RegisterPanelControls(context.Factory());

    // The system's devices, or a running halvorn-vdev's.
    const hid::OpenedBackend devices = hid::OpenBackend(std::getenv("HALVORN_VDEV"));
    const FolderEnvironment folders = FolderEnvironment::FromProcess();
    const std::filesystem::path dataRoot = UserDataRoot(folders);
    if (!dataRoot.empty()) CreateFolder(dataRoot);
    // The identifiers of the kinds the table leaves without, before the
    // watcher reads the table.
    const std::filesystem::path defaultData = FindDefaultDataFolder();
    InstallDeviceIdentifiers(LoadDeviceIdentifiers(defaultData, ConfigRoot(folders)));

    loop::QtMessageLoop loop;
    ui::QtWindowSystem system;
    ui::QtFileDialogs dialogs;
    int code = 0;
    {
        // Key and button capture for the key assignment and the macro editor.
        const std::unique_ptr<input::InputCapture> capture = MakeInputCapture();
        CMainWnd window(context, loop, system,
                        MainWndEnvironment{
                            .backend = *devices.backend,
                            .dataRoot = dataRoot,
                            .defaultData = defaultData,
                            .settingsFile = SettingsFile::DefaultPath(folders),
                            .desktopLocale = std::string(DesktopMessagesLocale()),
                            .ipc = instance.endpoint.get(),
                            .fileDialogs = &dialogs,
                            .input = capture.get(),
                        });
        if (!window.Create(nullptr, kProgramName)) {
            std::fprintf(stderr, "halvorn-device: the main window cannot be made: %s\n",
                         window.CreateError().c_str());
            return 0;
        }
        if (instance.endpoint) instance.endpoint->SetTarget(&loop, window.Id());
        // The machine's sleep and wake as the window's power broadcast; ends
        // before the window does.
        const std::unique_ptr<ipc::SleepMonitor> sleepMonitor =
            ipc::WatchSleep(loop, window.Id(),
                            {.message = CMainWnd::kPowerBroadcast,
                             .suspendWParam = CMainWnd::kPowerSuspend,
                             .resumeWParam = CMainWnd::kPowerResume});
        const ui::QtDisplayWatch displays(loop, window.Id(), ui::window_message::kDisplayChange);
        window.CenterWindow();
        std::unique_ptr<QSocketNotifier> onSignal;
        if (signalFd) {
            onSignal = std::make_unique<QSocketNotifier>(signalFd.Get(), QSocketNotifier::Read);
            QObject::connect(onSignal.get(), &QSocketNotifier::activated, [&] {
                signalfd_siginfo info{};
                while (::read(signalFd.Get(), &info, sizeof info) == sizeof info) {
                }
                Trace("ending on a signal");
                loop.Quit(0);
            });
        }
        code = loop.Run();
        if (instance.endpoint) instance.endpoint->SetTarget(nullptr, 0);
        window.Shutdown();  // watcher and device threads joined before the window goes
    }
    (void)code;
    return 0;
}

}  // namespace
}  // namespace halvorn

int main(int argc, char** argv) { return halvorn::Run(argc, argv); }
