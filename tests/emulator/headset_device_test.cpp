// The headset page against the virtual headset: the light frame as output
// reports, the settings block, the light thread and the event listener.

#include "models/headset_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "controls/device_key_button.h"
#include "tests/support/headset_page.h"
#include "tools/vdev/headset_firmware.h"

namespace halvorn {
namespace {

using testing::HeadsetPageTest;

constexpr int kLights = headset::kLightCount;

// Each report as the headset received it: controller and part bytes.
std::vector<std::pair<int, int>> Parts(const std::vector<std::vector<uint8_t>>& reports) {
    std::vector<std::pair<int, int>> out;
    for (const auto& r : reports) out.emplace_back(r.at(1), r.at(2));
    return out;
}

// The headset takes the reports on its own thread: waits until it has
// `count` light reports, as the host cannot tell.
std::vector<std::vector<uint8_t>> LightReports(testing::VirtualHeadset& headset,
                                               std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto reports = headset.Received(0xFF);
    while (reports.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        reports = headset.Received(0xFF);
    }
    return reports;
}

void Light(COvantisZO6533Device& device, int index, lighting::LedEntry entry) {
    device.SetLedEntry(index, entry);
}

TEST_F(HeadsetPageTest, ThePageMapsThirteenLightDots) {
    for (int l = 0; l < kLights; ++l) EXPECT_NE(device->LightButton(l), nullptr) << l;
    EXPECT_EQ(device->LightButton(kLights), nullptr);
}

// The audio tabs show their slots in the page; the lighting tab the lights.
TEST_F(HeadsetPageTest, EachTabShowsItsPage) {
    auto* pages = ui.Find<ui::CTabLayoutUI>("device_function_switch");
    ASSERT_NE(pages, nullptr);
    const std::pair<const char*, int> tabs[] = {{"6533_voice_Op_tab", 1},
                                                {"magic_Op_tab", 2},
                                                {"Virtual7.1_Op_tab", 1},
                                                {"deng_Op_tab", 0}};
    for (const auto& [tab, page] : tabs) {
        ASSERT_TRUE(device->ShowFunctionTab(tab)) << tab;
        EXPECT_EQ(pages->GetCurSel(), page) << tab;
    }
    EXPECT_EQ(device->GetFunctionSwitch(), COvantisUSBDevice::kLightingFunction);
}

TEST_F(HeadsetPageTest, FullWhiteAtFullBrightnessIsSentAs247InEveryChannel) {
    Open();
    StreamHeldLights();
    for (int l = 0; l < kLights; ++l) Light(*device, l, {255, 255, 255, 255, 0});
    device->RefreshLightFrame();
    ASSERT_EQ(LightReports(headset, 12).size(), 12u);
    const auto frame = headset.Headset([](auto& fw) { return fw.Frame(); });
    for (const auto& controller : frame) {
        for (const auto& light : controller) {
            EXPECT_EQ(light, (std::array<uint8_t, 3>{247, 247, 247}));
        }
    }
    EXPECT_EQ(headset.Headset([](auto& fw) { return fw.ReportsRejected(); }), 0u);
    // The dots show the colour the lights have.
    EXPECT_EQ(device->LightButton(0)->LightColor(), 0xFFFFFFu);
}

TEST_F(HeadsetPageTest, AFrameIsTwelveReportsInTheHeadsetsOrder) {
    Open();
    StreamHeldLights();
    device->RefreshLightFrame();
    const auto reports = LightReports(headset, 12);
    ASSERT_EQ(reports.size(), 12u);
    const std::vector<std::pair<int, int>> order{
        {0x22, 0xAA}, {0x22, 0xAD}, {0x44, 0xAA}, {0x44, 0xAD}, {0x22, 0xAB}, {0x22, 0xAE},
        {0x44, 0xAB}, {0x44, 0xAE}, {0x22, 0xAC}, {0x22, 0xAF}, {0x44, 0xAC}, {0x44, 0xAF}};
    EXPECT_EQ(Parts(reports), order);
    for (const auto& r : reports) EXPECT_EQ(r.size(), 17u);
}

// The second half carries lights 7..12 at bytes 4..9; byte 10 is no light
// and stays 0 whatever the first half held.
TEST_F(HeadsetPageTest, SecondHalfReportsCarrySixValuesAndAZeroAtByteTen) {
    Open();
    StreamHeldLights();
    for (int l = 0; l < kLights; ++l) {
        const auto v = static_cast<uint8_t>(20 * (l + 1));
        Light(*device, l, {v, v, v, 255, 0});
    }
    // A refresh replaces a frame not sent yet: the second waits for the first.
    device->RefreshLightFrame();
    ASSERT_EQ(LightReports(headset, 12).size(), 12u);
    device->RefreshLightFrame();
    const auto reports = LightReports(headset, 24);
    ASSERT_EQ(reports.size(), 24u);
    for (const auto& r : reports) {
        if (r[2] < 0xAD) {
            EXPECT_EQ(r[10], lighting::Scale(140, 255)) << "light 6 ends the first half";
            continue;
        }
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(r[4 + i], lighting::Scale(static_cast<uint8_t>(20 * (8 + i)), 255));
        }
        EXPECT_EQ(r[10], 0) << "part " << int(r[2]);
    }
    EXPECT_EQ(headset.Headset([](auto& fw) { return fw.ReportsRejected(); }), 0u);
}

// Twelve reports to a slow headset must not hold up the window: the refresh
// paints the dots and leaves the frame to the light thread.
TEST_F(HeadsetPageTest, TheLightThreadSendsTheFrameTheRefreshShowed) {
    Open();
    for (int l = 0; l < kLights; ++l) Light(*device, l, {0, 0, 100, 255, 0});
    device->RefreshLightFrame();
    EXPECT_EQ(device->LightButton(0)->LightColor(), 0x640000u);
    EXPECT_EQ(device->ReportsSent(), 0u) << "sent by the refresh itself";
    // The lights change before the thread runs: it sends what the dots show.
    for (int l = 0; l < kLights; ++l) Light(*device, l, {100, 0, 0, 255, 0});
    StreamHeldLights();
    ASSERT_EQ(LightReports(headset, 12).size(), 12u);
    EXPECT_EQ(device->ReportsSent(), 12u);
    const auto frame = headset.Headset([](auto& fw) { return fw.Frame(); });
    EXPECT_EQ(frame[0][0], (std::array<uint8_t, 3>{0, 0, lighting::Scale(100, 255)}));
    EXPECT_EQ(frame[1][12], (std::array<uint8_t, 3>{0, 0, lighting::Scale(100, 255)}));
    device->StopThreads();
}

TEST_F(HeadsetPageTest, NoFrameWhileTheProgramDoesNotControlTheLights) {
    Open();
    StreamHeldLights();
    device->SetLightControl(false);
    device->RefreshLightFrame();
    device->SetLightControl(true);
    device->RefreshLightFrame();
    // Only the second refresh sent its frame.
    EXPECT_EQ(LightReports(headset, 12).size(), 12u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(headset.Received(0xFF).size(), 12u);
}

// The headset's own bytes 9..20 go back as it holds them even when nothing
// was read before the first write.
TEST_F(HeadsetPageTest, TheFirstWriteKeepsTheHeadsetsOwnBytes) {
    Open();
    const auto before = headset.Headset([](auto& fw) { return fw.Block(0); });
    LightModeRecord light = device->GetLightInfo();
    light.selectItem = 3;  // static
    light.light = 2;
    light.speed = 1;
    light.red = 0x12;
    light.green = 0x34;
    light.blue = 0x56;
    device->SetLightInfo(light);
    ASSERT_EQ(device->WriteSettings(0, 0, 1, 0, 0), 1);
    const auto block = headset.Headset([](auto& fw) { return fw.Block(0); });
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 9, block.end()),
              std::vector<uint8_t>(before.begin() + 9, before.end()));
    EXPECT_EQ(block[1], device->EffectList().at(3).code);
    EXPECT_EQ(block[2], 2);
    EXPECT_EQ(block[3], 3);  // 4 - speed
    EXPECT_EQ(block[6], 0x12);
    EXPECT_EQ(block[8], 0x56);
    // The page keeps its own choice, not what the headset held.
    EXPECT_EQ(device->GetLightInfo().selectItem, 3);
    EXPECT_EQ(headset.Headset([](auto& fw) { return fw.ConfigDepth(); }), 0);
}

