#pragma once

// A headset page in a headless window, wired to a virtual headset: the page
// of the shipped skin's picture, files in a folder of the test's own, the
// shipped defaults.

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
#include "models/headset_device.h"
#include "tests/support/keyboard_page.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"
#include "tests/support/virtual_headset.h"

namespace halvorn::testing {

// The light dots of the skin's own headset page: its picture panel.
inline std::string HeadsetPictureXml() {
    std::ifstream in(ShippedSkin() / "XML" / "DeviceXml" / "zo6533device.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t begin = text.find("<SelectPanel");
    const std::string close = "</SelectPanel>";
    const std::size_t end = text.rfind(close);
    if (begin == std::string::npos || end == std::string::npos) return {};
    return text.substr(begin, end + close.size() - begin);
}

class HeadsetPageTest : public ::testing::Test {
protected:
    explicit HeadsetPageTest(vdev::HeadsetOptions options = {}) : headset(options) {}

    void SetUp() override {
        RegisterPictureControls(ui.context.Factory());
        ui.context.Factory().Register("OvantisZO6533Device", [this] {
            return std::make_unique<COvantisZO6533Device>(headset.backend);
        });
        const std::string xml =
            "<Window size=\"1200,600\"><VerticalLayout><OvantisZO6533Device name=\"hd_page\">" +
            HeadsetPictureXml() +
            "<TabLayout name=\"device_function_switch\"><Control name=\"light\"/>"
            "<VerticalLayout name=\"headset_voice_spare\"/>"
            "<VerticalLayout name=\"headset_magic_spare\"/>"
            "</TabLayout></OvantisZO6533Device></VerticalLayout></Window>";
        ASSERT_NE(ui.Show(xml), nullptr) << ui.builder.Error();
        device = ui.Find<COvantisZO6533Device>("hd_page");
        ASSERT_NE(device, nullptr);
        device->SetDataFolder(data.Path());
        device->SetDefaultDataFolder(ShippedDefaultData());
        device->SetDefaultsIndex(3);
        device->Initialize();
    }

    void Open() {
        auto& protocol = device->CommandProtocol();
        ASSERT_TRUE(protocol.WiredChannel().Open(kHeadsetPath, true, true, true, false));
        protocol.SetOpen(true);
    }

    bool PumpUntil(const std::function<bool()>& done) {
        using namespace std::chrono_literals;
        for (int i = 0; i < 250; ++i) {
            if (done()) return true;
            ui.loop.RunPendingWithin(20ms);
            ui.loop.Advance(10ms);
        }
        return done();
    }

    VirtualHeadset headset;
    test::TempDir data;
    ui::testing::HeadlessUi ui;
    COvantisZO6533Device* device = nullptr;
};

}  // namespace halvorn::testing
