#include "app/main_wnd.h"

#include <json/value.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "app/composite_layouts.h"
#include "app/message_ids.h"
#include "app/music_link.h"
#include "app/skin_frame.h"
#include "device/supported_interfaces.h"
#include "models/keyboard_device.h"
#include "panels/capture/device_hook.h"
#include "panels/device_profile_ui.h"
#include "panels/keyset/key_set_control_ui.h"
#include "panels/light/light_control_ui.h"
#include "platform/fs/json_file.h"
#include "platform/fs/temp_files.h"
#include "platform/ipc/ipc_bus.h"
#include "platform/settings/desktop_language.h"
#include "platform/settings/settings_file.h"
#include "platform/trace/trace.h"
#include "profile/file_damage.h"
#include "windows/msg_wnd.h"
#include "windows/set_wnd.h"

namespace halvorn {
namespace {

static_assert(message::kMenuClick == ui::window_message::kMenuClick);

constexpr std::string_view kNoDeviceName = "No_device_Link";
constexpr std::string_view kInitialLanguageFile = "lan_cn.xml";
constexpr uintptr_t kTrayIconId = 1;
constexpr int kRaiseMs = 10;

bool IsGameMessage(uint32_t message) {
    for (std::string_view name : {"Game_Start", "Game_End", "Game_Kill", "Game_Death"}) {
        if (message == HookMessageId(name)) return true;
    }
    return false;
}

}  // namespace

CMainWnd::CMainWnd(ui::UiContext& context, loop::MessageLoop& loop, ui::IWindowSystem& system,
                   MainWndEnvironment env)
    : WindowImplBase(context, loop, system), env_(std::move(env)), watcher_(env_.backend) {
    firstScanShows_ = !env_.startInTray;
}

CMainWnd::~CMainWnd() { Shutdown(); }

void CMainWnd::InitWindow() {
    Trace("InitWindow");
    const std::string initial = Context().Resources().Resolve(kInitialLanguageFile);
    Context().SwitchLanguage("cn", Context().SkinPath(initial));
    ui::TrayIconSpec icon;
    icon.icon = Context().SkinPath("images/app_icon.svg");
    icon.toolTip = std::string(kProgramName);
    icon.callbackMessage = message::kTrayIcon;
    icon.id = kTrayIconId;
    tray_ = System().CreateTrayIcon(Loop(), Id(), icon);
}

void CMainWnd::Notify(ui::TNotifyUI& msg) {
    if (msg.type != "timer" && TraceEnabled()) {
        Trace("notify " + msg.type + " " + (msg.sender ? msg.sender->GetName() : std::string()));
    }
    if (msg.type == "click_wpremove" || msg.type == "click_wpedit") return;
    if (msg.type == "windowinit") {
        OnWindowInit();
    } else if (msg.type == ui::notify_type::kWindowSize) {
        OnWindowSize(msg);
    } else if (msg.type == "click") {
        OnClick(msg);
    }
    if (!RouteMusicNotify(msg)) RouteToPanels(msg);
    // Any notification may have picked or left a music effect (a page's
    // timers too: it reads the keyboard's own effect).
    UpdateMusicCompanion();
    WindowImplBase::Notify(msg);
    if (msg.type != "timer" && changeListener_) changeListener_();
}

void CMainWnd::ChangedFromOutside() {
    UpdateMusicCompanion();
    if (changeListener_) changeListener_();
}

void CMainWnd::OnWindowInit() {
    if (devices_) return;  // once per window
    if (env_.ipc != nullptr) env_.ipc->NotifyLightOwner(1, 1);
    SetLanguage(ReadLanguageSetting());
    RestoreSkin();
    ShowLightControlStatus();
    screen_ = System().ScreenSize(Frame());  // the pages' lighting panels take it
    devices_ = std::make_unique<DeviceList>(DeviceListEnvironment{
        .manager = PaintManager(),
        .root = PaintManager().GetRoot(),
        .backend = env_.backend,
        .watcher = watcher_,
        .dataRoot = env_.dataRoot,
        .defaultData = env_.defaultData,
        .skinFolder = Context().SkinFolder(),
        .ownerWindow = Id(),
        // The devices found by a tray start's first scan leave it in the tray.
        .bringToFront =
            [this] {
                if (firstScanShows_) BringToFront();
            },
        .closeSecondaryWindows = [this] { EndCaptureForDroppedDevice(); },
        .layouts = this,
        .pageMade = [this](COvantisUSBDevice& page) { WirePanels(page); },
        .visibleEntriesChanged =
            [this](int visible) {
                OfferSameMode(visible);
                ShowDeviceArrows(visible);
            },
    });
    SetFileDamageListener([this] { QueueDamageNotice(); });
    // Saves of an earlier run that was killed mid-write leave temporary files.
    RemoveStaleTempFiles(env_.dataRoot);
    if (!env_.settingsFile.empty()) RemoveStaleTempFiles(env_.settingsFile.parent_path(), 0);
    devices_->CreateStartPages();
    InitMusic();
    ShowWindow(false);
    // The window shows itself when the first scan ends (the instance message).
    if (!watcher_.Start(Loop(), Id())) Trace("the device watcher did not start");
    lightingSync_.Start();
    SetTimer(kScaleTimer, kScaleTimerMs);
}

void CMainWnd::OnClick(ui::TNotifyUI& msg) {
    if (msg.sender == nullptr) return;
    const std::string& name = msg.sender->GetName();
    if (name == "closebtn") {
        HideToTray();
    } else if (name == "nodevice_ok_btn") {
        ShowWindow(false);
    } else if (name == "minbtn") {
        DropFocus();
        if (Frame() != nullptr) Frame()->Minimize();
    } else if (OnChromeClick(name)) {
        return;
    } else if (name == "setbtn") {
        OpenSettings(false);
    } else if (name == "skinbtn") {
        OpenSkinFrame();
    }
}

intptr_t CMainWnd::HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                       bool& handled) {
    // Whatever the message changed, the device API hears of it after.
    struct Changed {
        const std::function<void()>& listener;
        ~Changed() {
            if (listener) listener();
        }
    } const changed{changeListener_};
    handled = true;
    if (RouteWindowState(message, wParam)) return 0;
    const RegisteredMessages& registered = Registered();
    if (message == registered.instance) {
        char text[96];
        std::snprintf(text, sizeof text, "instance message %u, %zx %zx", message,
                      static_cast<size_t>(wParam), static_cast<size_t>(lParam));
        Trace(text);
        // The first scan's message (lParam 0) of a start into the tray
        // leaves the window in the tray; a second start (lParam 1) shows it.
        if (lParam == 0 && !firstScanShows_) {
            firstScanShows_ = true;
            SetPowerPollPaused(true);
            return 0;
        }
        BringToFront();
        return 0;
    }
    if (message == registered.settingsRelay) {
        // For the row being updated; dropped while no settings window is open.
        if (setWnd_ != nullptr) setWnd_->OnUpdateReport(wParam, lParam);
        return 0;
    }
    if (message == registered.lightOwnerRequest) {
        if (wParam == 1) SetLightControlOn(lParam != 0);
        return 0;
    }
    if (message == registered.toolQuery) {
        AnswerToolQuery();
        return 0;
    }
    switch (message) {
        case ui::window_message::kDestroy:
            Trace("main window destroyed");
            Shutdown();
            Loop().Quit(0);
            return 0;
        case ui::window_message::kClose:
            EndApp();
            return 0;
        case kPowerBroadcast:
            OnPowerBroadcast(wParam);
            return 1;
        default:
            break;
    }
    if (suspended_) {
        if (message == message::kDeviceArrived || message == message::kDeviceRemoved) {
            heldDeviceChanges_.emplace_back(message, static_cast<std::size_t>(wParam));
            return 1;
        }
        // Ignored until resume; left unhandled so that the base still
        // releases menu records.
        handled = false;
        return 0;
    }
    handled = RouteWhileAwake(message, wParam, lParam);
    return handled && (message == message::kDeviceArrived || message == message::kDeviceRemoved)
               ? 1
               : 0;
}

