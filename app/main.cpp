// halvorn-device: the configuration program. Start-up in the order the rest
// relies on: fonts, application, single instance, skin, control classes,
// main window, loop; then everything undone in reverse.
//
// HALVORN_VDEV=SOCKET makes the program drive the emulated devices of a
// running halvorn-vdev instead of the system's hidraw nodes.
//
// --tray starts it in the tray without opening the window (the login start);
// a second start, the tray icon or its menu opens it.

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

#include "app/device_api.h"
#include "app/main_wnd.h"
#include "app/message_ids.h"
#include "app/server_update_check.h"
#include "controls/chart_controls.h"
#include "controls/picture_controls.h"
#include "device/device_identifiers.h"
#include "panels/register_panels.h"
#include "platform/audio/companion_process.h"
#include "platform/audio/conf_library.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/fs/data_folders.h"
#include "platform/fs/unique_fd.h"
#include "platform/hid/open_backend.h"
#include "platform/ipc/ipc_bus.h"
#include "platform/ipc/sleep_monitor.h"
#include "platform/loop/qt/qt_message_loop.h"
#include "platform/settings/desktop_language.h"
#include "platform/settings/settings_file.h"
#include "platform/settings/start_at_login.h"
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
#ifndef HALVORN_VERSION
#define HALVORN_VERSION "unknown"
#endif

namespace halvorn {
namespace {

const std::vector<std::string> kFontFiles = {"Simplified_Chinese.ttf", "Lanterna-Regular.otf",
                                             "NotoSansThai-Regular.ttf",
                                             "NotoSansCJKtc-Regular.otf"};

constexpr const char* kUsage =
    "usage: halvorn-device [--tray]\n"
    "\n"
    "  --tray     start in the tray without opening the window (as at login);\n"
    "             a second start or the tray icon opens it\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

struct Options {
    bool tray = false;
    int exitCode = -1;  // set: end at once with this code
};

// Our options. Before Qt starts only --help and --version count (they need
// no display); after it, what Qt left: its own options are taken by then,
// and anything else is refused.
Options ParseOptions(const std::vector<std::string>& args, bool refuseUnknown) {
    Options options;
    for (std::size_t i = 1; i < args.size() && options.exitCode < 0; ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            options.exitCode = 0;
        } else if (arg == "--version") {
            std::printf("halvorn-device %s\n", HALVORN_VERSION);
            options.exitCode = 0;
        } else if (arg == kTrayOption) {
            options.tray = true;
        } else if (refuseUnknown) {
            std::fprintf(stderr, "halvorn-device: unknown option '%s'\n%s", arg.c_str(), kUsage);
            options.exitCode = 2;
        }
    }
    return options;
}

// An installed program (its share folder beside bin/) starts at login unless
// the user turned that off; a build tree never writes the entry.
bool RunsInstalled(const std::filesystem::path& exeFolder) {
    std::error_code error;
    return !exeFolder.empty() &&
           std::filesystem::is_regular_file(
               exeFolder / ".." / "share" / "halvorn-device" / "skin" / "res.xml", error);
}

// The fonts beside the executable (an unpacked tree), else the installed ones.
std::filesystem::path FindFontFolder(const std::filesystem::path& exeFolder) {
    std::error_code error;
    if (std::filesystem::is_directory(exeFolder / "Font", error)) return exeFolder / "Font";
    return exeFolder / ".." / "share" / "halvorn-device" / "Font";
}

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
    if (const Options early = ParseOptions({argv, argv + argc}, false); early.exitCode >= 0) {
        return early.exitCode;
    }
    UniqueFd signalFd = BlockTerminationSignals();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // the tray keeps it running
    std::vector<std::string> left;
    for (const QString& arg : QCoreApplication::arguments()) left.push_back(arg.toStdString());
    const Options options = ParseOptions(left, true);
    if (options.exitCode >= 0) return options.exitCode;
    const std::filesystem::path exeFolder = ExecutableFolder();
    ui::LoadPrivateFonts(FindFontFolder(exeFolder), kFontFiles);

