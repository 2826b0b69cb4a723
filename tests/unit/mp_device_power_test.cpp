// The power display: what a power block shows, and the display's controls.

#include "controls/mp_device_power.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "device/supported_interfaces.h"
#include "platform/ui/controls/progress.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

using device_kind::kKeyboard;
using device_kind::kMouse;
using device_kind::kMousePad;

// Checks DecidePowerView over a table of blocks. From the rows, byte 0 is the level, clamped to
// 100 (250 gives 100), and byte 1 picks the state picture. Byte 3 together with state 1 on a mouse
// shows the wireless mark and hides the progress ring.
TEST(PowerView, EachBlockShowsItsLevelStateAndMarks) {
    struct Case {
        std::vector<uint8_t> block;
        uint16_t kind;
        int level;
        bool mark;
        std::string picture;
        bool progress;
    };
    // Per row: state 2 gives power.svg, state 1 gives powering or wuxian_powering depending on
    // byte 3, and state 0 gives powered.svg. State 7 leaves the picture empty. A one-byte block
    // reads like state 0 with its level clamped, and an empty block gives level 0.
    const Case cases[] = {
        {{57, 2, 0, 0, 0, 0}, kMouse, 57, false, "file='power/power.svg'", true},
        {{40, 1, 0, 1, 0, 0}, kMouse, 40, true, "file='power/wuxian_powering.svg'", false},
        {{40, 1, 0, 0, 0, 0}, kMouse, 40, false, "file='power/powering.svg'", true},
        {{100, 0, 0, 1, 0, 0}, kKeyboard, 100, false, "file='power/powered.svg'", true},
        {{30, 7, 0, 0, 0, 0}, kMouse, 30, false, "", true},  // unknown state: unchanged
        {{250, 2, 0, 0, 0, 0}, kMouse, 100, false, "file='power/power.svg'", true},
        {{101}, kMouse, 100, false, "file='power/powered.svg'", true},  // short block
        {{}, kMouse, 0, false, "file='power/powered.svg'", true},
    };
    for (const Case& c : cases) {
        const PowerView view = DecidePowerView(c.block, c.kind);
        // Case has no label, so a failure prints the first byte (0 for an empty block) to tell the
        // rows apart.
        EXPECT_EQ(view.level, c.level) << int(c.block.empty() ? 0 : c.block[0]);
        EXPECT_EQ(view.showWirelessMark, c.mark);
        EXPECT_EQ(view.statePicture, c.picture);
        EXPECT_EQ(view.progressVisible, c.progress);
        // No row uses a mouse pad, so no row may fill in a phone picture.
        EXPECT_TRUE(view.phonePicture.empty());
    }
}

// Byte 5 names the phone on a mouse pad: 0 gives the no_device picture and tip and the name
// "none", and 2 gives samsung. The same block on a mouse leaves the tip and the name empty.
TEST(PowerView, OnlyAMousePadShowsItsPhone) {
    const std::vector<uint8_t> none = {50, 0, 0, 0, 0, 0};
    EXPECT_EQ(DecidePowerView(none, kMousePad).phonePicture,
              "file='power/Phone_type_no_device.svg'");
    EXPECT_EQ(DecidePowerView(none, kMousePad).phoneTip, "Phone_type_no_device");
    EXPECT_EQ(DecidePowerView(none, kMousePad).phone, "none");
    const std::vector<uint8_t> samsung = {50, 0, 0, 0, 0, 2};
    EXPECT_EQ(DecidePowerView(samsung, kMousePad).phoneTip, "Phone_type_samsung");
    EXPECT_EQ(DecidePowerView(samsung, kMousePad).phone, "samsung");
    EXPECT_TRUE(DecidePowerView(samsung, kMouse).phoneTip.empty());
    EXPECT_TRUE(DecidePowerView(samsung, kMouse).phone.empty());
}

// Builds a minimal power layout from inline XML. The child names are the ones the control looks
// up, and the progress range is 0..100.
class PowerDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before Show so the MpDevicePower element in the XML is built as a
        // CMpDevicePowerUI that Find can cast.
        ui.context.Factory().Register("MpDevicePower",
                                      [] { return std::make_unique<CMpDevicePowerUI>(); });
        const char* xml =
            "<Window><MpDevicePower name=\"power\">"
            "<HorizontalLayout name=\"device_power_Layout\">"
            "<Control name=\"device_wuxian_logo\" visible=\"false\"/>"
            "<Progress name=\"device_Power_progress\" min=\"0\" max=\"100\"/>"
            "<Label name=\"device_power_value\"/>"
            "<Control name=\"device_power_status\"/>"
            "<Control name=\"device_phone_type\"/>"
            "</HorizontalLayout></MpDevicePower></Window>";
        ASSERT_NE(ui.Show(xml), nullptr) << ui.builder.Error();
        power = ui.Find<CMpDevicePowerUI>("power");
        ASSERT_NE(power, nullptr);
        progress = ui.Find<ui::CProgressUI>("device_Power_progress");
    }

    ui::testing::HeadlessUi ui;
    CMpDevicePowerUI* power = nullptr;
    ui::CProgressUI* progress = nullptr;
};