// Hook, game, private and data messages: none of them while suspended.
bool CMainWnd::RouteWhileAwake(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (IsGameMessage(message)) {
        OnGameEvent(wParam, lParam);
        return true;
    }
    if (RouteHookMessage(message, wParam, lParam)) return true;
    switch (message) {
        case message::kDeviceArrived:
            if (devices_) devices_->OnDeviceArrived(wParam);
            UpdateMusicCompanion();
            return true;
        case message::kFileDamage:
            ShowDamageNotices();
            return true;
        case message::kDeviceRemoved:
            if (devices_) devices_->OnDeviceRemoved(wParam);
            UpdateMusicCompanion();
            return true;
        case message::kDeviceOption:
            if (devices_) devices_->OnDeviceOption(static_cast<int>(wParam), lParam != 0 ? 1 : 0);
            return true;
        case message::kSetLanguage:
            SetLanguage(static_cast<int>(wParam));
            return true;
        case message::kTrayIcon:
            OnTrayIcon(lParam);
            return true;
        case message::kMenuClick:
            if (std::unique_ptr<ui::MenuCmd> command = TakeMenuClick(lParam)) {
                if (!RouteMenuToPanels(*command)) OnMenuClick(*command);
            }
            return true;
        case message::kShowProgress:
            if (ui::CControlUI* progress = PaintManager().FindControl("setting_progress")) {
                progress->SetVisible(true);
            }
            return true;
        case message::kDpiTrace:
            Trace("UI DPI changed");
            return true;
        case message::kDeviceProfileChanged:
        case message::kPowerRead:
        case message::kReserved3330:
            return true;
        case message::kShowSettings:
            OpenSettings(true);
            return true;
        case message::kUpdateSeen:
            ClearUpdateBadge();
            return true;
        case message::kSkinFallback:
            Inform("skin_image_unreadable_text", std::nullopt);
            return true;
        case message::kHookControl:
            OnHookControl(wParam);
            return true;
        case ipc::kCopyDataMessage:
            if (const auto* copy = reinterpret_cast<const ipc::CopyData*>(lParam)) {
                RouteMusicCopy(*copy);
            }
            return true;
        default:
            break;
    }
    return false;
}

