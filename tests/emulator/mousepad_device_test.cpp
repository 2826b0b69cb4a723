// The mouse pad page against the virtual pad: connecting, the settings block
// with its two strides, the written result, the light frames, the phone on
// the charger and the pad's sync request.

#include "models/mouse_pad_device.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "controls/picture_controls.h"
#include "device/supported_interfaces.h"
#include "models/device_messages.h"
#include "models/lighting/light_tables.h"
#include "platform/hid/virtual_backend.h"
#include "tests/support/keyboard_page.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"
#include "tools/vdev/mousepad_firmware.h"
#include "tools/vdev/virtual_bus.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPadProtocolPath = "virtual:pad#vid_3a17&pid_6e41&mi_01&col04";
constexpr const char* kPadEventPath = "virtual:pad#vid_3a17&pid_6e41&mi_01&col03";
constexpr int kRunPairsEffect = 7;

struct Received {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

class MousePadPageTest : public ::testing::Test, public loop::MessageTarget {
protected:
    void SetUp() override {
        RegisterPictureControls(ui.context.Factory());
        ui.context.Factory().Register("OvantisMousePadDevice", [this] {
            return std::make_unique<COvantisMousePadDevice>(backend);
        });
        const std::string xml =
            "<Window size=\"1200,600\"><VerticalLayout><OvantisMousePadDevice name=\"pad_page\">" +
            testing::ShippedPicturePanels("mousepaddevice.xml") +
            "</OvantisMousePadDevice></VerticalLayout></Window>";
        ASSERT_NE(ui.Show(xml), nullptr) << ui.builder.Error();
        device = ui.Find<COvantisMousePadDevice>("pad_page");
        ASSERT_NE(device, nullptr);
        device->SetDataFolder(data.Path());
        device->SetDefaultDataFolder(testing::ShippedDefaultData());
        device->SetDefaultsIndex(2);
        device->Initialize();
        owner = ui.loop.AddTarget(this);
    }
    void TearDown() override {
        if (device != nullptr) device->StopThreads();
        ui.loop.RemoveTarget(owner);
    }

    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        received.push_back({message, wParam, lParam});
        return 0;
    }

    void Open() {
        auto& protocol = device->CommandProtocol();
        ASSERT_TRUE(protocol.WiredChannel().Open(kPadProtocolPath, true, true, true, false));
        protocol.SetOpen(true);
    }

