// The mouse page against the virtual mouse, on its cable and behind its
// receiver: connecting, the settings block, the shoot block, the receiver's
// reach and the mouse's own events.

#include "models/mouse_device.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>

#include "controls/device_key_button.h"
#include "platform/ui/controls/list.h"
#include "tests/support/mouse_page.h"

namespace halvorn {
namespace {

using testing::CommandRuns;
using testing::MousePageTest;
using testing::RequestsOf;
using testing::VirtualMouse;

// Copies profile `profile`'s settings block out of the mouse's settings memory. Blocks sit 128
// bytes apart and 71 bytes are taken, so profile 2 gives bytes 256 to 326. The memory must reach
// 128 * profile + 71 bytes, or the copy runs past its end.
std::vector<uint8_t> SettingsOf(const vdev::MouseFirmware& fw, int profile) {
    const auto& memory = fw.SettingsMemory();
    const auto at = memory.begin() + 128 * profile;
    return {at, at + 71};
}

// Writes ShootData_<number>.Shoot into `folder`, creating the folder first. The file holds
// `events` events that alternate down and up, with button codes 10, 11, 12 and so on. With zero
// events the Events array is written empty, which gives a pattern with no events.
void WriteShootFile(const std::filesystem::path& folder, int number, int events) {
    Json::Value doc(Json::objectValue);
    doc["Events"] = Json::Value(Json::arrayValue);
    for (int e = 0; e < events; ++e) {
        Json::Value event(Json::objectValue);
        event["Action"] = e % 2 == 0 ? "down" : "up";
        event["Type"] = 4;
        event["Button"] = 10 + e;
        event["Delay"] = 20;
        doc["Events"].append(event);
    }
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any later read.
    std::ofstream(folder / ("ShootData_" + std::to_string(number) + ".Shoot")) << doc;
}

TEST_F(MousePageTest, ConnectReadsTheMouseInOneBracketAndFindsEachButton) {
    OpenCable();
    device->Connect();
    const auto requests = VirtualMouse::Requests(*mouse.cable);
    // Connect opens with 0x01 and closes with 0x02. In between it reads the information block
    // (0x03) and then the key table (0x07), with no other command run.
    EXPECT_EQ(CommandRuns(requests), (std::vector<int>{0x01, 0x03, 0x07, 0x02}));
    const auto table = mouse.Mouse([](auto& fw) { return fw.KeyTable(); });
    EXPECT_EQ(device->DeviceKeyTable(), table);
    // Each button sits where the mouse's own table holds its factory code.
    const auto& buttons = mouse::Buttons();
    for (std::size_t b = 0; b < buttons.size(); ++b) {
        const uint8_t q = device->ButtonPositions()[b];
        // Each key-table entry is three bytes, so position q covers bytes 3q to 3q+2. The assert
        // stops an out-of-range position before the two reads below index past the table.
        ASSERT_LT(3u * q + 2, table.size()) << "button " << b;
        EXPECT_EQ(table[3 * q], buttons[b].defaultCode.type) << "button " << b;
        EXPECT_EQ(table[3 * q + 1], buttons[b].defaultCode.high) << "button " << b;
    }
    // A depth of 0 shows the configuration bracket opened by Connect was closed again.
    EXPECT_EQ(mouse.Mouse([](auto& fw) { return fw.ConfigDepth(); }), 0);
    // Connect also starts the light thread.
    EXPECT_TRUE(device->LightThreadRunning());
}

TEST_F(MousePageTest, ThePageMapsElevenButtonsFifteenDotsTheSecondPictureAndTheLogo) {
    for (int b = 0; b < mouse::kButtonCount; ++b) EXPECT_NE(device->KeyButton(b), nullptr) << b;
    for (int l = 0; l < mouse::kLightCount; ++l) EXPECT_NE(device->LightButton(l), nullptr) << l;
    EXPECT_EQ(device->SecondPictureDots().size(), 15u);
    ASSERT_NE(device->LogoButton(), nullptr);
    // The button texts name the button and its function, in the page's language.
    ui.context.Language().Set("mouse_key_left", "Left button");
    device->RebuildButtonDescriptions();
    // Both halves of the tooltip come from the same language key. Setting it before the rebuild
    // makes both lines read the set text.
    EXPECT_EQ(device->KeyButton(0)->GetToolTip(), "Left button\nLeft button");
}

// The settings block as the mouse stores it: every written byte from the
// profile, and byte 0 the on-board profile the mouse had, not 0.
TEST_F(MousePageTest, WriteSettingsKeepsTheActiveProfileAndLaysOutTheBlock) {
    OpenCable();
    device->Connect();
    Json::Value action(Json::objectValue);
    action["action"] = "profile";
    action["profile"] = 2;
    // The mouse is switched to profile 2 through its own action. The write below, to profile 0's
    // block, must then carry 2 in byte 0.
    ASSERT_TRUE(mouse.Act(*mouse.cable, action)) << mouse.error;

    LightModeRecord light = device->Profile().GetLightInfo();
    // Item 12 is not stored as-is. It becomes byte 1, the code of entry 0 of the effect list.
    light.selectItem = 12;  // a user light: the code of entry 0
    light.light = 2;
    light.speed = 1;
    light.red = 0x12;
    light.green = 0x34;
    light.blue = 0x56;
    device->SetLightInfo(light);
    std::vector<DpiStageRecord> stages(3);
    for (std::size_t i = 0; i < stages.size(); ++i) {
        stages[i].active = 1;
        stages[i].SetDpiX(static_cast<uint16_t>(0x0110 + i));
        stages[i].SetDpiY(static_cast<uint16_t>(0x0110 + i));
        stages[i].red = static_cast<uint8_t>(i + 1);
    }
    device->Profile().SetDpiStages(stages);
    device->Profile().SetActiveDpiStage(1);

    // A result of 1 is success. The last two arguments end up little-endian in bytes 60 to 63.
    ASSERT_EQ(device->WriteSettings(0, 0, 1, 1920, 1080), 1);
    const auto block = mouse.Mouse([](auto& fw) { return SettingsOf(fw, 0); });
    EXPECT_EQ(block[0], 2);  // still profile 2
    EXPECT_EQ(block[1], device->EffectList().at(0).code);
    EXPECT_EQ(block[2], 2);
    // Byte 3 holds 4 minus the speed, so speed 1 is stored as 3.
    EXPECT_EQ(block[3], 3);
    EXPECT_EQ(block[6], 0x12);
    EXPECT_EQ(block[8], 0x56);
    EXPECT_EQ(block[12], 1);
    // This is stage 0's nine-byte record: enabled, a zero, X 0x0110 low byte first (0x10, 0x01), Y
    // the same, then red 1 and green and blue 0.
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 14, block.begin() + 23),
              (std::vector<uint8_t>{1, 0, 0x10, 0x01, 0x10, 0x01, 1, 0, 0}));
    // Byte 59 is 1 here, with the screen size in the four bytes after it.
    EXPECT_EQ(block[59], 1);
    EXPECT_EQ(block[60] | block[61] << 8, 1920);
    EXPECT_EQ(block[62] | block[63] << 8, 1080);
    EXPECT_EQ(block[64], 0);  // no correction entry selected
    EXPECT_EQ(mouse.Mouse([](auto& fw) { return fw.ActiveProfile(); }), 2);
}