void CMainWnd::OnTimer(int id) {
    KillTimer(id);
    switch (id) {
        case kScaleTimer:
            ApplyUiScale();
            break;
        case kTrayMenuTimer:
            ShowTrayMenu();
            break;
        case kGameLightTimer:
            RestoreSavedLighting();
            break;
        case kRaiseTimer:
            if (Frame() != nullptr) Frame()->SetTopmost(false);
            break;
        case kMusicTimer:
            UpdateMusicCompanion();
            SetTimer(kMusicTimer, kMusicTimerMs);
            break;
        default:
            break;
    }
}

std::unique_ptr<ui::CControlUI> CMainWnd::CreateControl(std::string_view className) {
    // Pages come from the device list and classes from the factory; what is
    // left are the composite tags, each built from its own layout.
    const std::string_view file = CompositeLayoutFile(className);
    if (file.empty()) return nullptr;
    ui::CDialogBuilder builder;
    auto made = builder.Create(file, this, PaintManager());
    if (!builder.Error().empty()) Trace(std::string(className) + ": " + builder.Error());
    if (!made) {
        // An empty stand-in keeps the pages after it at their tab indices.
        made = std::make_unique<ui::CControlUI>();
        made->SetName(std::string(className));
    }
    return made;
}

void CMainWnd::RefreshNoDeviceNotice() {
    ui::CControlUI* notice = PaintManager().FindControl(kNoDeviceName);
    if (notice == nullptr) return;
    notice->SetVisible(!devices_ || devices_->VisibleEntryCount() == 0);
}

