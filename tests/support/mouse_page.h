#pragma once

// A mouse page in a headless window, wired to a virtual mouse on its cable
// and the same mouse behind a virtual receiver: the page of the shipped
// skin's picture, files in a folder of the test's own, the shipped defaults.

#include <gtest/gtest.h>
#include <json/value.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "controls/picture_controls.h"
#include "models/mouse_device.h"
#include "tests/support/keyboard_page.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"
#include "tests/support/virtual_mouse.h"

namespace halvorn::testing {

class MousePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPictureControls(ui.context.Factory());
        ui.context.Factory().Register("OvantisMouseDevice", [this] {
            return std::make_unique<COvantisMouseDevice>(mouse.backend);
        });
        const std::string xml =
            "<Window size=\"1200,600\"><VerticalLayout><OvantisMouseDevice name=\"mouse_page\">"
            "<HorizontalLayout name=\"mouse_device_seting_layout\">" +
            ShippedPicturePanels("mousedevice.xml") +
            "<List name=\"device_setkeyinfo_list\"/></HorizontalLayout>" + pageExtra +
            "<Label name=\"text_test\" visible=\"false\"/>"
            "</OvantisMouseDevice></VerticalLayout></Window>";
        ASSERT_NE(ui.Show(xml), nullptr) << ui.builder.Error();
        device = ui.Find<COvantisMouseDevice>("mouse_page");
        ASSERT_NE(device, nullptr);
        device->SetDataFolder(data.Path());
        device->SetDefaultDataFolder(ShippedDefaultData());
        device->SetDefaultsIndex(1);
        device->Initialize();
    }

    void OpenCable() {
        auto& protocol = device->CommandProtocol();
        ASSERT_TRUE(protocol.WiredChannel().Open(kMouseProtocolPath, true, true, true, false));
        protocol.SetOpen(true);
        protocol.SetChannelMode(1);
    }
    void OpenReceiver() {
        auto& protocol = device->CommandProtocol();
        ASSERT_TRUE(
            protocol.ReceiverChannel().Open(kReceiverProtocolPath, true, true, true, false));
        protocol.SetOpen(true);
        protocol.SetChannelMode(2);
    }

    std::filesystem::path KindFolder() const { return data.Path() / "mouse"; }

    bool PumpUntil(const std::function<bool()>& done) { return ui.RunUntil(done); }

    std::string pageExtra;  // set before SetUp: more of the page, after the picture
    VirtualMouse mouse;
    test::TempDir data;
    ui::testing::HeadlessUi ui;
    COvantisMouseDevice* device = nullptr;
};

}  // namespace halvorn::testing