    template <typename F>
    auto Pad(F&& fn) {
        return pad->WithFirmware(
            [&](vdev::Firmware& fw) { return fn(static_cast<vdev::MousePadFirmware&>(fw)); });
    }
    std::vector<std::vector<uint8_t>> Requests() const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& r : pad->Requests()) {
            if (r.data.size() > 3 && r.data[0] == 4) out.push_back(r.data);
        }
        return out;
    }
    bool Act(const Json::Value& action) {
        std::string error;
        const bool ok = pad->Act(action, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    bool PumpUntil(const std::function<bool()>& done) { return ui.RunUntil(done); }

    vdev::VirtualBus bus;
    std::shared_ptr<vdev::VirtualDevice> pad = bus.Plug("pad", vdev::MakeMousePad());
    hid::VirtualBackend backend{bus};
    test::TempDir data;
    ui::testing::HeadlessUi ui;
    COvantisMousePadDevice* device = nullptr;
    loop::TargetId owner = 0;
    std::vector<Received> received;
};

TEST_F(MousePadPageTest, ConnectReadsTheInformationInOneBracketAndStartsTheLights) {
    for (int l = 0; l < COvantisMousePadDevice::kLightCount; ++l) {
        EXPECT_NE(device->LightButton(l), nullptr) << l;
    }
    Open();
    device->Connect();
    EXPECT_EQ(testing::CommandRuns(Requests()), (std::vector<int>{0x01, 0x03, 0x02}));
    EXPECT_EQ(device->DeviceInfo()[2], 3);  // the pad's own information block
    EXPECT_EQ(Pad([](auto& fw) { return fw.ConfigDepth(); }), 0);
    EXPECT_TRUE(device->LightThreadRunning());
}

// Profile p is written at 64p and read at 25p; what was written for
// profile 2 comes back when the pad names profile 2 as active.
TEST_F(MousePadPageTest, ProfileTwoIsWrittenAt128AndReadAt50) {
    Open();
    device->Connect();
    LightModeRecord record = device->GetLightInfo();
    record.selectItem = 3;  // static
    record.light = 2;
    record.speed = 1;
    record.multiColor = 0;
    record.red = 0x12;
    record.green = 0x34;
    record.blue = 0x56;
    device->SetLightInfo(record);
    ASSERT_EQ(device->WriteSettings(2, 0, 1, 0, 0), 1);
    EXPECT_EQ(Pad([](auto& fw) { return fw.SettingsWrites(); }), (std::vector<uint16_t>{128}));
    const auto block = Pad([](auto& fw) { return fw.SettingsBlock(2); });
    // The effect's code (the pad's list gives static code 3) and 4 - speed;
    // the direction stays as the pad had it.
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 1, block.begin() + 9),
              (std::vector<uint8_t>{3, 2, 3, 0, 0, 0x12, 0x34, 0x56}));

    // The pad switches to profile 2 and asks for a re-read.
    const uint8_t two = 2;
    ASSERT_EQ(device->CommandProtocol().WriteMemory(std::span(&two, 1), 0), 1);
    device->SetLightInfo(LightModeRecord{});
    device->HandleSyncRequest();
    const auto reads = Pad([](auto& fw) { return fw.SettingsReads(); });
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(reads[0], 0);  // the active profile
    EXPECT_EQ(reads[1], 50);
    EXPECT_EQ(device->ActiveProfile(), 2);
    const LightModeRecord read = device->GetLightInfo();
    EXPECT_EQ(read.selectItem, 3);
    EXPECT_EQ(read.speed, 1);
    EXPECT_EQ(read.red, 0x12);
    EXPECT_EQ(read.blue, 0x56);
    // The held block keeps the index and the level, not the pad's bytes.
    EXPECT_EQ(device->HeldBlock()[1], 3);
    EXPECT_EQ(device->HeldBlock()[3], 1);
}

// A write the pad refuses is reported as refused, not as written.
TEST_F(MousePadPageTest, WritingTheSettingsReportsWhatThePadAnswered) {
    Open();
    device->Connect();
    // The pad keeps four profiles: a fifth block is past its memory.
    EXPECT_EQ(device->WriteSettings(5, 0, 1, 0, 0), kResultRejected);
    EXPECT_EQ(Pad([](auto& fw) { return fw.ConfigDepth(); }), 0);  // the bracket still closed
    pad->ModifyFaults([](vdev::Faults& f) {
        f.rejectReplies = 1;
        f.rejectStatus = 0xFE;
    });
    EXPECT_EQ(device->WriteSettings(0, 0, 1, 0, 0), kResultRejectedFe);
    EXPECT_EQ(device->WriteSettings(16, 0, 1, 0, 0), kResultBadArgument);
    device->CommandProtocol().SetOpen(false);
    EXPECT_EQ(device->WriteSettings(0, 0, 1, 0, 0), kResultNoReply);
}