void CMainWnd::SetPowerPollPaused(bool paused) {
    if (!devices_) return;
    for (COvantisUSBDevice* page : devices_->Pages()) page->SetPowerPollPaused(paused);
}

void CMainWnd::BringToFront() {
    if (IsDestroyed() || Frame() == nullptr) return;
    RefreshNoDeviceNotice();
    SetPowerPollPaused(false);
    Frame()->Restore();
    ShowWindow(true);
    Frame()->Raise();
    // Topmost for a moment: comes to the front without staying above others.
    Frame()->SetTopmost(true);
    SetTimer(kRaiseTimer, kRaiseMs);
    PaintManager().Invalidate();
    QueueDamageNotice();
    if (std::exchange(skinFallbackPending_, false)) PostMessage(message::kSkinFallback);
}

int CMainWnd::UiDpiFor(ui::Size screen) {
    if (screen.cx > kLargeScreenAbove.cx && screen.cy > kLargeScreenAbove.cy) return kLargeDpi;
    // A screen smaller than the window gets it scaled down until it fits,
    // so that its title bar and buttons stay reachable.
    for (int dpi : kFitDpis) {
        if (kInitialSize.cx * dpi / kNormalDpi <= screen.cx &&
            kInitialSize.cy * dpi / kNormalDpi <= screen.cy) {
            return dpi;
        }
    }
    return kFitDpis.back();
}

void CMainWnd::ApplyUiScale() {
    if (IsDestroyed() || Frame() == nullptr) return;
    // Our own resize must not start the scale again (the root's "windowsize").
    scaling_ = true;
    const bool shown = IsVisible() && !Frame()->IsMinimized();
    // A minimised window is restored so that it takes the new size; a hidden
    // one is sized as it is, without showing it.
    if (Frame()->IsMinimized()) Frame()->Restore();
    const ui::Size screen = System().ScreenSize(Frame());
    uiDpi_ = UiDpiFor(screen);
    if (TraceEnabled()) {
        Trace("UI scale " + std::to_string(uiDpi_) + " for a screen of " +
              std::to_string(screen.cx) + " x " + std::to_string(screen.cy));
    }
    // Windows keep their pixel size when the scale changes: size this one
    // again for it.
    Context().SetDpi(uiDpi_);
    ResizeClient(kInitialSize);
    CenterWindow();
    ShowWindow(shown, false);
    scaling_ = false;
    PaintManager().Invalidate();
}

void CMainWnd::OnPowerBroadcast(uintptr_t event) {
    if (event == kPowerSuspend) {
        suspended_ = true;
        if (devices_) {
            for (COvantisUSBDevice* page : devices_->Pages()) {
                page->SetLightControl(false);
                page->Sleep();
            }
        }
    } else if (event == kPowerResume && suspended_) {
        suspended_ = false;
        std::vector<std::pair<uint32_t, std::size_t>> held;
        held.swap(heldDeviceChanges_);
        for (const auto& [message, slot] : held) {
            if (!devices_) break;
            if (message == message::kDeviceRemoved) {
                devices_->OnDeviceRemoved(slot);
            } else if (slot < kSupportedInterfaceCount && watcher_.Slots()[slot].occupied != 0) {
                devices_->OnDeviceArrived(slot);  // unless it went again meanwhile
            }
        }
        if (!devices_) return;
        // The devices still connected get back what they lost, then the
        // lighting.
        for (COvantisUSBDevice* page : devices_->Pages()) {
            page->WakeUp();
            page->SetLightControl(lightControlOn_);
        }
    }
}

void CMainWnd::HideToTray() {
    DropFocus();
    ShowWindow(false);
    SetPowerPollPaused(true);
}

// A window out of sight keeps no edit focused: the key edit's capture, which
// takes every key of the desktop, ends with its focus.
void CMainWnd::DropFocus() { PaintManager().SetFocus(nullptr); }

