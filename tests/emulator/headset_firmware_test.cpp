// The headset emulator: its interface, its protocol memory and power block,
// and the light output reports it checks, keeps in order and shows.

#include "tools/vdev/headset_firmware.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include "device/supported_interfaces.h"
#include "platform/hid/report_descriptor.h"
#include "tests/support/firmware_connection.h"
#include "tools/vdev/protocol_frame.h"
#include "tools/vdev/virtual_bus.h"

namespace halvorn::vdev {
namespace {

using halvorn::testing::Bytes;
using halvorn::testing::FirmwareConnection;
using halvorn::testing::FramePayload;

class HeadsetFirmwareTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = bus_.Plug("hd", MakeHeadset());
        host_.fd = bus_.Connect("hd", HeadsetFirmware::kInterface);
        ASSERT_TRUE(host_.fd.Valid());
    }
    template <typename F>
    auto Firmware(F&& fn) {
        return device_->WithFirmware(
            [&](vdev::Firmware& fw) { return fn(static_cast<HeadsetFirmware&>(fw)); });
    }
    // A report with no answer: written, then the firmware has taken it once
    // the next request is answered.
    void SendOutput(const Bytes& report) {
        ASSERT_EQ(::send(host_.fd.Get(), report.data(), report.size(), 0),
                  static_cast<ssize_t>(report.size()));
    }

    VirtualBus bus_;
    std::shared_ptr<VirtualDevice> device_;
    FirmwareConnection host_;
};

Bytes LightReport(uint8_t controller, uint8_t part, uint8_t value) {
    Bytes r(17);
    r[0] = 0xFF;
    r[1] = controller;
    r[2] = part;
    for (int i = 0; i < (part >= 0xAD ? 6 : 7); ++i) r[static_cast<std::size_t>(4 + i)] = value;
    return r;
}

TEST_F(HeadsetFirmwareTest, ItsInterfaceMatchesTheHeadsetRowOfTheTable) {
    const auto interfaces = device_->Interfaces();
    ASSERT_EQ(interfaces.size(), 1u);
    EXPECT_EQ(interfaces[0].number, 3);
    const auto parse = hid::ParseReportDescriptor(interfaces[0].reportDescriptor);
    ASSERT_TRUE(parse.descriptor) << hid::DescriptorErrorText(parse.error);
    ASSERT_EQ(parse.descriptor->collections.size(), 1u);
    const auto& caps = parse.descriptor->collections[0];
    const auto attributes = device_->GetAttributes();
    // One collection: it is reached as collection 0.
    const auto row = FindSupportedRow(attributes.vendorId, attributes.productId, 3, 0,
                                      caps.usagePage, caps.usage);
    ASSERT_TRUE(row);
    EXPECT_EQ(SupportedInterfaces()[*row].kind, device_kind::kHeadset);
    EXPECT_EQ(caps.reportIds, (std::vector<uint8_t>{3, 4, 0xFF}));
    EXPECT_EQ(caps.ReportLength(hid::ReportKind::Output), 64);
}

TEST_F(HeadsetFirmwareTest, SettingsAndPowerAnswerAtTheirOffsets) {
    const Bytes block(21, 0x5C);
    Bytes reply = host_.Send(0x01, 0, 0);
    EXPECT_EQ(reply[7], kStatusOk);
    reply = host_.Send(0x06, 21, 64, block);
    EXPECT_EQ(reply[7], kStatusOk);
    host_.Send(0x02, 1, 0);
    // Written at 64p, read back at 25p.
    reply = host_.Send(0x05, 21, 25);
    EXPECT_EQ(FramePayload(reply), block);
    EXPECT_EQ(Firmware([](auto& fw) { return fw.Block(1); }), block);
    reply = host_.Send(0x1A, 6, 0);
    EXPECT_EQ(FramePayload(reply), (Bytes{100, 0, 0, 0, 0, 0}));
    // Past the memory, and an unknown command: refused.
    EXPECT_EQ(host_.Send(0x05, 26, 250)[7], kStatusRejected);
    EXPECT_EQ(host_.Send(0x07, 4, 0)[7], kStatusRejected);
    EXPECT_EQ(Firmware([](auto& fw) { return fw.ConfigDepth(); }), 0);
}

TEST_F(HeadsetFirmwareTest, OutputReportsAreKeptInOrderAndOnlyValidOnesReachTheLights) {
    SendOutput(LightReport(0x22, 0xAA, 100));
    Bytes bad = LightReport(0x44, 0xAD, 50);
    bad[10] = 50;  // a seventh value where the second half has six
    SendOutput(bad);
    SendOutput(LightReport(0x44, 0xAF, 247));
    host_.Send(0x1A, 6, 0);  // answered after the three reports before it
    const Json::Value dump = device_->Dump();
    const Json::Value& memory = dump["memory"];
    const Json::Value& log = memory["outputReports"];
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0]["sequence"].asUInt64(), 1u);
    EXPECT_EQ(log[2]["sequence"].asUInt64(), 3u);
    EXPECT_FALSE(log[0].isMember("problem"));
    EXPECT_NE(log[1]["problem"].asString().find("byte 10"), std::string::npos);
    EXPECT_EQ(memory["outputReportsRejected"].asUInt64(), 1u);
    const auto frame = Firmware([](auto& fw) { return fw.Frame(); });
    EXPECT_EQ(frame[0][0][0], 100);   // red of light 0 on 0x22
    EXPECT_EQ(frame[1][7][0], 0);     // the refused report changed nothing
    EXPECT_EQ(frame[1][12][2], 247);  // blue of light 12 on 0x44
}

TEST_F(HeadsetFirmwareTest, ASyncActionSendsTheEventOnlyWhereTheDescriptorHasIt) {
    Json::Value action(Json::objectValue);
    action["action"] = "sync";
    std::string error;
    ASSERT_TRUE(device_->Act(action, error)) << error;
    const auto event = halvorn::testing::ReadPacket(host_.fd.Get(), 1000);
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, (Bytes{3, 0x01, 0x04}));

    HeadsetOptions quiet;
    quiet.eventReport = false;
    auto other = bus_.Plug("hd2", MakeHeadset(quiet));
    EXPECT_FALSE(other->Act(action, error));
    EXPECT_NE(error.find("no event report"), std::string::npos);
    const auto parse = hid::ParseReportDescriptor(other->Interfaces()[0].reportDescriptor);
    ASSERT_TRUE(parse.descriptor);
    EXPECT_EQ(parse.descriptor->collections[0].reportIds, (std::vector<uint8_t>{4, 0xFF}));
}

}  // namespace
}  // namespace halvorn::vdev
