// The mouse emulator at the protocol level: requests written to a connection
// from the bus, replies and input reports read back, memory checked against
// images built here by hand from the mouse's memory map.

#include "tools/vdev/mouse_firmware.h"

#include <gtest/gtest.h>

#include <numeric>

#include "tests/support/firmware_connection.h"
#include "tools/vdev/protocol_frame.h"
#include "tools/vdev/virtual_bus.h"

namespace halvorn::vdev {
namespace {

using halvorn::testing::Bytes;
using halvorn::testing::FirmwareConnection;
using halvorn::testing::FramePayload;

class MouseFirmwareTest : public ::testing::Test {
protected:
    void Plug(MouseOptions options = {}) {
        bus_.Unplug("ms");  // frees the name for the new mouse
        device_ = bus_.Plug("ms", MakeMouse(options));
        host_.fd = bus_.Connect("ms", MouseFirmware::kProtocolInterface);
        ASSERT_TRUE(host_.fd.Valid());
    }
    void SetUp() override { Plug(); }

    template <typename F>
    auto Firmware(F&& fn) {
        return device_->WithFirmware(
            [&](vdev::Firmware& fw) { return fn(static_cast<MouseFirmware&>(fw)); });
    }

    bool Act(const Json::Value& action) {
        std::string error;
        return device_->Act(action, error);
    }

