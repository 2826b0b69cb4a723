// The main window's own routes beside the panels': the window's activation
// and the pointer over it, display changes, the chrome buttons, the device
// list's arrows, the lighting ownership and the diagnostic tool's query.

#include <string>

#include "app/device_list.h"
#include "app/main_wnd.h"
#include "app/message_ids.h"
#include "device/device_page_tables.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/ipc_bus.h"
#include "platform/trace/trace.h"

namespace halvorn {

namespace {

constexpr std::string_view kLightStatusName = "control_light_status";
constexpr std::string_view kLightOnText = "main_light_control_on_text";
constexpr std::string_view kLightOffText = "main_light_control_off_text";

}  // namespace

// Activation, the pointer entering and leaving, and display changes.
bool CMainWnd::RouteWindowState(uint32_t message, uintptr_t wParam) {
    switch (message) {
        case ui::window_message::kActivate:
            SetPagesWindowActive(wParam != 0);
            return true;
        case ui::window_message::kMouseHover:
            Trace("pointer over the window");
            SetPagesWindowActive(true);
            return true;
        case ui::window_message::kMouseLeave:
            Trace("pointer left the window");
            SetPagesWindowActive(false);
            return true;
        case ui::window_message::kDisplayChange:
            Trace("display changed");
            displayChanged_ = true;
            ApplyUiScale();
            return true;
        default:
            return false;
    }
}

void CMainWnd::SetPagesWindowActive(bool active) {
    if (!devices_) return;
    for (COvantisUSBDevice* page : devices_->Pages()) page->SetWindowActive(active);
}

// The desktop may resize the window after a display change: the scale is
// taken again then.
void CMainWnd::OnWindowSize(const ui::TNotifyUI& msg) {
    if (msg.sender == nullptr || msg.sender->GetName() != "root") return;
    if (!displayChanged_ || scaling_) return;
    displayChanged_ = false;
    ApplyUiScale();
}

bool CMainWnd::OnChromeClick(const std::string& name) {
    if (name == "maxbtn") {
        if (Frame() != nullptr) Frame()->Maximize();
    } else if (name == "restorebtn") {
        if (Frame() != nullptr) Frame()->Restore();
    } else if (name == "device_select_prev" || name == "device_select_next") {
        if (devices_) devices_->SelectNeighbour(name == "device_select_prev" ? -1 : 1);
    } else if (name == kLightStatusName) {
        SetLightControlOn(!lightControlOn_);
        if (env_.ipc != nullptr) env_.ipc->NotifyLightOwner(1, lightControlOn_ ? 1 : 0);
    } else {
        return false;
    }
    return true;
}

// The arrows only mean something with two devices or more.
void CMainWnd::ShowDeviceArrows(int visibleEntries) {
    for (std::string_view name : {"device_select_prev", "device_select_next"}) {
        if (ui::CControlUI* arrow = PaintManager().FindControl(name)) {
            arrow->SetVisible(visibleEntries > 1);
        }
    }
}

void CMainWnd::SetLightControlOn(bool on) {
    lightControlOn_ = on;
    ShowLightControlStatus();
    if (!devices_) return;
    for (COvantisUSBDevice* page : devices_->Pages()) page->SetLightControl(lightControlOn_);
}

void CMainWnd::ShowLightControlStatus() {
    ui::CControlUI* status = PaintManager().FindControl(kLightStatusName);
    if (status == nullptr) return;
    status->SetResourceText(true);
    status->SetText(lightControlOn_ ? kLightOnText : kLightOffText);
}

void CMainWnd::AnswerToolQuery() {
    if (env_.ipc == nullptr) return;
    const auto reply = ToolQueryReply();
    if (!env_.ipc->SendCopyData(ipc::copy_kind::kToolReply, reply)) {
        Trace("the tool's device list was not sent");
    }
}

// Texts the pages build themselves (the key tooltips, the system tab's
// labels) follow the language too.
void CMainWnd::ReloadPageTexts() {
    if (!devices_) return;
    for (COvantisUSBDevice* page : devices_->Pages()) page->RefreshKeyLabels();
}

}  // namespace halvorn