// A profile chosen in the profile panel goes to the mouse with the screen
// size the page was given, not with none.
TEST_F(MousePageTest, ApplyingAProfileWritesTheScreenSize) {
    OpenCable();
    device->Connect();
    device->SetScreenSize(1366, 768);
    // With no profile given, the page's stored screen size is what gets sent.
    ASSERT_GE(device->ApplyProfileToDevice(nullptr), 0);
    const auto block = mouse.Mouse([](auto& fw) { return SettingsOf(fw, 0); });
    EXPECT_EQ(block[60] | block[61] << 8, 1366);
    EXPECT_EQ(block[62] | block[63] << 8, 768);
    EXPECT_EQ(block[59], 1);
}

TEST_F(MousePageTest, ShootBlockOfTwoTwoZeroAndZeroEvents) {
    // Files 0 and 1 get two events each; files 2 and 3 get none.
    for (int i = 0; i < 4; ++i) WriteShootFile(KindFolder(), i, i < 2 ? 2 : 0);
    OpenCable();
    device->Connect();
    ASSERT_EQ(device->WriteShootPatterns(), 1);
    const auto shoot = mouse.Mouse([](auto& fw) { return fw.Shoot().Memory(); });
    ASSERT_GE(shoot.size(), 24u);
    // Each pattern record is 4 bytes plus 4 per event. Patterns of 12, 12, 4 and 4 bytes start at
    // 24, 36, 48 and 52, and the block ends at 56.
    EXPECT_EQ(shoot[2] | shoot[3] << 8, 56);
    EXPECT_EQ(std::vector<uint8_t>(shoot.begin() + 16, shoot.begin() + 24),
              (std::vector<uint8_t>{24, 0, 36, 0, 48, 0, 52, 0}));
    EXPECT_TRUE(mouse.Mouse([](auto& fw) { return fw.Shoot().BlockValid(); }));
}

