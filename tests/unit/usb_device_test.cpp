// The device page's base: what it hands to the controls of its page.

#include "models/usb_device.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/hid/virtual_backend.h"
#include "platform/ui/controls/layouts.h"
#include "tests/support/source_tree.h"

namespace halvorn {
namespace {

// Builds a page over a virtual HID backend with no devices, and a power control holding one child
// named as the page's battery area.
class DevicePowerTest : public ::testing::Test {
protected:
    DevicePowerTest() {
        auto area = std::make_unique<ui::CHorizontalLayoutUI>();
        area->SetName(std::string(COvantisUSBDevice::kBatteryArea));
        // Add returns a raw pointer to the child it now owns, kept to check the child's
        // visibility.
        battery = power.Add(std::move(area));
    }

    testing::NoDevices hub;
    hid::VirtualBackend backend{hub};
    COvantisUSBDevice page{backend};
    ui::CVerticalLayoutUI power;
    ui::CControlUI* battery = nullptr;
};

// The flag and the control come in either order when the page is made.
TEST_F(DevicePowerTest, TheBatteryAreaShowsOnlyForADeviceWithABattery) {
    page.SetBatteryFlag(true);
    page.SetPowerControl(&power);
    // The area shows once both the flag and the control are set; later flag changes show or hide
    // it.
    EXPECT_TRUE(battery->IsVisible());
    page.SetBatteryFlag(false);
    EXPECT_FALSE(battery->IsVisible());
    page.SetBatteryFlag(true);
    EXPECT_TRUE(battery->IsVisible());

    ui::CVerticalLayoutUI other;
    auto* otherBattery = other.Add(std::make_unique<ui::CHorizontalLayoutUI>());
    otherBattery->SetName(std::string(COvantisUSBDevice::kBatteryArea));
    page.SetBatteryFlag(false);
    // A newly set power control has the current flag applied to its battery area at once.
    page.SetPowerControl(&other);
    EXPECT_FALSE(otherBattery->IsVisible());
}

// A control without a battery area is left unchanged, and a null power control is accepted while
// the flag is still stored.
TEST_F(DevicePowerTest, APowerDisplayWithoutABatteryAreaIsLeftAlone) {
    ui::CVerticalLayoutUI bare;
    page.SetPowerControl(&bare);
    page.SetBatteryFlag(true);
    EXPECT_TRUE(bare.IsVisible());
    page.SetPowerControl(nullptr);
    page.SetBatteryFlag(false);
    EXPECT_FALSE(page.HasBattery());
}

}  // namespace
}  // namespace halvorn
