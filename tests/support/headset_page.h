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
            ShippedPicturePanels("zo6533device.xml") +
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

    // The light thread sends the frames the page refreshes. While the
    // synchronised effect owns the lights (nobody paints them here) the
    // page's own effect rests, and the lights keep what the test sets.
    void StreamHeldLights() {
        device->SetSyncLighting(true);
        device->SetSyncSourceActive(true);
        device->StartLightThread();
    }

    bool PumpUntil(const std::function<bool()>& done) { return ui.RunUntil(done); }

    VirtualHeadset headset;
    test::TempDir data;
    ui::testing::HeadlessUi ui;
    COvantisZO6533Device* device = nullptr;
};

}  // namespace halvorn::testing