TEST_F(MousePageTest, AShootBlockPastItsLengthFieldIsRefusedAndNothingSent) {
    // 40 + 4 * 16374 = 65536 bytes: one more than 16 bits hold.
    WriteShootFile(KindFolder(), 0, 16374);
    OpenCable();
    device->Connect();
    // Clearing after Connect drops its own 0x01. Any 0x01 seen below would then mean a bracket
    // opened for the shoot write.
    mouse.cable->ClearRequests();
    EXPECT_EQ(device->WriteShootPatterns(), kResultBadArgument);
    // The size is checked before any transfer starts: no shoot write (0x17) and no bracket are
    // sent.
    EXPECT_TRUE(RequestsOf(VirtualMouse::Requests(*mouse.cable), 0x17).empty());
    EXPECT_TRUE(RequestsOf(VirtualMouse::Requests(*mouse.cable), 0x01).empty());
}

TEST_F(MousePageTest, ThroughTheReceiverEachTransferAsksForTheLinkAndGoesIn24ByteChunks) {
    OpenReceiver();
    device->Connect();
    mouse.receiver->ClearRequests();
    ASSERT_EQ(device->WriteSettings(0, 0, 1, 800, 600), 1);
    const auto requests = VirtualMouse::Requests(*mouse.receiver);
    ASSERT_FALSE(requests.empty());
    // Through the receiver, the very first request is the link query 0xAA.
    EXPECT_EQ(requests.front()[3], 0xAA);
    const std::vector<int> runs = CommandRuns(requests);
    // The link query before the active-profile read, BeginConfig, the write and EndConfig.
    EXPECT_EQ(runs, (std::vector<int>{0xAA, 0x05, 0xAA, 0x01, 0xAA, 0x06, 0xAA, 0x02}));
    // Byte 4 is each write's length, and no receiver chunk carries more than 24 bytes.
    for (const auto& write : RequestsOf(requests, 0x06)) EXPECT_LE(write[4], 24);
    const auto block = mouse.ReceiverMouse([](auto& fw) { return SettingsOf(fw, 0); });
    EXPECT_EQ(block[60] | block[61] << 8, 800);
}

TEST_F(MousePageTest, OutOfReachNothingButTheLinkQueryIsSentAndTheWriteSaysUnreachable) {
    OpenReceiver();
    device->Connect();
    ASSERT_TRUE(mouse.SetReach(false)) << mouse.error;
    mouse.receiver->ClearRequests();
    // Both writes stop at the failed link query and report unreachable.
    EXPECT_EQ(device->WriteSettings(0, 0, 1, 800, 600), kResultUnreachable);
    EXPECT_EQ(device->WriteCurrentKeyTable(0), kResultUnreachable);
    for (const auto& r : VirtualMouse::Requests(*mouse.receiver)) EXPECT_EQ(r[3], 0xAA);
    EXPECT_FALSE(device->IsLinked());
    ASSERT_TRUE(mouse.SetReach(true)) << mouse.error;
    // Once the reach is restored, IsLinked turns true with no other call from the test.
    EXPECT_TRUE(device->IsLinked());
}

