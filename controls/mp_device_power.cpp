/*
 * Turns a raw power block into what the power display shows and puts it on the display's child
 * controls. DecidePowerView reads the bytes into a PowerView and touches no control.
 * ShowPowerStatus finds the named children once, keeps pointers to them, and copies that view onto
 * them. Until Build has created those children from the layout, ShowPowerStatus shows nothing.
 */
#include "controls/mp_device_power.h"

#include <algorithm>

#include "device/supported_interfaces.h"
#include "platform/ui/builder.h"
#include "platform/ui/controls/progress.h"
#include "platform/ui/event.h"
#include "platform/ui/paint_manager.h"

namespace halvorn {

namespace {

// Blocks longer than this are cut. DecidePowerView reads only indexes 0 to 5, and its zeroed
// buffer always holds them.
constexpr std::size_t kMaxBlock = 64;
constexpr int kFullLevel = 100;

struct Phone {
    std::string_view name;
    std::string_view tip;
    std::string_view picture;
};

// Any type byte other than 1, 2 or 3, including 0, gives the no-device picture and tooltip.
Phone PhoneOf(uint8_t type) {
    switch (type) {
        case 1:
            return {"iphone", "Phone_type_iphone", "file='power/Phone_type_iphone.svg'"};
        case 2:
            return {"samsung", "Phone_type_samsung", "file='power/Phone_type_samsung.svg'"};
        case 3:
            return {"other", "Phone_type_other", "file='power/Phone_type_other.svg'"};
        default:
            return {"none", "Phone_type_no_device", "file='power/Phone_type_no_device.svg'"};
    }
}

}  // namespace

PowerView DecidePowerView(std::span<const uint8_t> block, uint16_t kind) {
    std::array<uint8_t, kMaxBlock> bytes{};
    // Copying into a zeroed array lets a short or empty block read as zeros: the 2-byte block {80,
    // 1} gives level 80, state 1 and not wireless.
    std::copy_n(block.begin(), std::min(block.size(), kMaxBlock), bytes.begin());
    PowerView view;
    // A level above 100 is a fault of the device, not more than full.
    view.level = std::min<int>(bytes[0], kFullLevel);
    view.wireless = bytes[3] == 1;
    view.showWirelessMark = kind == device_kind::kMouse && view.wireless;
    // Byte 1 picks the state picture. An unknown value leaves it empty, and ShowPowerStatus then
    // keeps the previous picture and progress visibility.
    switch (bytes[1]) {
        case 0:
            view.statePicture = "file='power/powered.svg'";
            break;
        case 1:
            view.progressVisible = !view.wireless;
            view.statePicture =
                view.wireless ? "file='power/wuxian_powering.svg'" : "file='power/powering.svg'";
            break;
        case 2:
            view.statePicture = "file='power/power.svg'";
            break;
        default:
            break;
    }
    if (kind == device_kind::kMousePad) {
        const Phone phone = PhoneOf(bytes[5]);
        view.phone = phone.name;
        view.phoneTip = phone.tip;
        view.phonePicture = phone.picture;
    }
    return view;
}

bool CMpDevicePowerUI::Build(std::string_view layout) {
    ui::CPaintManagerUI* manager = GetManager();
    if (manager == nullptr) {
        error_ = "power display built outside a window";
        return false;
    }
    ui::CDialogBuilder builder;
    // Children are created from the layout into this control itself. The builder's error text,
    // empty on success, becomes the result.
    builder.CreateInto(layout, nullptr, *manager, *this);
    error_ = builder.Error();
    return error_.empty();
}

void CMpDevicePowerUI::SetKindAndVariant(uint16_t kind, uint16_t variant) {
    kind_ = kind;
    variant_ = variant;
}

void CMpDevicePowerUI::SetBatteryVisible(bool visible) {
    if (area_ == nullptr) area_ = FindSubControl("device_power_Layout");
    if (area_ != nullptr) area_->SetVisible(visible);
}

// Each pointer is looked up only while it is still null, so once all are found later calls do no
// search. A missing child, or a progress child of another type, keeps the result false.
bool CMpDevicePowerUI::FindControls() {
    if (value_ == nullptr) value_ = FindSubControl("device_power_value");
    if (wireless_ == nullptr) wireless_ = FindSubControl("device_wuxian_logo");
    if (progress_ == nullptr) {
        progress_ = dynamic_cast<ui::CProgressUI*>(FindSubControl("device_Power_progress"));
    }
    if (state_ == nullptr) state_ = FindSubControl("device_power_status");
    if (phone_ == nullptr) phone_ = FindSubControl("device_phone_type");
    return value_ != nullptr && wireless_ != nullptr && progress_ != nullptr && state_ != nullptr &&
           phone_ != nullptr;
}

void CMpDevicePowerUI::ShowPowerStatus(std::span<const uint8_t> block) {
    if (!FindControls()) return;
    const PowerView view = DecidePowerView(block, kind_);
    // The bar is set to the missing part of the charge: level 70 gives 30.
    progress_->SetValue(kFullLevel - view.level);
    value_->SetText(std::to_string(view.level) + "%");
    if (kind_ == device_kind::kMouse) wireless_->SetVisible(view.showWirelessMark);
    if (!view.statePicture.empty()) {
        progress_->SetVisible(view.progressVisible);
        state_->SetBkImage(view.statePicture);
    }
    if (!view.phonePicture.empty()) {
        phone_->SetToolTip(view.phoneTip);
        phone_->SetBkImage(view.phonePicture);
        // The phone sits beside the battery area, shown even while that is hidden.
        for (auto* c = phone_; c != nullptr && c != this; c = c->GetParent()) c->SetVisible(true);
    }
    Invalidate();
}

void CMpDevicePowerUI::DoEvent(ui::UIEvent& event) {
    // A button release anywhere in the display is reported to the window as a selection change
    // before the base layout handles the event.
    if (event.type == ui::UIEventType::ButtonUp && GetManager() != nullptr) {
        GetManager()->SendNotify(this, "selectchanged");
    }
    CHorizontalLayoutUI::DoEvent(event);
}

}  // namespace halvorn
