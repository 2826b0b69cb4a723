// The mouse pad emulator at the protocol level: its settings blocks reached
// with two strides, its power block with the phone on its charger, its sync
// request and its actions.

#include "tools/vdev/mousepad_firmware.h"

#include <gtest/gtest.h>

#include "tests/support/firmware_connection.h"
#include "tools/vdev/firmware_factory.h"
#include "tools/vdev/protocol_frame.h"
#include "tools/vdev/virtual_bus.h"

namespace halvorn::vdev {
namespace {

using halvorn::testing::Bytes;
using halvorn::testing::FirmwareConnection;
using halvorn::testing::FramePayload;
using halvorn::testing::ReadPacket;

// Plugs one virtual pad and connects the host side to its protocol interface. Each test sends
// commands directly and reads the status at byte 7 of the reply.
class MousePadFirmwareTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = bus_.Plug("pad", MakeMousePad());
        host_.fd = bus_.Connect("pad", MousePadFirmware::kProtocolInterface);
        ASSERT_TRUE(host_.fd.Valid());
    }
    bool Act(const Json::Value& action, std::string& error) { return device_->Act(action, error); }
    template <typename F>
    auto Pad(F&& fn) {
        // Runs fn under WithFirmware on the pad's firmware, as its concrete pad type.
        return device_->WithFirmware(
            [&](Firmware& fw) { return fn(static_cast<MousePadFirmware&>(fw)); });
    }

    VirtualBus bus_;
    std::shared_ptr<VirtualDevice> device_;
    FirmwareConnection host_;
};

// Builds the phone action with whatever type is passed, so the tests can give it names, numbers or
// null.
Json::Value Phone(Json::Value type) {
    Json::Value action(Json::objectValue);
    action["action"] = "phone";
    action["type"] = type;
    return action;
}

// Profile 2 is written at 64 × 2 = 128 and read at 25 × 2 = 50. The read is 26 bytes, and its
// first 21 must be the block written.
TEST_F(MousePadFirmwareTest, ABlockWrittenAt64pIsReadBackAt25p) {
    const Bytes block = {0,    3,    2,    1,    1,    0,    0x10, 0x20, 0x30, 0xA9, 0xAA,
                         0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4};
    EXPECT_EQ(host_.Send(0x06, 21, 128, block)[7], kStatusOk);
    const Bytes read = host_.Send(0x05, 26, 50);
    ASSERT_EQ(read[7], kStatusOk);
    const Bytes payload = FramePayload(read);
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 21), block);
    // Profile 0's block is untouched and still names profile 0 active.
    EXPECT_EQ(FramePayload(host_.Send(0x05, 1, 0)), Bytes{0});
    // Index 9 of the stored block is the first byte after the colour bytes 0x10, 0x20, 0x30.
    EXPECT_EQ(Pad([](auto& fw) { return fw.SettingsBlock(2); })[9], 0xA9);
}

TEST_F(MousePadFirmwareTest, BlocksPastItsProfilesAreRefused) {
    const auto before = Pad([](auto& fw) { return fw.SettingsMemory(); });
    // 64 × 4 and 25 × 4 are the first addresses past four profiles. 114, between the write starts
    // of profiles 1 and 2, is refused as well. None of the three changes the memory.
    EXPECT_EQ(host_.Send(0x06, 21, 64 * 4, Bytes(21, 0xEE))[7], kStatusRejected);
    EXPECT_EQ(host_.Send(0x05, 26, 25 * 4)[7], kStatusRejected);
    EXPECT_EQ(host_.Send(0x06, 21, 64 + 50, Bytes(21, 0xEE))[7], kStatusRejected);
    EXPECT_EQ(Pad([](auto& fw) { return fw.SettingsMemory(); }), before);
}

TEST_F(MousePadFirmwareTest, ThePowerBlockNamesThePhoneByNameOrNumber) {
    struct Case {
        Json::Value type;
        bool accepted;
        uint8_t phone;
    };
    // The refused cases come after {7}, so the phone they expect, 7, is the one left by the last
    // accepted case. A refused action leaves the power block as it was and sets an error.
    const Case cases[] = {
        {"iphone", true, 1}, {"samsung", true, 2}, {"other", true, 3}, {"none", true, 0},
        {7, true, 7},        {"nokia", false, 7},  {300, false, 7},    {Json::Value(), false, 7},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Act(Phone(c.type), error), c.accepted) << c.type.toStyledString();
        EXPECT_EQ(error.empty(), c.accepted) << c.type.toStyledString();
        // The power block is read as 6 bytes at 0, with the phone at index 5.
        const Bytes reply = host_.Send(0x1A, 6, 0);
        ASSERT_EQ(reply[7], kStatusOk);
        EXPECT_EQ(FramePayload(reply)[5], c.phone) << c.type.toStyledString();
    }
}

TEST_F(MousePadFirmwareTest, SyncSendsTheRereadRequestAndAResetKeepsThePhone) {
    std::string error;
    ASSERT_TRUE(Act(Phone("samsung"), error));
    EXPECT_EQ(host_.Send(0x06, 21, 64, Bytes(21, 0x44))[7], kStatusOk);
    Json::Value sync(Json::objectValue);
    sync["action"] = "sync";
    ASSERT_TRUE(Act(sync, error)) << error;
    const auto report = ReadPacket(host_.fd.Get(), 2000);
    ASSERT_TRUE(report.has_value());
    // Sync makes the pad send this input report unasked, without any command from the host.
    EXPECT_EQ(*report, (Bytes{3, 0x01, 0x04}));

    // The reset clears the settings written above, but keeps the phone set before it.
    device_->FactoryReset();
    EXPECT_EQ(Pad([](auto& fw) { return fw.SettingsBlock(1)[1]; }), 0);
    EXPECT_EQ(Pad([](auto& fw) { return fw.PowerBlock()[5]; }), 2);
    sync["usage"] = 0x402;
    // The sync action with a usage of 0x402 is refused.
    EXPECT_FALSE(Act(sync, error));
}

TEST_F(MousePadFirmwareTest, TheFactoryMakesItByNameWithItsOptions) {
    std::string error;
    Json::Value options(Json::objectValue);
    options["phone"] = 3;
    options["profileCount"] = 2;
    // The options set the phone and the profile count. The memory then holds exactly two blocks.
    auto firmware = MakeFirmware("mousepad", options, error);
    ASSERT_NE(firmware, nullptr) << error;
    auto& pad = static_cast<MousePadFirmware&>(*firmware);
    EXPECT_EQ(pad.PowerBlock()[5], 3);
    EXPECT_EQ(pad.SettingsMemory().size(), 2u * MousePadFirmware::kBlockSize);
    EXPECT_EQ(pad.InfoBlock()[2], 3);  // the pad's kind
    options["battery"] = 50;
    // An option the pad does not take makes the factory return null, with an error naming that
    // option.
    EXPECT_EQ(MakeFirmware("mousepad", options, error), nullptr);
    EXPECT_NE(error.find("battery"), std::string::npos);
}

}  // namespace
}  // namespace halvorn::vdev
