// The main window's side of the device pages' panels: wiring a page's panels
// when it is built, and routing the notifications of the current page to
// them by control name.

#include <string>
#include <utility>
#include <vector>

#include "app/main_wnd.h"
#include "app/message_ids.h"
#include "app/music_link.h"
#include "models/headset_device.h"
#include "models/keyboard_device.h"
#include "panels/audio/attach_headset_audio.h"
#include "panels/device_profile_ui.h"
#include "panels/keyset/key_set_control_ui.h"
#include "panels/light/light_control_ui.h"
#include "panels/macro/macro_control_ui.h"
#include "panels/performance/mouse_performance_panel.h"
#include "panels/recoil/shoot_control_ui.h"
#include "panels/system/keyboard_system_panel.h"
#include "platform/trace/trace.h"
#include "platform/ui/controls/option.h"

namespace halvorn {

namespace {

// The index N of a picture's key button "key_N", or -1.
int KeyButtonIndex(const ui::CControlUI& control) {
    const std::string& name = control.GetName();
    constexpr std::string_view kPrefix = "key_";
    if (!name.starts_with(kPrefix) || name.size() == kPrefix.size() || name.size() > 7) return -1;
    int index = 0;
    for (char c : std::string_view(name).substr(kPrefix.size())) {
        if (c < '0' || c > '9') return -1;
        index = index * 10 + (c - '0');
    }
    return index;
}

template <typename Panel>
Panel* PanelOf(ui::CPaintManagerUI& manager, COvantisUSBDevice* page, std::string_view kind) {
    if (page == nullptr) return nullptr;
    for (ui::CControlUI* found : manager.FindSubControlsByClass(page, kind)) {
        if (auto* panel = dynamic_cast<Panel*>(found)) return panel;
    }
    return nullptr;
}

constexpr std::string_view kRecoilTab = "shoot_Op_tab";

// The recoil tab stands beside the profile panel's eight: it shows only on
// pages that have the recoil panel, and is unselected when another is chosen.
void MarkRecoilTab(COvantisUSBDevice& page, bool selected, bool show = false) {
    auto* tab = dynamic_cast<ui::COptionUI*>(page.FindSubControl(kRecoilTab));
    if (tab == nullptr) return;
    if (show) tab->SetVisible(true);
    tab->Selected(selected, false);
}

}  // namespace

CKeySetControlUI* CMainWnd::KeySetPanelOf(COvantisUSBDevice* page) {
    return PanelOf<CKeySetControlUI>(PaintManager(), page, "KeySetControl");
}

CLightControlUI* CMainWnd::LightPanelOf(COvantisUSBDevice* page) {
    return PanelOf<CLightControlUI>(PaintManager(), page, "LightControl");
}

// With one device or none there is nobody to share an effect with.
void CMainWnd::OfferSameMode(int visibleEntries) {
    if (!devices_) return;
    for (COvantisUSBDevice* page : devices_->Pages()) {
        if (CLightControlUI* light = LightPanelOf(page))
            light->SetSameModeAllowed(visibleEntries > 1);
    }
}

// What the page's panels show after its records changed.
void CMainWnd::ShowPageRecords(COvantisUSBDevice& page) {
    if (CLightControlUI* light = LightPanelOf(&page)) light->ShowDevice(page);
    if (CKeySetControlUI* keys = KeySetPanelOf(&page)) {
        keys->FillMacroList(page.MacroNames());
        keys->ShowKeyAgain(page);
    }
    // The device itself may have changed them (an on-board profile switch).
    if (changeListener_) changeListener_();
}

CHeadsetAudio* CMainWnd::HeadsetAudioOf(COvantisUSBDevice* page) {
    const auto it = headsetAudio_.find(page);
    return it != headsetAudio_.end() && !it->second.alive.expired() ? it->second.audio : nullptr;
}

CMainWnd::PagePanels CMainWnd::PanelsOf(COvantisUSBDevice& page) {
    return {ProfilePanelOf(&page),
            LightPanelOf(&page),
            KeySetPanelOf(&page),
            MacroPanelOf(&page),
            PanelOf<CShootControlUI>(PaintManager(), &page, "ShootControl"),
            HeadsetAudioOf(&page)};
}

void CMainWnd::WirePanels(COvantisUSBDevice& page) {
    page.SetScreenSize(screen_.cx, screen_.cy);
    if (CDeviceProfileUI* profile = ProfilePanelOf(&page)) WireProfilePanel(page, *profile);
    if (CLightControlUI* light = LightPanelOf(&page)) {
        page.SetLightPanel(light);
        light->SetDeviceKind(page.Kind());
        std::vector<std::string> names;
        std::vector<bool> visible;
        for (const auto& effect : page.EffectList()) {
            names.push_back(effect.name);
            visible.push_back(effect.visible);
        }
        if (!names.empty()) light->FillModeList(names, visible, kMaxBrightness, kMaxSpeed);
        light->SetScreenSize(screen_.cx, screen_.cy);
        light->SetPrompts(this);
        light->SetColourPicker([this](uint32_t initial) { return PickColour(initial); });
        light->SetDevicesProvider(
            [this] { return devices_ ? devices_->Pages() : std::vector<COvantisUSBDevice*>{}; });
        light->SetSameModeAllowed(devices_ && devices_->VisibleEntryCount() > 1);
        light->SetSyncHandler([this](int style, const LightModeRecord& shared) {
            lightingSync_.SetEffect(lighting::SyncEffectOf(style, shared));
        });
        light->ShowDevice(page);
    }
    // The new page joins the device list's pages after this.
    std::vector<LightingSync::Page> syncPages{{&page, page.Kind()}};
    if (devices_) {
        for (COvantisUSBDevice* each : devices_->Pages()) syncPages.push_back({each, each->Kind()});
    }
    lightingSync_.SetPages(std::move(syncPages));
    WireMacroPanel(page);
    if (auto* headset = dynamic_cast<COvantisZO6533Device*>(&page)) {
        audio::IAudioConf* library = env_.audioConf ? env_.audioConf() : nullptr;
        std::unique_ptr<CHeadsetAudio> audio = AttachHeadsetAudio(
            page, headset->Profile(), library, [headset] { headset->SaveProfile(); }, this);
        // Pages gone leave their entries behind: a new page may take an old address.
        std::erase_if(headsetAudio_,
                      [](const auto& entry) { return entry.second.alive.expired(); });
        if (audio) {
            headsetAudio_[&page] = {audio.get(), audio->AliveToken()};
            audio->SetChangedHandler([this] {
                if (changeListener_) changeListener_();
            });
        }
        headset->JoinAudio(std::move(audio));
    }
    page.SetRefreshHandler([this, &page] { ShowPageRecords(page); });
    if (CKeySetControlUI* keys = KeySetPanelOf(&page)) {
        keys->SetDeviceKind(page.Kind());
        keys->SetPrompts(this);
        if (CMacroControlUI* macros = MacroPanelOf(&page)) {
            keys->FillMacroList(macros->GetMacroNames());
        } else {
            keys->FillMacroList(page.MacroNames());
        }
        // The key edit's focus starts and ends the capture of one key.
        keys->SetCaptureRequest(
            [this](bool on) { PostMessage(message::kHookControl, on ? 1 : 0); });
        keys->ShowPanel(false);
    }
    auto* shoot = PanelOf<CShootControlUI>(PaintManager(), &page, "ShootControl");
    if (shoot != nullptr) {
        shoot->SetFolders(page.DeviceDataFolder(), page.DefaultDataFolder());
        shoot->SetPrompts(this);
        shoot->SetFileDialogs(env_.fileDialogs, Frame());
        shoot->InitPanel();
        MarkRecoilTab(page, false, true);
    }
    ShowTab(page, "deng_Op_tab");
}

// A key of the picture: on the key page it becomes the key being edited.
bool CMainWnd::RouteKeyClick(COvantisUSBDevice& page, const ui::TNotifyUI& msg) {
    if (msg.type != ui::notify_type::kClick) return false;
    const int key = KeyButtonIndex(*msg.sender);
    if (key < 0 || page.FindSubControl(msg.sender->GetName()) != msg.sender) return false;
    if (page.GetFunctionSwitch() == kKeyAssignView) {
        if (CKeySetControlUI* keys = KeySetPanelOf(&page)) return keys->SelectKey(page, key);
    }
    return false;  // on the lighting page the lighting panel takes it
}

void CMainWnd::ShowTab(COvantisUSBDevice& page, std::string_view tab) {
    if (!page.ShowFunctionTab(tab)) return;
    if (CDeviceProfileUI* profile = ProfilePanelOf(&page)) {
        profile->SelectTab(CDeviceProfileUI::TabNumber(tab));
    }
    MarkRecoilTab(page, tab == kRecoilTab);
}

CDeviceProfileUI* CMainWnd::ProfilePanelOf(COvantisUSBDevice* page) {
    return PanelOf<CDeviceProfileUI>(PaintManager(), page, "DeviceProfile");
}

// Once, when the page is built: the handlers hold the page and the panel,
// and `this` as the prompts, so that an override set later still reaches
// them.
void CMainWnd::WireProfilePanel(COvantisUSBDevice& page, CDeviceProfileUI& panel) {
    panel.SetPrompts(this);
    panel.SetFileDialogs(env_.fileDialogs, Frame());
    panel.SetLeaveGuard([this, &page] {
        CKeySetControlUI* keys = KeySetPanelOf(&page);
        return keys == nullptr || keys->SettlePendingEdit(page);
    });
    panel.SetProfileHandler([this, &page, &panel](ProfileEvent event) {
        // A device reset takes the music styles back to their defaults.
        if (event == ProfileEvent::kReset && music_) music_->Reset();
        // A key edit of the profile before is dropped.
        if (CKeySetControlUI* keys = KeySetPanelOf(&page)) keys->CancelPendingEdit();
        // The device takes the profile: lighting, macros, key table.
        page.SetProfileUuid(panel.GetCurrentUUID());
        ReportMacroWriteResult(this, page.ApplyProfileToDevice(nullptr));
    });
    panel.SetDeviceType(page.Kind());
    panel.SetPaths(page.DefaultProfilePath(), page.DeviceDataFolder());
    if (panel.InitProfileList() == ProfileResult::kInvalid) {
        Trace("profile panel: no data folder for " + page.GetName());
    }
}

// By control name to the panel of the current page; nothing without one.
bool CMainWnd::RouteToPanels(ui::TNotifyUI& msg) {
    if (!devices_ || msg.sender == nullptr) return false;
    COvantisUSBDevice* page = devices_->CurrentDevice();
    if (page == nullptr) return false;
    if (msg.type == ui::notify_type::kSelectChanged &&
        (CDeviceProfileUI::TabNumber(msg.sender->GetName()) != 0 ||
         msg.sender->GetName() == kRecoilTab)) {
        ShowTab(*page, msg.sender->GetName());
        return true;
    }
    if (CDeviceProfileUI* profile = ProfilePanelOf(page)) {
        if (profile->HandleNotify(msg)) return true;
    }
    if (RouteKeyClick(*page, msg)) return true;
    if (CLightControlUI* light = LightPanelOf(page)) {
        if (light->HandleNotify(msg, *page)) return true;
    }
    if (CKeySetControlUI* keys = KeySetPanelOf(page)) {
        if (keys->HandleNotify(msg, *page)) return true;
    }
    if (HandleKeyboardSystemNotify(msg, *page, this)) return true;
    if (CMacroControlUI* macros = MacroPanelOf(page)) {
        if (macros->HandleNotify(msg, *page)) return true;
    }
    const MousePerformanceContext performance{
        this, [this](uint32_t initial) { return PickColour(initial); }, env_.desktop};
    if (HandleMousePerformanceNotify(msg, *page, performance)) return true;
    if (auto* shoot = PanelOf<CShootControlUI>(PaintManager(), page, "ShootControl")) {
        if (shoot->HandleNotify(msg, *page)) return true;
    }
    // Headset and audio-lighting panels: join here.
    return false;
}

}  // namespace halvorn