// Asleep, the page sends nothing: no battery poll, no frame. Awake again, a
// mouse that lost its settings meanwhile gets the page's back; one that kept
// them is only asked.
TEST_F(MousePageTest, AsleepNothingIsSentAndAwakeLostSettingsGoBack) {
    OpenReceiver();
    // The battery flag is set so the power timer would poll; the asleep case below can then show
    // that it does not.
    device->SetBatteryFlag(true);
    device->SetScreenSize(800, 600);
    device->Connect();
    LightModeRecord record = device->GetLightInfo();
    record.selectItem = 3;
    device->SetLightInfo(record);
    ASSERT_EQ(device->WriteSettings(0, 0, 1, 800, 600), 1);
    // `picked` is the block as the page wrote it. After each wake the mouse must hold it again.
    const auto picked = mouse.ReceiverMouse([](auto& fw) { return SettingsOf(fw, 0); });

    for (const char* loss : {"sleep", "power-loss"}) {
        SCOPED_TRACE(loss);
        device->Sleep();
        mouse.receiver->ClearRequests();
        device->OnDeviceTimer(device_timer::kPowerStatus);
        device->OnDeviceTimer(device_timer::kRefreshLights);
        EXPECT_TRUE(VirtualMouse::Requests(*mouse.receiver).empty());

        Json::Value action(Json::objectValue);
        action["action"] = loss;
        ASSERT_TRUE(mouse.Act(*mouse.receiver, action)) << mouse.error;
        const bool lost = std::string(loss) == "power-loss";
        // This confirms the mouse really lost its block on power loss and kept it on sleep. The
        // wake check at 217 then judges the page's choice, not a block that was never changed.
        ASSERT_EQ(mouse.ReceiverMouse([](auto& fw) { return SettingsOf(fw, 0); }) != picked, lost);
        device->WakeUp();
        const auto requests = VirtualMouse::Requests(*mouse.receiver);
        // Settings are written (0x06) only after a loss; after a plain sleep the wake just reads.
        EXPECT_EQ(RequestsOf(requests, 0x06).empty(), !lost);
        EXPECT_EQ(mouse.ReceiverMouse([](auto& fw) { return SettingsOf(fw, 0); }), picked);
        // Waking does not overwrite the page's own light choice with what it read from the mouse.
        EXPECT_EQ(device->GetLightInfo().selectItem, 3);
        // Awake, the battery is polled again.
        mouse.receiver->ClearRequests();
        device->OnDeviceTimer(device_timer::kPowerStatus);
        EXPECT_FALSE(RequestsOf(VirtualMouse::Requests(*mouse.receiver), 0x1A).empty());
    }
    // A wake without a sleep asks nothing.
    mouse.receiver->ClearRequests();
    // With no Sleep before it, WakeUp does nothing at all.
    device->WakeUp();
    EXPECT_TRUE(VirtualMouse::Requests(*mouse.receiver).empty());
}