void CMainWnd::OnTrayIcon(intptr_t mouseMessage) {
    if (mouseMessage == ui::tray_event::kLeftButtonUp) {
        RefreshNoDeviceNotice();
        if (IsVisible() && Frame() != nullptr && !Frame()->IsMinimized()) {
            HideToTray();
        } else {
            ShowWindow(true);
            ApplyUiScale();  // the screen may have changed while hidden
            BringToFront();
        }
    } else if (mouseMessage == ui::tray_event::kRightButtonUp) {
        SetTimer(kTrayMenuTimer, 10);
    }
}

void CMainWnd::ShowTrayMenu() {
    trayMenu_.reset();
    std::string error;
    trayMenu_ = ui::CMenuWnd::Load(Context(), "menu.xml", &error);
    if (!trayMenu_) {
        Trace("tray menu: " + error);
        return;
    }
    // The desktop keeps the menu on the screen; no taskbar to step around.
    trayMenu_->Show(*this, System().CursorPos(), ui::menu_align::kLeft | ui::menu_align::kTop);
}

void CMainWnd::OnMenuClick(const ui::MenuCmd& command) {
    if (command.name == "exit") {
        if (SettleKeyEdits()) EndApp();
    } else if (command.name == "showwnd_menu") {
        BringToFront();
    } else if (command.name == "setwnd_menu") {
        OpenSettings(true);
    } else if (command.name == "about_menu") {
        OpenAbout();
    }
}

void CMainWnd::EndApp() {
    if (ending_) return;
    ending_ = true;
    CloseSecondaryWindows();
    tray_.reset();
    Close(0);  // destroy: the threads stop and the loop ends
}

bool CMainWnd::SettleKeyEdits() {
    if (!devices_) return true;
    for (COvantisUSBDevice* page : devices_->Pages()) {
        CKeySetControlUI* keys = KeySetPanelOf(page);
        if (keys != nullptr && !keys->SettlePendingEdit(*page)) return false;
    }
    return true;
}

void CMainWnd::OnGameEvent(uintptr_t wParam, intptr_t lParam) {
    COvantisUSBDevice* page = devices_ ? devices_->CurrentDevice() : nullptr;
    if (page != nullptr && wParam <= 2) {
        // A game effect still showing on another page ends there first.
        if (gameLightPage_ != nullptr && gameLightPage_ != page) RestoreSavedLighting();
        page->SetSyncLighting(false);
        LightModeRecord record = page->GetLightInfo();
        // Remember the user's effect when no game effect is showing, so that
        // the end of the event returns to it rather than to a stale value.
        if (gameLightPage_ != page) record.oldLedMode = record.selectItem;
        if (wParam == 0 && (record.oldLedMode == 0 || record.oldLedMode > 20)) {
            record.oldLedMode = 1;
        }
        record.selectItem = static_cast<uint8_t>(lParam);
        page->SetLightInfo(record);
        page->SaveProfile();
        page->ApplyProfile();
        page->WriteSettings(0, 0, 1, screen_.cx, screen_.cy);
        if (CLightControlUI* light = LightPanelOf(page)) light->SelectMode(record.selectItem);
        gameLightPage_ = page;
    }
    KillTimer(kGameLightTimer);
    SetTimer(kGameLightTimer, kGameLightMs);
    UpdateMusicCompanion();
}

// Only the page that shows a game effect gets its own back: an event that
// showed nothing (an unknown kind, no device) must not overwrite the effect.
void CMainWnd::RestoreSavedLighting() {
    COvantisUSBDevice* page = std::exchange(gameLightPage_, nullptr);
    if (page == nullptr) return;
    page->SetSyncLighting(false);
    LightModeRecord record = page->GetLightInfo();
    record.selectItem = record.oldLedMode;
    page->SetLightInfo(record);
    page->SaveProfile();
    page->ApplyProfile();
    page->WriteSettings(0, 0, 1, screen_.cx, screen_.cy);
    if (CLightControlUI* light = LightPanelOf(page)) light->SelectMode(record.selectItem);
    UpdateMusicCompanion();
}