    ipc::Instance instance = ipc::AcquireInstance();
    if (instance.role == ipc::Role::kSecond) return 0;  // the first one came to the front
    Trace("instance message " + std::to_string(Registered().instance));

    ui::UiContext context;
    const std::filesystem::path skin = FindSkinFolder(exeFolder);
    context.SetSkinFolder(skin);
    Trace("skin folder " + skin.string());
    if (!context.Resources().Load(skin / "res.xml")) {
        Trace("skin index missing: " + (skin / "res.xml").string());
    }
    RegisterPictureControls(context.Factory());
    RegisterPanelControls(context.Factory());
    RegisterChartControls(context.Factory());

    // The system's devices, or a running halvorn-vdev's.
    const hid::OpenedBackend devices = hid::OpenBackend(std::getenv("HALVORN_VDEV"));
    const FolderEnvironment folders = FolderEnvironment::FromProcess();
    const std::filesystem::path defaultData = FindDefaultDataFolder();
    Trace("default data folder " + defaultData.string());
    const std::filesystem::path dataRoot = UserDataRoot(folders);
    if (!dataRoot.empty()) CreateFolder(dataRoot);
    StartAtLogin startAtLogin(AutostartEntryPath(folders),
                              SettingsFile(SettingsFile::DefaultPath(folders)),
                              exeFolder / "halvorn-device");
    if (RunsInstalled(exeFolder) && startAtLogin.ApplyDefault()) {
        Trace("start at login: the entry was written on the first run");
    }
    // The identifiers of the kinds the table leaves without, before the
    // watcher reads the table.
    InstallDeviceIdentifiers(LoadDeviceIdentifiers(defaultData, ConfigRoot(folders)));

    loop::QtMessageLoop loop;
    ui::QtWindowSystem system;
    ui::QtFileDialogs dialogs;
    int code = 0;
    {
        // Key and button capture for the key assignment and the macro editor.
        const std::unique_ptr<input::InputCapture> capture = MakeInputCapture();
        // HALVORN_AUDIO_RECORD names another companion (tests, development).
        const char* companionPath = std::getenv("HALVORN_AUDIO_RECORD");
        const std::unique_ptr<audio::ICompanionProcess> companion =
            audio::MakeCompanionProcess(companionPath != nullptr && *companionPath != '\0'
                                            ? std::filesystem::path(companionPath)
                                            : audio::CompanionBeside(exeFolder / "halvorn-device"));
        const std::unique_ptr<desktop::IDesktopSettings> desktopSettings =
            desktop::MakeDesktopSettings();
        // Loaded with the first headset page, kept until after the window.
        std::unique_ptr<audio::IAudioConf> audioConf;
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
                            .startInTray = options.tray,
                            .startAtLogin = &startAtLogin,
                            .companion = companion.get(),
                            .updateCheck =
                                [&](const std::vector<ConnectedFirmware>& devices) {
                                    return MakeServerUpdateCheck(
                                        {.settingsFile = SettingsFile::DefaultPath(folders),
                                         .dataRoot = dataRoot,
                                         .tempRoot = TempRoot(folders)},
                                        devices);
                                },
                            .desktop = desktopSettings.get(),
                            .audioConf =
                                [&audioConf] {
                                    if (!audioConf) audioConf = audio::LoadAudioConfBesideProgram();
                                    return audioConf.get();
                                },
                        });
        if (!window.Create(nullptr, kProgramName)) {
            std::fprintf(stderr, "halvorn-device: the main window cannot be made: %s\n",
                         window.CreateError().c_str());
            return 0;
        }
        if (instance.endpoint) instance.endpoint->SetTarget(&loop, window.Id());
        // The devices on the bus, for halvornctl and other programs.
        DeviceApi deviceApi(window);
        if (instance.endpoint) instance.endpoint->ServeDevices(&deviceApi);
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
        if (instance.endpoint) {
            instance.endpoint->ServeDevices(nullptr);
            instance.endpoint->SetTarget(nullptr, 0);
        }
        window.Shutdown();  // watcher and device threads joined before the window goes
    }
    (void)code;
    return 0;
}

}  // namespace
}  // namespace halvorn

int main(int argc, char** argv) { return halvorn::Run(argc, argv); }