TEST_F(HeadsetPageTest, WritingTheSettingsTwiceSendsTheSame21Bytes) {
    Open();
    ASSERT_EQ(device->WriteSettings(0, 0, 1, 0, 0), 1);
    ASSERT_EQ(device->WriteSettings(0, 0, 1, 0, 0), 1);
    std::vector<std::vector<uint8_t>> writes;
    for (const auto& r : headset.Received(4)) {
        if (r[3] == 0x06) writes.push_back({r.begin() + 8, r.begin() + 8 + r[4]});
    }
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].size(), 21u);
    EXPECT_EQ(writes[0], writes[1]);
}

// A write the headset refuses, or one it never answers, is no success.
TEST_F(HeadsetPageTest, WriteSettingsReportsTheHeadsetsAnswer) {
    struct Case {
        const char* name;
        vdev::Faults faults;
        int expected;
    };
    vdev::Faults reject;
    reject.rejectReplies = 10;
    vdev::Faults silent;
    silent.silentReplies = 10;
    for (const Case& c : {Case{"refused", reject, kResultRejected}, Case{"silent", silent, 0}}) {
        Open();
        ASSERT_EQ(device->ReadSettings(), 1) << c.name;
        headset.device->SetFaults(c.faults);
        EXPECT_EQ(device->WriteSettings(0, 0, 1, 0, 0), c.expected) << c.name;
        headset.device->SetFaults({});
    }
    device->CommandProtocol().SetOpen(false);
    EXPECT_EQ(device->WriteSettings(0, 0, 1, 0, 0), 0) << "closed";
    EXPECT_EQ(device->WriteSettings(7, 0, 1, 0, 0), kResultBadArgument);
}

