#pragma once

// The program's main window: the skin's main layout, the device watcher and
// the device list, the tray icon and its menu, the language, and the single
// entry for every window message and notification. Notifications go by
// control name to the panel of the current device page.
//
// Life: Create (hidden) -> "windowinit" starts the watcher -> the watcher's
// first scan ends with the instance message, which shows the window ->
// "closebtn" hides it to the tray, the tray icon or a second start shows it
// again -> "exit" or the desktop's close ends the loop -> Shutdown stops and
// joins every thread (also run by the destructor).

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/device_list.h"
#include "app/lighting_sync.h"
#include "app/skin_choice.h"
#include "device/device_watcher.h"
#include "panels/prompts.h"
#include "platform/hid/backend.h"
#include "platform/input/input_capture.h"
#include "platform/settings/start_at_login.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/menu.h"
#include "platform/ui/tray_icon.h"
#include "platform/ui/window.h"
#include "windows/update_source.h"

namespace halvorn {

namespace ipc {
class IpcEndpoint;
struct CopyData;
}  // namespace ipc
namespace desktop {
class IDesktopSettings;
}
namespace audio {
class ICompanionProcess;
class IAudioConf;
}  // namespace audio

class CAboutWnd;
class CColorSelectWnd;
class CDeviceHook;
class CSetWnd;
class CSkinFrame;
class CDeviceProfileUI;
class CKeySetControlUI;
class CMacroControlUI;
class CShootControlUI;
class CLightControlUI;
class CHeadsetAudio;
class CAudioRecordUI;
class MusicLink;

struct MainWndEnvironment {
    hid::Backend& backend;
    std::filesystem::path dataRoot;      // the user data folder ("Halvorn Device")
    std::filesystem::path defaultData;   // the program's DefaultData
    std::filesystem::path settingsFile;  // where LANGUAGE is kept; empty: not remembered
    std::string desktopLocale = {};      // picks the language while none is stored
    ipc::IpcEndpoint* ipc = nullptr;     // the lighting-owner notice goes out here
    ui::IFileDialogs* fileDialogs = nullptr;
    // Desktop-wide key and button capture; none: capture never starts.
    input::InputCapture* input = nullptr;
    // Started with the tray option: the first scan leaves the window hidden;
    // the tray icon or a second start opens it.
    bool startInTray = false;
    // The start-at-login switch's state and setter, for the settings window.
    StartAtLogin* startAtLogin = nullptr;
    // The audio companion, run while a music effect is in use; none: never.
    audio::ICompanionProcess* companion = nullptr;
    // The update check for the settings window; none: no update server.
    UpdateCheckFactory updateCheck = {};
    // The desktop's keyboard and mouse settings; none: the user is told.
    desktop::IDesktopSettings* desktop = nullptr;
    // The headset's audio library, loaded when the first headset page asks;
    // it must outlive the window. None, or null from it: no sound settings.
    std::function<audio::IAudioConf*()> audioConf = {};
};

class CMainWnd : public ui::WindowImplBase, private IPrompts {
public:
    static constexpr ui::Size kInitialSize{1000, 640};
    static constexpr int kScaleTimer = 1011;
    static constexpr int kTrayMenuTimer = 1032;
    static constexpr int kGameLightTimer = 1066;
    static constexpr int kGameLightMs = 5000;
    static constexpr int kRaiseTimer = 1077;  // the end of the short topmost raise
    // A keyboard may take up a music effect by itself (its own settings on
    // arrival, its profile key): looked at this often.
    static constexpr int kMusicTimer = 1088;
    static constexpr int kMusicTimerMs = 500;
    static constexpr int kScaleTimerMs = 100;
    // Screens larger than this in both directions get the large UI scale.
    static constexpr ui::Size kLargeScreenAbove{1500, 960};
    static constexpr int kNormalDpi = 96;
    static constexpr int kLargeDpi = 144;
    // The scales tried, largest first, on a screen smaller than the window.
    static constexpr std::array<int, 3> kFitDpis{kNormalDpi, 72, 48};
    // The power broadcast, numbered as the desktop numbers it: wParam is the
    // event. Whoever watches the system's sleep sends it to the window.
    static constexpr uint32_t kPowerBroadcast = 0x0218;
    static constexpr uintptr_t kPowerSuspend = 4;
    static constexpr uintptr_t kPowerResume = 18;
    // The page's function switch for each setting tab: the picture with the
    // lighting or key assignment panel under it, or a page of its own.
    static constexpr int kLightingView = COvantisUSBDevice::kLightingFunction;
    static constexpr int kKeyAssignView = COvantisUSBDevice::kKeyAssignFunction;
    static constexpr int kMacroView = COvantisUSBDevice::kMacroFunction;
    static constexpr int kPointerView = COvantisUSBDevice::kPointerFunction;
    static constexpr int kSystemView = COvantisUSBDevice::kSystemFunction;
    // The lighting panel's brightness and speed levels, 0 to 4.
    static constexpr int kMaxBrightness = 4;
    static constexpr int kMaxSpeed = 4;
    // The music lighting's group on the lighting panel and its level bars.
    static constexpr std::string_view kMusicLayoutName = "music_layout";
    static constexpr std::string_view kMusicBarsName = "music_level_bars";
    // The companion's colour sliders, shown with the music group.
    static constexpr std::string_view kMusicColourLayoutName = "music_colour_layout";