// The sync request: the pad asks with 0x401; 500 ms later the page reads the
// settings and tells its owner window the active profile (message 3328).
TEST_F(MousePadPageTest, ASyncRequestReadsTheSettingsAndTellsTheOwnerTheActiveProfile) {
    Open();
    device->SetOwnerWindow(owner);
    ASSERT_TRUE(device->AttachInputChannel(kPadEventPath, device_kind::kMousePad));
    EXPECT_TRUE(device->ListenerRunning());
    const uint8_t one = 1;
    ASSERT_EQ(device->CommandProtocol().WriteMemory(std::span(&one, 1), 0), 1);
    Json::Value sync(Json::objectValue);
    sync["action"] = "sync";
    ASSERT_TRUE(Act(sync));
    ASSERT_TRUE(PumpUntil([&] { return device->LastEvent() == 0x401; }));
    ui.loop.RunPending();
    ui::testing::Wait(ui.loop, COvantisMousePadDevice::kSyncDelayMs - 50);
    EXPECT_TRUE(received.empty());  // not before the 500 ms
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].message, device_message::kProfileRead);
    EXPECT_EQ(received[0].wParam, 1u);
    EXPECT_EQ(received[0].lParam, 0);
    EXPECT_EQ(device->ActiveProfile(), 1);

    device->DetachInputChannel(device_kind::kMousePad);
    EXPECT_FALSE(device->ListenerRunning());
    EXPECT_FALSE(device->EventProtocol().WiredChannel().IsOpen());
}

// The frame streamed to the pad is the wave the lights show: light i the
// wheel colour 7 entries after light i - 1.
TEST_F(MousePadPageTest, TheWaveReachesThePadAsOneFrameOfFifteenLights) {
    Open();
    device->Connect();
    LightModeRecord record = device->GetLightInfo();
    record.selectItem = 0;
    record.multiColor = 1;
    record.light = 4;
    record.speed = 4;
    device->SetLightInfo(record);
    ASSERT_TRUE(PumpUntil([&] { return device->LedSnapshot()[0].brightness == 255; }));
    device->StopLightThread();  // the frame and the lights hold still
    const auto leds = device->LedSnapshot();
    device->RefreshLightFrame();
    const auto frame = Pad([](auto& fw) { return fw.Light().Frame(); });
    ASSERT_EQ(frame.size(), 45u);
    int phase = -1;
    for (int p = 0; p < lighting::kWheelSize && phase < 0; ++p) {
        if (lighting::WheelColor(p + 1).red == leds[0].red &&
            lighting::WheelColor(p + 1).green == leds[0].green &&
            lighting::WheelColor(p + 1).blue == leds[0].blue &&
            lighting::WheelColor(p + 8).red == leds[1].red &&
            lighting::WheelColor(p + 8).green == leds[1].green) {
            phase = p;
        }
    }
    ASSERT_GE(phase, 0);
    for (int i = 0; i < COvantisMousePadDevice::kLightCount; ++i) {
        // Each channel at full brightness, as the pad receives it.
        const lighting::Rgb want = lighting::WheelColor(phase + 1 + 7 * i);
        EXPECT_EQ(frame[3 * i], lighting::Scale(want.red, 255)) << "light " << i;
        EXPECT_EQ(frame[3 * i + 1], lighting::Scale(want.green, 255)) << "light " << i;
        EXPECT_EQ(frame[3 * i + 2], lighting::Scale(want.blue, 255)) << "light " << i;
    }
}

// Light 0 is in no pair: the pair run leaves it as it was.
TEST_F(MousePadPageTest, ThePairRunLeavesLightZeroAsItWas) {
    Open();
    device->Connect();
    LightModeRecord record = device->GetLightInfo();
    record.selectItem = kRunPairsEffect;
    record.speed = 4;
    device->SetLightInfo(record);  // the effect starts from dark lights
    device->SetLedEntry(0, {.red = 9, .green = 8, .blue = 7, .brightness = 200});
    ASSERT_TRUE(PumpUntil([&] {
        const auto leds = device->LedSnapshot();
        return std::any_of(leds.begin() + 1, leds.end(),
                           [](const lighting::LedEntry& led) { return led.brightness > 0; });
    }));
    EXPECT_EQ(device->GetLedEntry(0), (lighting::LedEntry{9, 8, 7, 200, 0}));
}