// Level 57 in state 1 with byte 3 set: the label shows "57%" and the ring holds 100 - 57 = 43 but
// stays hidden. The wireless logo shows and the status is wuxian_powering.
TEST_F(PowerDisplayTest, AMouseChargingThroughItsReceiver) {
    power->SetKindAndVariant(kMouse, 0);
    const std::vector<uint8_t> block = {57, 1, 0, 1, 0, 0};
    power->ShowPowerStatus(block);
    EXPECT_EQ(ui.Find("device_power_value")->GetText(), "57%");
    EXPECT_EQ(progress->GetValue(), 43);
    EXPECT_FALSE(progress->IsVisible());
    EXPECT_TRUE(ui.Find("device_wuxian_logo")->IsVisible());
    EXPECT_EQ(ui.Find("device_power_status")->GetBkImage(), "file='power/wuxian_powering.svg'");

    // A level the device cannot mean never shows a negative ring.
    const std::vector<uint8_t> wild = {200, 2, 0, 0, 0, 0};
    // 200 is clamped to 100, so the ring gets 100 - 100 = 0. State 2 shows the ring again and
    // hides the logo, so each call reapplies the whole view rather than keeping the previous one.
    power->ShowPowerStatus(wild);
    EXPECT_EQ(ui.Find("device_power_value")->GetText(), "100%");
    EXPECT_EQ(progress->GetValue(), 0);
    EXPECT_TRUE(progress->IsVisible());
    EXPECT_FALSE(ui.Find("device_wuxian_logo")->IsVisible());

    power->SetBatteryVisible(false);
    EXPECT_FALSE(ui.Find("device_power_Layout")->IsVisible());
}

// The skin's own power layout, inside a power display.
std::string ShippedPowerXml() {
    // Reads the shipped skin's layout so the test exercises the real control names, including
    // device_phone_area, which the inline fixture lacks.
    std::ifstream in(testing::ShippedSkin() / "XML" / "MpDevicePower.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t begin = text.find("<Window>");
    const std::size_t end = text.rfind("</Window>");
    // An empty result makes the Show assertion in the caller fail with the builder's error.
    if (begin == std::string::npos || end == std::string::npos) return {};
    // begin + 8 skips the eight characters of "<Window>", and end - begin - 8 keeps everything up
    // to "</Window>". The inner part is then wrapped again so Find can reach the display by the
    // name "power".
    return "<Window><MpDevicePower name=\"power\">" + text.substr(begin + 8, end - begin - 8) +
           "</MpDevicePower></Window>";
}

// A pad has no battery, but its power block names the phone on its charger:
// with the battery area hidden, the phone still shows.
TEST(PowerDisplayLayout, APadShowsItsPhoneWithItsBatteryHidden) {
    ui::testing::HeadlessUi ui;
    ui.context.Factory().Register("MpDevicePower",
                                  [] { return std::make_unique<CMpDevicePowerUI>(); });
    ASSERT_NE(ui.Show(ShippedPowerXml()), nullptr) << ui.builder.Error();
    auto* power = ui.Find<CMpDevicePowerUI>("power");
    ASSERT_NE(power, nullptr);
    power->SetKindAndVariant(kMousePad, 0);
    power->SetBatteryVisible(false);
    // Level 0 with byte 5 = 1; the expected picture below is the iphone one.
    power->ShowPowerStatus(std::vector<uint8_t>{0, 0, 0, 0, 0, 1});
    EXPECT_FALSE(ui.Find("device_power_Layout")->IsVisible());
    ui::CControlUI* phone = ui.Find("device_phone_type");
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->GetBkImage(), "file='power/Phone_type_iphone.svg'");
    // Walks from the phone control up to the display. Every ancestor must be visible, so the phone
    // cannot sit inside the hidden device_power_Layout.
    for (auto* c = phone; c != power; c = c->GetParent())
        EXPECT_TRUE(c->IsVisible()) << c->GetName();

    // Other kinds never show a phone.
    power->SetKindAndVariant(kMouse, 0);
    // The area is hidden by hand first, so the check below proves that a mouse's update does not
    // show it again, even though byte 5 names a phone.
    ui::CControlUI* area = ui.Find("device_phone_area");
    ASSERT_NE(area, nullptr);
    area->SetVisible(false);
    power->ShowPowerStatus(std::vector<uint8_t>{50, 0, 0, 0, 0, 1});
    EXPECT_FALSE(area->IsVisible());
}

}  // namespace
}  // namespace halvorn