    CMainWnd(ui::UiContext& context, loop::MessageLoop& loop, ui::IWindowSystem& system,
             MainWndEnvironment env);
    ~CMainWnd() override;

    std::string GetWindowClassName() const override { return "MainWnd"; }
    std::string GetSkinFile() const override { return "XML_MAIN"; }
    void InitWindow() override;
    void Notify(ui::TNotifyUI& msg) override;
    intptr_t HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                 bool& handled) override;
    void OnTimer(int id) override;
    std::unique_ptr<ui::CControlUI> CreateControl(std::string_view className) override;

    // Shows, restores and raises the window; refreshes the no-device notice.
    void BringToFront();
    // Applies language `index` of "Language.config"; the same index again
    // changes nothing.
    void SetLanguage(int index);
    int LanguageIndex() const { return languageIndex_; }
    // The index the settings name, 0 when nothing matches.
    int ReadLanguageSetting() const;

    // The UI scale for a screen of `screen` pixels: 144 or 96.
    static int UiDpiFor(ui::Size screen);
    // Picks the scale from the window's screen, applies it to every window and
    // sizes this one to the layout's size at that scale, centred; the window
    // keeps its shown or hidden state (a minimised one ends hidden).
    void ApplyUiScale();
    int UiDpi() const { return uiDpi_; }
    bool IsSuspended() const { return suspended_; }

    // Stops the watcher and every page's threads; idempotent.
    void Shutdown();

    DeviceList* Devices() const { return devices_.get(); }

    // The panels of a device page; any of them null when the page has none.
    struct PagePanels {
        CDeviceProfileUI* profile = nullptr;
        CLightControlUI* light = nullptr;
        CKeySetControlUI* keys = nullptr;
        CMacroControlUI* macros = nullptr;
        CShootControlUI* recoil = nullptr;
        CHeadsetAudio* audio = nullptr;  // a headset's sound settings
    };
    PagePanels PanelsOf(COvantisUSBDevice& page);
    // Where the panels tell the user (or the prompts override, while set).
    IPrompts& Prompts() { return *this; }
    // While set, what the panels ask or tell the user goes there instead of
    // to the message window (a change asked for over the device API).
    void SetPromptsOverride(IPrompts* prompts) { promptsOverride_ = prompts; }
    // Called after every notification but timers, every window message and
    // every page refresh: the device API looks for what changed.
    void SetChangeListener(std::function<void()> listener) {
        changeListener_ = std::move(listener);
    }
    // After a change made from outside the window, what follows a user's
    // change in it.
    void ChangedFromOutside();
    ui::IFileDialogs* FileDialogs() const { return env_.fileDialogs; }
    MusicLink* Music() const { return music_.get(); }
    // The open settings and about windows, if any.
    CSetWnd* SettingsWindow() const { return setWnd_; }
    CAboutWnd* AboutWindow() const { return aboutWnd_; }
    CColorSelectWnd* ColourWindow() const { return colourWnd_; }
    CSkinFrame* SkinFrame() const { return skinFrame_.get(); }
    const SkinChoice& Skin() const { return skin_; }
    DeviceWatcher& Watcher() { return watcher_; }
    ui::ITrayIcon* TrayIcon() const { return tray_.get(); }
    ui::CMenuWnd* TrayMenu() const { return trayMenu_.get(); }

private:
    // IPrompts through the message window.
    bool Confirm(std::string_view textId) override;
    void Inform(std::string_view textId, std::optional<int> arg) override;
    Answer Ask(std::string_view textId) override;