// After a refused write the page shows what the headset kept, not its wish.
TEST_F(HeadsetPageTest, ARefusedWriteTakesBackTheHeadsetsEffect) {
    Open();
    ASSERT_EQ(device->ReadSettings(), 1);
    const uint8_t kept = device->GetLightInfo().selectItem;
    LightModeRecord light = device->GetLightInfo();
    light.selectItem = kept == 6 ? 7 : 6;
    device->SetLightInfo(light);
    vdev::Faults reject;
    reject.rejectReplies = 2;  // the bracket around the write
    headset.device->SetFaults(reject);
    ASSERT_NE(device->WriteSettings(0, 0, 1, 0, 0), 1);
    device->TakeBackRefusedSettings();
    EXPECT_EQ(device->GetLightInfo().selectItem, kept);
    EXPECT_EQ(device->Profile().GetLightInfo().selectItem, kept);
}

TEST_F(HeadsetPageTest, ReadingTheBlockTakesTheEffectIndexAndTheSpeedLevel) {
    Open();
    ASSERT_EQ(device->ReadSettings(), 1);
    const auto held = device->HeldBlock();
    const auto stored = headset.Headset([](auto& fw) { return fw.Block(0); });
    EXPECT_EQ(device->EffectList().at(held[1]).code, stored[1]);
    EXPECT_EQ(held[3], 4 - stored[3]);
    EXPECT_EQ(device->GetLightInfo().speed, held[3]);
}

// A block written for a profile is read back from where it was written.
TEST_F(HeadsetPageTest, AProfilesBlockReadsBackAsWritten) {
    Open();
    LightModeRecord light = device->GetLightInfo();
    light.selectItem = 7;
    light.light = 1;
    light.speed = 0;
    light.red = 0x21;
    device->SetLightInfo(light);
    ASSERT_EQ(device->WriteSettings(1, 0, 1, 0, 0), 1);
    const auto written = device->HeldBlock();
    Json::Value action(Json::objectValue);
    action["action"] = "profile";
    action["profile"] = 1;
    ASSERT_TRUE(headset.Act(action)) << headset.error;
    light.selectItem = 2;
    light.red = 0;
    device->SetLightInfo(light);
    ASSERT_EQ(device->ReadSettings(), 1);
    auto read = device->HeldBlock();
    EXPECT_EQ(read[0], 1);
    read[0] = written[0];
    EXPECT_EQ(read, written);
    EXPECT_EQ(device->GetLightInfo().selectItem, 7);
    EXPECT_EQ(device->GetLightInfo().red, 0x21);
}

// An effect picked for the headset changes what its lights receive.
TEST_F(HeadsetPageTest, AStaticColourReachesTheHeadsetThroughItsReports) {
    Open();
    device->Connect();
    ASSERT_TRUE(device->LightThreadRunning());
    LightModeRecord light = device->GetLightInfo();
    light.selectItem = 3;  // static
    light.light = 4;
    light.multiColor = 0;
    light.red = 0;
    light.green = 200;
    light.blue = 0;
    device->SetLightInfo(light);
    ASSERT_TRUE(PumpUntil([&] {
        device->RefreshLightFrame();
        const auto frame = headset.Headset([](auto& fw) { return fw.Frame(); });
        return frame[0][12][1] == lighting::Scale(200, 255) && frame[1][0][0] == 0;
    }));
    device->StopThreads();
}

