// The main window's side of the device pages' panels: wiring a page's panels
// when it is built, and routing the notifications of the current page to
// them by control name.

#include <string>

#include "app/main_wnd.h"
#include "models/keyboard_device.h"
#include "panels/device_profile_ui.h"
#include "platform/trace/trace.h"

namespace halvorn {

namespace {

// The function switch each setting tab shows; the tabs without a page on a
// device kind are hidden by the profile panel.
struct TabPage {
    std::string_view tab;
    int functionSwitch;
};
constexpr TabPage kTabPages[] = {
    {"deng_Op_tab", CMainWnd::kLightingView},  {"key_Op_tab", CMainWnd::kKeyAssignView},
    {"macro_Op_tab", CMainWnd::kMacroView},    {"system_Op_tab", CMainWnd::kSystemView},
    {"cursor_Op_tab", CMainWnd::kPointerView},
};

}  // namespace

void CMainWnd::WirePanels(COvantisUSBDevice& page) {
    if (CDeviceProfileUI* profile = ProfilePanelOf(&page)) {
        profile->SetDeviceType(page.Kind());
        profile->SetPaths(page.DefaultProfilePath(), page.DeviceDataFolder());
        if (profile->InitProfileList() == ProfileResult::kInvalid) {
            Trace("profile panel: no data folder for " + page.GetName());
        }
    }
    ShowTab(page, "deng_Op_tab");
}

void CMainWnd::ShowTab(COvantisUSBDevice& page, std::string_view tab) {
    for (const TabPage& entry : kTabPages) {
        if (entry.tab != tab) continue;
        page.SetFunctionSwitch(entry.functionSwitch);
        if (CDeviceProfileUI* profile = ProfilePanelOf(&page)) {
            profile->SelectTab(CDeviceProfileUI::TabNumber(tab));
        }
        return;
    }
}

CDeviceProfileUI* CMainWnd::ProfilePanelOf(COvantisUSBDevice* page) {
    if (page == nullptr) return nullptr;
    for (ui::CControlUI* found : PaintManager().FindSubControlsByClass(page, "DeviceProfile")) {
        auto* panel = dynamic_cast<CDeviceProfileUI*>(found);
        if (panel == nullptr) continue;
        panel->SetPrompts(this);
        panel->SetFileDialogs(env_.fileDialogs, Frame());
        panel->SetProfileHandler([page, panel](ProfileEvent) {
            if (auto* keyboard = dynamic_cast<COvantisKeyboardDevice*>(page)) {
                keyboard->SetProfileUuid(panel->GetCurrentUUID());
            }
            page->LoadProfileFiles();
            page->ApplyProfile();
        });
        return panel;
    }
    return nullptr;
}

// By control name to the panel of the current page; nothing without one.
bool CMainWnd::RouteToPanels(ui::TNotifyUI& msg) {
    if (!devices_ || msg.sender == nullptr) return false;
    COvantisUSBDevice* page = devices_->CurrentDevice();
    if (page == nullptr) return false;
    if (msg.type == ui::notify_type::kSelectChanged &&
        CDeviceProfileUI::TabNumber(msg.sender->GetName()) != 0) {
        ShowTab(*page, msg.sender->GetName());
        return true;
    }
    if (CDeviceProfileUI* profile = ProfilePanelOf(page)) {
        if (profile->HandleNotify(msg)) return true;
    }
    // Lighting panel ("deng_*", "light_combo_*", "color_option_*"): joins here.
    // Key assignment ("key_*", "keyset_*"): joins here.
    // Macro editor ("macro_*"): joins here.
    // Performance and system panels ("DPI_*", "repeat_*", "pointer_*"): join here.
    // Recoil, headset and audio-lighting panels: join here.
    return false;
}

}  // namespace halvorn