// While a shared effect runs the pad shows its colour, not its own effect;
// once the source is gone the pad's own effect paints again.
TEST_F(MousePadPageTest, TheSharedEffectHoldsThePadsLightsUntilItsSourceGoes) {
    Open();
    device->Connect();
    LightModeRecord record = device->GetLightInfo();
    record.selectItem = 3;  // static red
    record.multiColor = 0;
    record.light = 4;
    record.red = 255;
    record.green = 0;
    record.blue = 0;
    device->SetLightInfo(record);
    ASSERT_TRUE(PumpUntil([&] { return device->GetLedEntry(14).red == 255; }));

    device->SetSyncLighting(true);
    device->SetSyncSourceActive(true);
    device->ShowSyncLight({0, 0, 255}, 255);
    std::this_thread::sleep_for(50ms);  // light thread passes
    for (const auto& led : device->LedSnapshot()) EXPECT_EQ(led.blue, 255);

    device->SetSyncSourceActive(false);
    EXPECT_TRUE(PumpUntil([&] {
        const auto leds = device->LedSnapshot();
        return std::all_of(leds.begin(), leds.end(), [](const lighting::LedEntry& led) {
            return led.red == 255 && led.blue == 0;
        });
    }));
}

// Asleep, no frame goes out. Awake after a sleep the pad keeps its settings
// and is only asked; after a power loss its blocks are factory again and the
// page's goes back. Either way the frames flow again.
TEST_F(MousePadPageTest, AwakeTheLostSettingsGoBackAndTheFramesFlowAgain) {
    Open();
    device->Connect();
    LightModeRecord record = device->GetLightInfo();
    record.selectItem = 3;  // static
    record.multiColor = 0;
    record.light = 4;
    record.red = 0x40;
    record.green = 0x80;
    record.blue = 0;
    device->SetLightInfo(record);
    ASSERT_EQ(device->WriteSettings(0, 0, 1, 0, 0), 1);
    const auto picked = Pad([](auto& fw) { return fw.SettingsBlock(0); });
    const auto factory = vdev::MousePadFactorySettings(1);
    ASSERT_NE(std::vector<uint8_t>(picked.begin() + 1, picked.end()),
              std::vector<uint8_t>(factory.begin() + 1, factory.begin() + 21));

    for (const char* loss : {"sleep", "power-loss"}) {
        SCOPED_TRACE(loss);
        device->Sleep();
        pad->ClearRequests();
        device->RefreshLightFrame();
        EXPECT_TRUE(Requests().empty());

        Json::Value action(Json::objectValue);
        action["action"] = loss;
        ASSERT_TRUE(Act(action));
        const bool lost = std::string(loss) == "power-loss";
        ASSERT_EQ(Pad([](auto& fw) { return fw.SettingsBlock(0); }) != picked, lost);
        device->WakeUp();
        EXPECT_EQ(testing::RequestsOf(Requests(), 0x06).empty(), !lost);
        EXPECT_EQ(Pad([](auto& fw) { return fw.SettingsBlock(0); }), picked);
        EXPECT_EQ(device->GetLightInfo().selectItem, 3);
        EXPECT_TRUE(PumpUntil([&] {
            device->RefreshLightFrame();
            const auto frame = Pad([](auto& fw) { return fw.Light().Frame(); });
            return frame.size() > 1 && frame[1] == lighting::Scale(0x80, 255);
        }));
    }
}

TEST_F(MousePadPageTest, ThePowerBlockNamesThePhoneOnTheCharger) {
    Open();
    EXPECT_TRUE(device->ReadsPowerBlock());
    EXPECT_FALSE(device->HasBattery());
    Json::Value phone(Json::objectValue);
    phone["action"] = "phone";
    phone["type"] = "samsung";
    ASSERT_TRUE(Act(phone));
    device->ReadPowerStatus();
    EXPECT_EQ(device->PowerStatus()[5], 2);
    phone["type"] = 3;
    ASSERT_TRUE(Act(phone));
    device->ReadPowerStatus();
    EXPECT_EQ(device->PowerStatus()[5], 3);
}

}  // namespace
}  // namespace halvorn