// Asleep, no frame goes out. Awake after a sleep the headset keeps its
// settings and is only asked; after a power loss its block is factory again
// and the page's goes back. Either way the frames flow again.
TEST_F(HeadsetPageTest, AwakeTheLostSettingsGoBackAndTheFramesFlowAgain) {
    Open();
    device->Connect();
    LightModeRecord light = device->GetLightInfo();
    light.selectItem = 3;  // static
    light.light = 4;
    light.multiColor = 0;
    light.red = 0x40;
    light.green = 0x80;
    light.blue = 0;
    device->SetLightInfo(light);
    ASSERT_EQ(device->WriteSettings(0, 0, 1, 0, 0), 1);
    const auto picked = headset.Headset([](auto& fw) { return fw.Block(0); });
    const auto factory = vdev::HeadsetFactorySettings(1);
    ASSERT_NE(std::vector<uint8_t>(picked.begin() + 1, picked.end()),
              std::vector<uint8_t>(factory.begin() + 1, factory.begin() + 21));

    for (const char* loss : {"sleep", "power-loss"}) {
        SCOPED_TRACE(loss);
        device->Sleep();
        headset.device->ClearRequests();
        device->RefreshLightFrame();
        EXPECT_TRUE(headset.Received(0xFF).empty());

        Json::Value action(Json::objectValue);
        action["action"] = loss;
        ASSERT_TRUE(headset.Act(action)) << headset.error;
        const bool lost = std::string(loss) == "power-loss";
        ASSERT_EQ(headset.Headset([](auto& fw) { return fw.Block(0); }) != picked, lost);
        device->WakeUp();
        bool wrote = false;
        for (const auto& r : headset.Received(4)) wrote = wrote || r[3] == 0x06;
        EXPECT_EQ(wrote, lost);
        EXPECT_EQ(headset.Headset([](auto& fw) { return fw.Block(0); }), picked);
        EXPECT_EQ(device->GetLightInfo().selectItem, 3);
        EXPECT_TRUE(PumpUntil([&] {
            device->RefreshLightFrame();
            const auto frame = headset.Headset([](auto& fw) { return fw.Frame(); });
            return frame[0][0][1] == lighting::Scale(0x80, 255);
        }));
    }
    device->StopThreads();
}

// The sound settings go to the headset again on waking, not on a wake
// without a sleep.
TEST_F(HeadsetPageTest, AwakeTheSoundSideTakesTheProfileAgain) {
    struct CountingAudio : IHeadsetAudioSide {
        int* applied;
        explicit CountingAudio(int* a) : applied(a) {}
        void OnConnect() override {}
        void ApplyProfile() override { ++*applied; }
        void Refresh() override {}
    };
    int applied = 0;
    device->JoinAudio(std::make_unique<CountingAudio>(&applied));
    Open();
    device->Connect();
    const int before = applied;
    device->WakeUp();
    EXPECT_EQ(applied, before);
    device->Sleep();
    device->WakeUp();
    EXPECT_EQ(applied, before + 1);
    device->StopThreads();
}

class HeadsetWithoutEventsTest : public HeadsetPageTest {
protected:
    HeadsetWithoutEventsTest() : HeadsetPageTest(Options()) {}
    static vdev::HeadsetOptions Options() {
        vdev::HeadsetOptions o;
        o.eventReport = false;
        return o;
    }
};

TEST_F(HeadsetWithoutEventsTest, NoEventReportLeavesTheListenerOff) {
    Open();
    device->Connect();
    EXPECT_FALSE(device->ListenerRunning());
    EXPECT_TRUE(device->LightThreadRunning());
    device->StopThreads();
}

TEST_F(HeadsetPageTest, ASyncRequestReadsTheBlockAgain) {
    Open();
    device->Connect();
    ASSERT_TRUE(device->ListenerRunning());
    ASSERT_FALSE(device->SettingsRead());
    Json::Value action(Json::objectValue);
    action["action"] = "sync";
    ASSERT_TRUE(headset.Act(action)) << headset.error;
    EXPECT_TRUE(PumpUntil([&] { return device->SettingsRead(); }));
    device->StopThreads();
}

}  // namespace
}  // namespace halvorn