    VirtualBus bus_;
    std::shared_ptr<VirtualDevice> device_;
    FirmwareConnection host_;
};

Json::Value Action(const char* name, const char* key = nullptr, Json::Value value = {}) {
    Json::Value action(Json::objectValue);
    action["action"] = name;
    if (key) action[key] = value;
    return action;
}

TEST_F(MouseFirmwareTest, InformationBlockTellsSensorDpiStepStagesAndLowestDpi) {
    Plug({.keyCount = 11,
          .macroUnits = 8,
          .sensorId = 0x3389,
          .dpiStep = 100,
          .highestStage = 0x0104,
          .lowestDpi = 0x00C8});
    Bytes expected(34, 0);
    expected[5] = 11;    // key entries
    expected[6] = 8;     // macro memory: 8 x 128 bytes
    expected[9] = 0x89;  // sensor 0x3389, low byte first
    expected[10] = 0x33;
    expected[11] = 100;   // DPI step
    expected[12] = 0x04;  // highest stage 0x0104
    expected[13] = 0x01;
    expected[14] = 0xC8;  // lowest DPI 200
    expected[15] = 0x00;
    // On the cable in one report, through a receiver in 24 and 10 bytes.
    for (std::size_t chunk : {std::size_t{56}, std::size_t{24}}) {
        Bytes info = host_.ReadChunked(0x03, 34, chunk);
        ASSERT_EQ(info.size(), 34u) << chunk;
        for (std::size_t i : {5, 6, 9, 10, 11, 12, 13, 14, 15}) {
            EXPECT_EQ(info[i], expected[i]) << "byte " << i << ", chunk " << chunk;
        }
    }
}

// A profile record as the host writes it: 66 bytes at 128p.
Bytes HandBuiltSettings(uint8_t activeProfile) {
    Bytes block(66, 0);
    block[0] = activeProfile;
    block[1] = 3;     // effect code
    block[2] = 4;     // brightness
    block[3] = 1;     // 4 - speed
    block[5] = 0;     // no colour cycle
    block[6] = 0x12;  // red, green, blue
    block[7] = 0x34;
    block[8] = 0x56;
    block[11] = 2;  // polling rate option
    block[12] = 1;  // current stage
    // Stage 0: enabled, X = Y = 16; stage 1: X 32, Y 48, separate; stages 2-4 zero.
    const uint8_t stages[18] = {1, 0, 16, 0, 16, 0, 0xFF, 0, 0, 1, 1, 32, 0, 48, 0, 0, 0xFF, 0};
    std::copy(std::begin(stages), std::end(stages), block.begin() + 14);
    block[59] = 1;
    block[60] = 0x80;  // 1920
    block[61] = 0x07;
    block[62] = 0x38;  // 1080
    block[63] = 0x04;
    block[64] = 5;  // correction: min square, pixel threshold
    block[65] = 9;
    return block;
}

TEST_F(MouseFirmwareTest, SettingsBlocksAre128BytesApartAndByteZeroIsTheActiveProfile) {
    const Bytes written = HandBuiltSettings(0);
    // Profile 2 at offset 256, in a 56-byte and a 10-byte chunk.
    EXPECT_EQ(host_.WriteChunked(0x06, written, 56, 256), std::nullopt);
    Bytes read = host_.ReadChunked(0x05, 71, 56, 256);
    ASSERT_EQ(read.size(), 71u);
    EXPECT_EQ(Bytes(read.begin(), read.begin() + 66), written);
    EXPECT_EQ(Bytes(read.begin() + 66, read.end()), Bytes(5, 0));  // 66-70 not written
    EXPECT_EQ(host_.ReadChunked(0x05, 1, 56), Bytes{0});           // still profile 0 active

    // Profile 1's block (at 128) was not touched.
    Bytes profile1 = host_.ReadChunked(0x05, 66, 56, 128);
    EXPECT_NE(profile1, written);

    // Writing profile 0's block writes its byte 0: the active profile.
    EXPECT_EQ(host_.WriteChunked(0x06, HandBuiltSettings(3), 56, 0), std::nullopt);
    EXPECT_EQ(host_.ReadChunked(0x05, 1, 56), Bytes{3});
    EXPECT_EQ(Firmware([](auto& fw) { return fw.ActiveProfile(); }), 3);
}

TEST_F(MouseFirmwareTest, ReadsAndWritesPastTheSettingsMemoryAreRefused) {
    // 4 profiles: 512 bytes.
    Bytes before = Firmware([](auto& fw) { return fw.SettingsMemory(); });
    EXPECT_EQ(host_.Send(0x06, 20, 500, Bytes(20, 0xEE))[7], kStatusRejected);
    EXPECT_EQ(host_.Send(0x05, 20, 500)[7], kStatusRejected);
    EXPECT_EQ(host_.Send(0x05, 12, 500)[7], kStatusOk);
    EXPECT_EQ(Firmware([](auto& fw) { return fw.SettingsMemory(); }), before);
}

TEST_F(MouseFirmwareTest, KeyTableHoldsTheElevenButtonsInTheMousesOwnOrder) {
    // Every default button code once, not in button order.
    const Bytes factory = {0x10, 0x01, 0x00, 0x10, 0x02, 0x00, 0x10, 0x04, 0x00, 0x10, 0x08,
                           0x00, 0x10, 0x10, 0x00, 0x13, 0x03, 0x00, 0x13, 0x01, 0x00, 0x13,
                           0x02, 0x00, 0x14, 0x78, 0x02, 0x16, 0x90, 0x01, 0xA0, 0x1B, 0x00};
    EXPECT_EQ(host_.ReadChunked(0x07, 33, 56), factory);

    Bytes assigned = factory;
    assigned[0] = 0x20;  // the first entry becomes a keyboard key
    assigned[1] = 0x00;
    assigned[2] = 0x04;
    EXPECT_EQ(host_.WriteChunked(0x09, assigned, 24), std::nullopt);
    EXPECT_EQ(Firmware([](auto& fw) { return fw.KeyTable(); }), assigned);
    EXPECT_EQ(host_.ReadChunked(0x07, 33, 56), factory);  // the host finds its buttons by these

    // More entries than buttons: the extra ones hold no code; fewer: the first n.
    Plug({.keyCount = 13});
    Bytes longer = factory;
    longer.resize(39, 0);
    EXPECT_EQ(host_.ReadChunked(0x07, 39, 56), longer);
    Plug({.keyCount = 4});
    EXPECT_EQ(host_.ReadChunked(0x07, 12, 56), Bytes(factory.begin(), factory.begin() + 12));
}

// Four patterns of 2, 2, 0 and 0 events: 40 + 4 x 4 = 56 bytes, records at
// 24, 36, 48 and 52.
Bytes ShootBlock2200() {
    Bytes block = {0xAA, 0x55, 56, 0, 4,  0, 0,  0, 0,  0, 0,  0,
                   0,    0,    0,  0, 24, 0, 36, 0, 48, 0, 52, 0};
    const Bytes twoEvents = {2, 0, 0, 0, 10, 0, 0x81, 0x05, 20, 0, 0x01, 0x05};
    block.insert(block.end(), twoEvents.begin(), twoEvents.end());
    block.insert(block.end(), twoEvents.begin(), twoEvents.end());
    block.insert(block.end(), {0, 0, 0, 0, 0, 0, 0, 0});
    return block;
}

TEST_F(MouseFirmwareTest, ShootBlockWrittenWithCommand17IsCheckedOnceComplete) {
    const Bytes block = ShootBlock2200();
    ASSERT_EQ(block.size(), 56u);
    EXPECT_EQ(host_.WriteChunked(0x17, block, 56), std::nullopt);
    Firmware([&](auto& fw) {
        EXPECT_TRUE(fw.Shoot().BlockValid()) << fw.Shoot().BlockProblem();
        EXPECT_EQ(Bytes(fw.Shoot().Memory().begin(), fw.Shoot().Memory().begin() + 56), block);
        return 0;
    });

    struct Broken {
        std::size_t at;
        uint8_t value;
        const char* problem;
    };
    const Broken broken[] = {
        {0, 0x55, "no AA 55 signature"},
        {4, 3, "not 4 patterns"},
        {18, 40, "pattern 1 starts at 40, expected 36"},
        {36, 8, "pattern 1 beyond the block"},
        {36, 3, "pattern 2 starts at 48, expected 52"},
        {6, 1, "reserved header bytes not zero"},
    };
    for (const Broken& b : broken) {
        Bytes bad = block;
        bad[b.at] = b.value;
        EXPECT_EQ(host_.WriteChunked(0x17, bad, 56), std::nullopt);
        Firmware([&](auto& fw) {
            EXPECT_FALSE(fw.Shoot().BlockValid()) << b.problem;
            EXPECT_EQ(fw.Shoot().BlockProblem(), b.problem);
            return 0;
        });
    }
}

TEST_F(MouseFirmwareTest, ShootBlockLargerThanTheRecoilMemoryIsRefused) {
    Plug({.shootCapacity = 48});
    auto refused = host_.WriteChunked(0x17, ShootBlock2200(), 56);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ((*refused)[7], kStatusRejected);
    EXPECT_EQ(Firmware([](auto& fw) { return fw.Shoot().Used(); }), 0u);
}

TEST_F(MouseFirmwareTest, PowerBlockAnswersTheBatteryLevelAndChargeState) {
    struct Case {
        int level;
        const char* charging;
        Bytes block;
    };
    const Case cases[] = {
        {57, "off", {57, 2, 0, 0, 0, 0}},
        {100, "full", {100, 0, 0, 0, 0, 0}},
        {3, "on", {3, 1, 0, 0, 0, 0}},
        {150, "off", {150, 2, 0, 0, 0, 0}},  // a host must cope with more than 100
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Act(Action("battery", "level", c.level)));
        ASSERT_TRUE(Act(Action("charging", "state", c.charging)));
        Bytes reply = host_.Send(0x1A, 6, 0);
        EXPECT_EQ(reply[7], kStatusOk);
        EXPECT_EQ(FramePayload(reply), c.block) << c.level << " " << c.charging;
    }
    std::string error;
    EXPECT_FALSE(device_->Act(Action("battery", "level", 256), error));
    EXPECT_FALSE(device_->Act(Action("charging", "state", "maybe"), error));
    EXPECT_EQ(FramePayload(host_.Send(0x1A, 6, 0)), (Bytes{150, 2, 0, 0, 0, 0}));
}

TEST_F(MouseFirmwareTest, ProfileAndDpiButtonsSendTheirSwitchReports) {
    struct Case {
        Json::Value action;
        Bytes report;  // the consumer report: ID 3, usage low byte first
    };
    Json::Value profile2 = Action("profile", "profile", 2);
    Json::Value profile1Stage = Action("profile", "profile", 1);
    profile1Stage["page"] = 0x11;
    const Case cases[] = {
        {profile2, {3, 0x02, 0x10}},
        // Profile 1's factory stage is 1: 0x1100 | 1 << 4 | 1.
        {profile1Stage, {3, 0x11, 0x11}},
        // Stage 3 of profile 1 (it has four): 0x1100 | 3 << 4 | 1.
        {Action("dpi", "stage", 3), {3, 0x31, 0x11}},
        {Action("sync"), {3, 0x01, 0x04}},
        {Action("click"), {3, 0x03, 0x04}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Act(c.action)) << c.action.toStyledString();
        EXPECT_EQ(host_.NextInput(), c.report) << c.action.toStyledString();
    }
    EXPECT_EQ(Firmware([](auto& fw) { return fw.ActiveProfile(); }), 1);
    EXPECT_EQ(Firmware([](auto& fw) { return fw.CurrentStage(1); }), 3);

    // A disabled stage, a stage past five and a profile past the memory are
    // refused with nothing sent.
    for (const Json::Value& refused :
         {Action("dpi", "stage", 4), Action("dpi", "stage", 5), Action("profile", "profile", 4)}) {
        EXPECT_FALSE(Act(refused)) << refused.toStyledString();
    }
    EXPECT_EQ(host_.NextInput(50), std::nullopt);
    EXPECT_EQ(Firmware([](auto& fw) { return fw.CurrentStage(1); }), 3);
}

TEST_F(MouseFirmwareTest, MemoryStaysAcrossUnplugAndReplug) {
    const Bytes written = HandBuiltSettings(0);
    ASSERT_EQ(host_.WriteChunked(0x06, written, 56, 128), std::nullopt);
    ASSERT_EQ(host_.WriteChunked(0x17, ShootBlock2200(), 56), std::nullopt);
    ASSERT_TRUE(Act(Action("battery", "level", 42)));
    ASSERT_TRUE(bus_.Unplug("ms"));
    ASSERT_NE(bus_.Replug("ms"), nullptr);
    host_.fd = bus_.Connect("ms", MouseFirmware::kProtocolInterface);
    ASSERT_TRUE(host_.fd.Valid());
    EXPECT_EQ(host_.ReadChunked(0x05, 66, 56, 128), written);
    EXPECT_EQ(FramePayload(host_.Send(0x1A, 6, 0))[0], 42);
    EXPECT_TRUE(Firmware([](auto& fw) { return fw.Shoot().BlockValid(); }));
}

}  // namespace
}  // namespace halvorn::vdev