    void OnWindowInit();
    void OnClick(ui::TNotifyUI& msg);
    bool RouteToPanels(ui::TNotifyUI& msg);
    CDeviceProfileUI* ProfilePanelOf(COvantisUSBDevice* page);
    void WireProfilePanel(COvantisUSBDevice& page, CDeviceProfileUI& panel);
    CKeySetControlUI* KeySetPanelOf(COvantisUSBDevice* page);
    CLightControlUI* LightPanelOf(COvantisUSBDevice* page);
    CHeadsetAudio* HeadsetAudioOf(COvantisUSBDevice* page);
    void OfferSameMode(int visibleEntries);
    // capture_routes.cpp
    CMacroControlUI* MacroPanelOf(COvantisUSBDevice* page);
    void WireMacroPanel(COvantisUSBDevice& page);
    CDeviceHook& Hook();
    bool StartMacroCapture(int kind);
    void StopMacroCapture();
    void SetCaptureLocks(bool capturing);
    void OnHookControl(uintptr_t install);
    void EndCaptureForDroppedDevice();
    bool RouteHookMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void ShowPanelMenu(std::string_view layout);
    bool RouteMenuToPanels(const ui::MenuCmd& command);
    void ShowPageRecords(COvantisUSBDevice& page);
    bool RouteKeyClick(COvantisUSBDevice& page, const ui::TNotifyUI& msg);
    // A new page's panels: folders, lists and the first tab.
    void WirePanels(COvantisUSBDevice& page);
    // Shows the page of setting tab `tab` and selects the tab.
    void ShowTab(COvantisUSBDevice& page, std::string_view tab);
    void OnMenuClick(const ui::MenuCmd& command);
    void OnTrayIcon(intptr_t mouseMessage);
    void ShowTrayMenu();
    void HideToTray();
    void RefreshNoDeviceNotice();
    void DropFocus();
    void SetPowerPollPaused(bool paused);
    void OnGameEvent(uintptr_t wParam, intptr_t lParam);
    void RestoreSavedLighting();
    void EndApp();
    // Every page's key edits not downloaded yet: saved, dropped or kept (the
    // user cancelled, or the save failed: false).
    bool SettleKeyEdits();
    void OnPowerBroadcast(uintptr_t event);
    // window_routes.cpp
    bool RouteWindowState(uint32_t message, uintptr_t wParam);
    void OnWindowSize(const ui::TNotifyUI& msg);
    bool OnChromeClick(const std::string& name);
    void SetLightControlOn(bool on);
    void ShowLightControlStatus();
    void SetPagesWindowActive(bool active);
    void AnswerToolQuery();
    void ReloadPageTexts();
    void ShowDeviceArrows(int visibleEntries);
    bool RouteWhileAwake(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // damage_notice.cpp: damaged files are told of as they are found, once
    // the window shows.
    void QueueDamageNotice();
    void ShowDamageNotices();
    // music_routes.cpp
    void InitMusic();
    COvantisUSBDevice* FirstKeyboard() const;
    CAudioRecordUI* MusicBarsOf(COvantisUSBDevice* page);
    bool RouteMusicNotify(ui::TNotifyUI& msg);
    void RouteMusicCopy(const ipc::CopyData& copy);
    void UpdateMusicCompanion();
    // aux_windows.cpp: the settings and about windows and the skin frame.
    void OpenSettings(bool centred);
    void OpenAbout();
    // The colour window over the main window; the confirmed colour or none.
    std::optional<uint32_t> PickColour(uint32_t initial);
    void OpenSkinFrame();
    std::vector<ConnectedFirmware> ConnectedFirmwares() const;
    // Shows `choice` on the root and keeps it in main.ini; a picture that
    // cannot be read gives the skin's own background and a message.
    void ApplySkin(const SkinChoice& choice);
    void RestoreSkin();
    bool ShowSkin(const SkinChoice& choice);
    void TellSecondaryWindows(uint32_t message, uintptr_t wParam);
    void CloseSecondaryWindows();
    void ClearUpdateBadge();

    MainWndEnvironment env_;
    DeviceWatcher watcher_;
    std::unique_ptr<DeviceList> devices_;  // after watcher_: goes first
    LightingSync lightingSync_;            // reads the pages: Shutdown stops it
    std::unique_ptr<ui::ITrayIcon> tray_;
    std::unique_ptr<ui::CMenuWnd> trayMenu_;
    std::unique_ptr<ui::CMenuWnd> panelMenu_;
    std::unique_ptr<input::InputCapture> nullCapture_;  // when the program gives none
    std::unique_ptr<CDeviceHook> hook_;                 // after the capture it uses
    std::unique_ptr<MusicLink> music_;
    // The headset pages' sound settings; the pages own them, the token says
    // whether they still live.
    struct JoinedAudio {
        CHeadsetAudio* audio;
        std::weak_ptr<bool> alive;
    };
    std::map<const COvantisUSBDevice*, JoinedAudio> headsetAudio_;
    COvantisUSBDevice* musicPage_ = nullptr;  // whose music layout shows
    bool musicShown_ = false;
    int languageIndex_ = -1;
    bool lightControlOn_ = true;
    ui::Size screen_{};
    // A display change makes the next resize of the root take the scale again.
    bool displayChanged_ = false;
    bool scaling_ = false;
    bool firstScanShows_ = true;  // false after a start into the tray, until it is used
    COvantisUSBDevice* gameLightPage_ = nullptr;  // showing a game effect
    int uiDpi_ = kNormalDpi;
    bool suspended_ = false;
    // Device arrivals and removals (message, slot) that came while suspended;
    // replayed on resume, since the watcher reports each change only once.
    std::vector<std::pair<uint32_t, std::size_t>> heldDeviceChanges_;
    bool showingDamage_ = false;
    CSetWnd* setWnd_ = nullptr;             // while its modal run lasts
    CAboutWnd* aboutWnd_ = nullptr;         // while its modal run lasts
    CColorSelectWnd* colourWnd_ = nullptr;  // while its modal run lasts
    std::unique_ptr<CSkinFrame> skinFrame_;
    SkinChoice skin_;
    // The root's own background, which the skin's default means.
    ui::Color rootBkColor_ = 0;
    std::string rootBkImage_;
    bool skinFallbackPending_ = false;  // told once the window shows
    bool shutDown_ = false;
    bool ending_ = false;
    IPrompts* promptsOverride_ = nullptr;
    std::function<void()> changeListener_;
};

}  // namespace halvorn