// The receiver's page fills its list while it is still hidden; once shown it
// lists every button the mouse has.
TEST_F(MousePageTest, AListFilledWhileThePageIsHiddenShowsOnceThePageDoes) {
    // The page is hidden before the receiver connects, so the list is filled while nothing is
    // visible.
    device->SetVisible(false);
    OpenReceiver();
    device->Connect();
    device->SetVisible(true);
    auto* list = dynamic_cast<ui::CListUI*>(device->FindSubControl("device_setkeyinfo_list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), mouse::kButtonCount);
    for (int i = 0; i < list->GetCount(); ++i) EXPECT_TRUE(list->GetItemAt(i)->IsVisible()) << i;
}

TEST_F(MousePageTest, PowerThroughTheReceiverIsMarkedWireless) {
    device->SetBatteryFlag(true);
    OpenReceiver();
    device->ReadPowerStatus();
    // Byte 3 of the power status marks the reading as coming through the receiver. Byte 0 is the
    // level the virtual mouse reports.
    EXPECT_EQ(device->PowerStatus()[3], 1);
    EXPECT_EQ(device->PowerStatus()[0], 80);
    // While polling is paused, ReadPowerStatus sends nothing.
    device->SetPowerPollPaused(true);
    mouse.receiver->ClearRequests();
    device->ReadPowerStatus();
    EXPECT_TRUE(VirtualMouse::Requests(*mouse.receiver).empty());
}

// The mouse's own events, each read by the listener and acted on by the page.
class MouseEventTest : public MousePageTest {
protected:
    void SetUp() override {
        MousePageTest::SetUp();
        OpenCable();
        device->Connect();
        // The event channel is attached after Connect. The assert in SetUp ends the test if
        // attaching fails.
        ASSERT_TRUE(device->AttachInputChannel(testing::kMouseEventPath, device_kind::kMouse));
    }
    // Builds the action with "action" set to `name`, plus `key` with `value` only when a key is
    // given, then sends it over the cable.
    bool Act(const char* name, const char* key = nullptr, int value = 0) {
        Json::Value action(Json::objectValue);
        action["action"] = name;
        if (key != nullptr) action[key] = value;
        return mouse.Act(*mouse.cable, action);
    }
};

TEST_F(MouseEventTest, SyncRequestReadsTheActiveProfilesBlock) {
    mouse.cable->ClearRequests();
    ASSERT_TRUE(Act("sync")) << mouse.error;
    ASSERT_TRUE(PumpUntil([&] {
        // The wait covers both the read request and its result: byte 2 turns nonzero once the
        // block has arrived.
        return !RequestsOf(VirtualMouse::Requests(*mouse.cable), 0x05).empty() &&
               device->LastReadSettings()[2] != 0;
    }));
    const auto reads = RequestsOf(VirtualMouse::Requests(*mouse.cable), 0x05);
    // Byte 4 is the read length. The first read takes one byte, the active-profile number, before
    // that profile's block is read.
    EXPECT_EQ(reads.front()[4], 1);  // the active profile byte first
    const auto block = mouse.Mouse([](auto& fw) { return SettingsOf(fw, fw.ActiveProfile()); });
    EXPECT_EQ(device->LastReadSettings()[2], block[2]);
}

TEST_F(MouseEventTest, ProfileAndStageSwitchesAreTaken) {
    ASSERT_TRUE(Act("profile", "profile", 3)) << mouse.error;
    ASSERT_TRUE(PumpUntil([&] { return device->ActiveProfile() == 3; }));
    ASSERT_GE(device->DpiStages().size(), 2u);
    ASSERT_TRUE(Act("dpi", "stage", 1)) << mouse.error;
    ASSERT_TRUE(PumpUntil([&] { return device->CurrentDpiStage() == 1; }));
    // A stage switch leaves the active profile untouched and is stored in the profile as its
    // active stage.
    EXPECT_EQ(device->ActiveProfile(), 3);
    EXPECT_EQ(device->Profile().GetActiveDpiStage(), 1);
}

TEST_F(MouseEventTest, AClickLightsEveryLightInTheReactiveEffect) {
    LightModeRecord light = device->GetLightInfo();
    // Item 6 with light 4 and multiColor 1 sets up the reactive effect that this click should
    // trigger.
    light.selectItem = 6;
    light.light = 4;
    light.multiColor = 1;
    device->SetLightInfo(light);
    ASSERT_TRUE(Act("click")) << mouse.error;
    ASSERT_TRUE(PumpUntil([&] {
        const auto leds = device->LedSnapshot();
        // Entries 0 and 14 must both light, not just the first.
        return !leds.empty() && leds[0].brightness > 0 && leds[14].brightness > 0;
    }));
}

// Through the receiver a click lights nothing: the reaction belongs to the
// cable's event interface.
TEST_F(MousePageTest, AClickThroughTheReceiverLightsNothing) {
    OpenReceiver();
    device->Connect();
    ASSERT_TRUE(device->AttachInputChannel("virtual:mouse-receiver#vid_3a17&pid_6e32&mi_01&col03",
                                           device_kind::kMouseReceiver));
    LightModeRecord light = device->GetLightInfo();
    light.selectItem = 6;
    light.light = 4;
    device->SetLightInfo(light);
    Json::Value click(Json::objectValue);
    click["action"] = "click";
    ASSERT_TRUE(mouse.Act(*mouse.receiver, click)) << mouse.error;
    // PumpUntil must run out without the condition holding, so the test passes only if no light
    // turned on within the pump's limit.
    EXPECT_FALSE(PumpUntil([&] {
        const auto leds = device->LedSnapshot();
        return !leds.empty() && leds[0].brightness > 0;
    }));
}

}  // namespace
}  // namespace halvorn
