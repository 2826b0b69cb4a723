/*
 * Builds a device-list entry from a layout, finds its select, synchro and name controls, and
 * listens to the window's notifications so that selecting it switches the page and power tabs to
 * its bound indices. The page's timers are set on the entry and arrive through DoEvent: the
 * connect, light, power and link-watch timers are handled here, any other id goes to the page. For
 * a device on its receiver the connect and link-watch timers decide from the link whether the
 * window is asked to show or drop the entry. Build must run first, since icons, name and selection
 * act on the found controls.
 */
#include "app/device_option.h"

#include "device/supported_interfaces.h"
#include "models/usb_device.h"
#include "platform/trace/trace.h"
#include "platform/ui/builder.h"
#include "platform/ui/event.h"
#include "platform/ui/paint_manager.h"

namespace halvorn {
namespace {

constexpr std::string_view kSelectName = "device_select";
constexpr std::string_view kSynchroName = "synchro_device_select";
constexpr std::string_view kNameName = "device_select_name";

// The icons are drawn as SVG; the names are otherwise the skin's own.
std::string IconFile(const std::string& stem, std::string_view state) {
    // For stem "kb" and state "selected" the image is common/device_ico/kb_device_selected.svg.
    return "file='common/device_ico/" + stem + "_device_" + std::string(state) +
           ".svg' dest='14,11,46,43'";
}

}  // namespace

// A mouse pad's variant picks its stem: 0 hard, 1 soft, any other "unknow".
std::string_view DeviceIconStem(uint16_t kind, uint16_t variant) {
    switch (kind) {
        case device_kind::kKeyboard:
            return "kb";
        case device_kind::kMouse:
            return "ms";
        case device_kind::kMousePad:
            return variant == 0 ? "hard_mp" : variant == 1 ? "soft_mp" : "unknow";
        case 4:
        case device_kind::kHeadset:
            return "hd";
        default:
            return "unknow";
    }
}

// Removes the notifier only when Build registered one.
CDeviceOptionUI::~CDeviceOptionUI() {
    if (listening_ != nullptr) listening_->RemoveNotifier(this);
}

// Only the select option is required; a missing synchro or name control leaves its pointer null.
// The builder's error is kept even when the build succeeds.
bool CDeviceOptionUI::Build(std::string_view layout) {
    ui::CPaintManagerUI* manager = GetManager();
    if (manager == nullptr) {
        error_ = "device entry built outside a window";
        return false;
    }
    ui::CDialogBuilder builder;
    builder.CreateInto(layout, nullptr, *manager, *this);
    error_ = builder.Error();
    select_ = dynamic_cast<ui::COptionUI*>(FindSubControl(kSelectName));
    synchro_ = dynamic_cast<ui::COptionUI*>(FindSubControl(kSynchroName));
    name_ = FindSubControl(kNameName);
    if (select_ == nullptr) {
        if (error_.empty()) error_ = std::string(layout) + ": no " + std::string(kSelectName);
        return false;
    }
    // A second Build does not register the entry with the manager twice.
    if (listening_ == nullptr) {
        manager->AddNotifier(this);
        listening_ = manager;
    }
    UpdateIcons();
    return true;
}

void CDeviceOptionUI::BindPage(ui::CTabLayoutUI* tabs, int index) {
    pageTabs_ = tabs;
    pageIndex_ = index;
}

void CDeviceOptionUI::BindPower(ui::CTabLayoutUI* tabs, int index) {
    powerTabs_ = tabs;
    powerIndex_ = index;
}

void CDeviceOptionUI::SetGroup(std::string_view group) {
    if (select_ != nullptr) select_->SetGroup(group);
}

void CDeviceOptionUI::SetIcons(uint16_t kind, uint16_t variant) {
    iconStem_ = std::string(DeviceIconStem(kind, variant));
    UpdateIcons();
    ShowName();
}

// With stem "ms" and synchro on, the normal image becomes ms_device_synchro_normal.svg.
void CDeviceOptionUI::UpdateIcons() {
    if (select_ == nullptr) return;
    const bool synchro = Synchro();
    select_->SetAttribute("foreimage", IconFile(iconStem_, synchro ? "synchro_normal" : "normal"));
    select_->SetAttribute("selectedforeimage",
                          IconFile(iconStem_, synchro ? "synchro_selected" : "selected"));
}

void CDeviceOptionUI::SetDeviceName(std::string_view name) {
    deviceName_ = std::string(name);
    ShowName();
}

// The kind's name in the user's language; the row's own name until the kind
// is known.
void CDeviceOptionUI::ShowName() {
    // Falls back to the select button when the layout has no name control. A known stem such as
    // "kb" shows the resource text "kb_device_name_text"; "unknow" shows deviceName_ as given.
    ui::CControlUI* label = name_ != nullptr ? name_ : select_;
    if (label == nullptr) return;
    const bool known = iconStem_ != "unknow";
    label->SetResourceText(known);
    label->SetText(known ? iconStem_ + "_device_name_text" : deviceName_);
}

bool CDeviceOptionUI::IsSelectedEntry() const {
    return select_ != nullptr && select_->IsSelected();
}

// Selecting switches the tabs here directly; deselecting leaves them as they are.
void CDeviceOptionUI::SelectEntry(bool select) {
    if (select_ == nullptr) return;
    select_->Selected(select, false);
    if (select) ShowPages();
}

bool CDeviceOptionUI::Synchro() const { return synchro_ != nullptr && synchro_->IsSelected(); }

void CDeviceOptionUI::SetSynchro(bool on) {
    // An unchanged state returns early, so the icons are not set again.
    if (synchro_ == nullptr || synchro_->IsSelected() == on) return;
    synchro_->Selected(on, false);
    UpdateIcons();
}

void CDeviceOptionUI::ShowPages() {
    if (pageTabs_ != nullptr && pageIndex_ >= 0) pageTabs_->SelectItem(pageIndex_);
    if (powerTabs_ != nullptr) {
        if (powerIndex_ >= 0) {
            powerTabs_->SetVisible(true);
            powerTabs_->SelectItem(powerIndex_);
        } else {
            powerTabs_->SetVisible(false);
        }
    }
}

// The manager passes every control's notifications; only its own select button becoming selected,
// or its synchro option changing, are handled.
void CDeviceOptionUI::Notify(ui::TNotifyUI& msg) {
    if (msg.type != ui::notify_type::kSelectChanged) return;
    if (msg.sender != nullptr && msg.sender == select_ && select_->IsSelected()) {
        ShowPages();
    } else if (msg.sender != nullptr && msg.sender == synchro_) {
        UpdateIcons();
    }
}

void CDeviceOptionUI::Request(int show) {
    if (optionRequest_) optionRequest_(optionIndex_, show);
}

void CDeviceOptionUI::DoEvent(ui::UIEvent& event) {
    if (event.type == ui::UIEventType::Timer && event.sender == this) {
        OnEntryTimer(event.timerId);
        return;
    }
    CHorizontalLayoutUI::DoEvent(event);
}

// A timer firing without a device is killed, so it does not fire again.
void CDeviceOptionUI::OnEntryTimer(int id) {
    if (device_ == nullptr) {
        KillTimer(id);
        return;
    }
    switch (id) {
        case device_timer::kConnect:
            OnConnectTimer();
            break;
        case device_timer::kRefreshLights:
            OnLightTimer();
            break;
        case device_timer::kPowerStatus:
            OnPowerTimer();
            break;
        case device_timer::kReceiverLinkWatch:
            OnLinkWatchTimer();
            break;
        default:
            device_->OnDeviceTimer(id);
            break;
    }
}

void CDeviceOptionUI::OnConnectTimer() {
    // Killed first, then set again only where a later attempt is wanted.
    KillTimer(device_timer::kConnect);
    // A sleeping system reaches no device: the connect waits for the wake.
    if (device_->Asleep()) {
        SetTimer(device_timer::kConnect, kConnectDelayMs);
        return;
    }
    ReportProtocol& protocol = device_->CommandProtocol();
    const bool receiver = protocol.ReceiverMode();
    if (receiver && protocol.IsOpen()) {
        if (!device_->IsLinked()) {
            // Failures count modulo 20, so the twentieth in a row wraps to 0; each hides a visible
            // entry and retries after 3000 ms.
            linkFailures_ = (linkFailures_ + 1) % kLinkFailureWrap;
            if (IsVisible()) Request(0);
            SetTimer(device_timer::kConnect, kRelinkDelayMs);
            return;
        }
        Request(1);
    }
    device_->Connect();
    linkFailures_ = 0;
    // Without an open channel there is nothing to refresh or poll; the next
    // attach starts the timers again.
    if (!protocol.IsOpen()) return;
    // On the receiver lights refresh every 500 ms; on the cable the page's own period is used.
    lightRefreshMs_ = receiver ? kLightRefreshReceiverMs : device_->LightRefreshMs();
    SetTimer(device_timer::kRefreshLights, lightRefreshMs_);
    if (device_->ReadsPowerBlock()) SetTimer(device_timer::kPowerStatus, kPowerFirstMs);
    if (receiver) SetTimer(device_timer::kReceiverLinkWatch, kLinkWatchFirstMs);
}

// Stops once the channel is closed. On the cable the timer is set again only when the page's
// period changes, so an unchanged period keeps the running timer.
void CDeviceOptionUI::OnLightTimer() {
    if (!device_->CommandProtocol().IsOpen()) {
        KillTimer(device_timer::kRefreshLights);
        return;
    }
    // The dots that changed repaint themselves; the picture as a whole is
    // not painted again every 5 ms.
    device_->OnDeviceTimer(device_timer::kRefreshLights);
    if (device_->CommandProtocol().ReceiverMode()) return;
    // A streamed effect needs the 5 ms frames; a preview is smooth at 30 Hz.
    if (const int period = device_->LightRefreshMs(); period != lightRefreshMs_) {
        lightRefreshMs_ = period;
        SetTimer(device_timer::kRefreshLights, period);
    }
}

// Stops when the page no longer reads the power block; otherwise the 50 ms first read is followed
// by a read every 5000 ms.
void CDeviceOptionUI::OnPowerTimer() {
    if (!device_->ReadsPowerBlock()) {
        KillTimer(device_timer::kPowerStatus);
        return;
    }
    device_->OnDeviceTimer(device_timer::kPowerStatus);
    // The first read comes soon after the connect, then every few seconds.
    SetTimer(device_timer::kPowerStatus, kPowerPeriodMs);
}

// Asleep, it only waits another 3000 ms; off the receiver it stops. A linked device with a hidden
// entry is shown and its power read; an unlinked one with a visible entry is dropped.
void CDeviceOptionUI::OnLinkWatchTimer() {
    ReportProtocol& protocol = device_->CommandProtocol();
    if (device_->Asleep()) {
        SetTimer(device_timer::kReceiverLinkWatch, kLinkWatchPeriodMs);
        return;
    }
    if (!protocol.ReceiverMode()) {
        if (protocol.IsOpen()) Trace("2.4gcesvdfherhue  12312423");
        KillTimer(device_timer::kReceiverLinkWatch);
        return;
    }
    const bool linked = protocol.IsOpen() && device_->IsLinked();
    if (linked && !IsVisible()) {
        Request(1);
        if (device_->HasBattery()) device_->ReadPowerStatus();
        Trace("2.4gcesvdfherhue  12312423 123342341");
    } else if (!linked && IsVisible()) {
        Request(0);
        Trace("2.4gcesvdfherhue");
    }
    SetTimer(device_timer::kReceiverLinkWatch, kLinkWatchPeriodMs);
}

}  // namespace halvorn