int CMainWnd::ReadLanguageSetting() const {
    const Json::Value config = ReadJsonValue(env_.defaultData / "Language.config");
    const Json::Value& list = config["Language"];
    if (!list.isArray()) return 0;
    const auto indexOf = [&list](int id) -> std::optional<int> {
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            if (list[i]["Language_ID"].isInt() && list[i]["Language_ID"].asInt() == id) {
                return static_cast<int>(i);
            }
        }
        return std::nullopt;
    };
    const int stored =
        env_.settingsFile.empty() ? -1 : SettingsFile(env_.settingsFile).Language(-1);
    if (stored >= 0) return indexOf(stored).value_or(0);
    // A first start speaks the desktop's language when the skin has its
    // texts, else English.
    const auto hasTexts = [&](int index) {
        const std::string file = Context().Resources().Resolve(
            list[static_cast<Json::ArrayIndex>(index)]["Language_file"].asString());
        std::error_code error;
        return std::filesystem::is_regular_file(Context().SkinPath(file), error);
    };
    for (const int id : {LanguageIdOfLocale(env_.desktopLocale), kEnglishLanguageId}) {
        if (const std::optional<int> index = indexOf(id); index && hasTexts(*index)) return *index;
    }
    return 0;
}

void CMainWnd::SetLanguage(int index) {
    if (index == languageIndex_) return;
    const Json::Value config = ReadJsonValue(env_.defaultData / "Language.config");
    const Json::Value& list = config["Language"];
    if (!list.isArray() || index < 0 || static_cast<Json::ArrayIndex>(index) >= list.size()) {
        Trace("language " + std::to_string(index) + " is not in Language.config");
        return;
    }
    const Json::Value& entry = list[static_cast<Json::ArrayIndex>(index)];
    const std::string file = Context().Resources().Resolve(entry["Language_file"].asString());
    if (!Context().SwitchLanguage(entry["Language_name"].asString(), Context().SkinPath(file))) {
        Trace("language file missing: " + file);  // the current texts stay
        return;
    }
    languageIndex_ = index;
    Trace("language " + entry["Language_name"].asString());
    if (!env_.settingsFile.empty() && entry["Language_ID"].isInt()) {
        SettingsFile(env_.settingsFile).SetLanguage(entry["Language_ID"].asInt());
    }
    ReloadPageTexts();
    PaintManager().Invalidate();
    TellSecondaryWindows(message::kSetLanguage, 0);
}

bool CMainWnd::Confirm(std::string_view textId) {
    if (promptsOverride_ != nullptr) return promptsOverride_->Confirm(textId);
    return ShowMessage(*this, "", textId, Context().Dpi(), MessageText::kKey,
                       MessageButtons::kConfirmCancel) == 1;
}

void CMainWnd::Inform(std::string_view textId, std::optional<int> arg) {
    if (promptsOverride_ != nullptr) {
        promptsOverride_->Inform(textId, arg);
    } else if (arg) {
        ShowFormattedMessage(MessageEnv::Of(*this), this, textId, *arg, Context().Dpi());
    } else {
        ShowMessage(*this, "", textId, Context().Dpi(), MessageText::kKey,
                    MessageButtons::kConfirm);
    }
}

Answer CMainWnd::Ask(std::string_view textId) {
    if (promptsOverride_ != nullptr) return promptsOverride_->Ask(textId);
    switch (ShowMessage(*this, "", textId, Context().Dpi(), MessageText::kKey,
                        MessageButtons::kSaveDiscardCancel)) {
        case CMsgWnd::kConfirmed:
            return Answer::kYes;
        case CMsgWnd::kDiscarded:
            return Answer::kNo;
        default:
            return Answer::kCancel;
    }
}

void CMainWnd::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    SetFileDamageListener({});
    KillTimer(kGameLightTimer);
    KillTimer(kMusicTimer);
    if (music_) music_->Shutdown();
    if (hook_) hook_->Uninstall();  // the keyboard goes back to the desktop first
    watcher_.Stop();                // gives up a report in flight at once
    lightingSync_.Stop();
    if (devices_) devices_->StopAll();
}

}  // namespace halvorn
