// The receivers: link query, 24-byte radio packets, a device out of reach;
// at the protocol level and through the host's report protocol.

#include "tools/vdev/receiver_firmware.h"

#include <gtest/gtest.h>

#include <thread>

#include "device/report_protocol.h"
#include "platform/hid/virtual_backend.h"
#include "tests/support/firmware_connection.h"
#include "tools/vdev/firmware_factory.h"
#include "tools/vdev/keyboard_firmware.h"
#include "tools/vdev/mouse_firmware.h"
#include "tools/vdev/protocol_frame.h"
#include "tools/vdev/vdev_identifiers.h"
#include "tools/vdev/virtual_bus.h"

namespace halvorn::vdev {
namespace {

using halvorn::testing::Bytes;
using halvorn::testing::FirmwareConnection;
using halvorn::testing::FramePayload;

// Names the device plugged as "rx" in the form the host's virtual backend opens it; only the
// report-protocol test uses it, on the receiver channel.
constexpr const char* kMouseReceiverPath = "virtual:rx#vid_3a17&pid_6e32&mi_01&col04";

// Each test starts with a mouse receiver plugged as "rx" and host_ connected to its interface 1;
// Plug can swap in another kind under the same name.
class ReceiverFirmwareTest : public ::testing::Test {
protected:
    // Builds the firmware by kind through MakeFirmware, and a null result ends the test with
    // MakeFirmware's error. The receiver is then plugged as "rx" and host_ is reconnected to
    // interface 1, so host_ always talks to the device just plugged.
    void Plug(const char* kind, Json::Value options = Json::Value(Json::objectValue)) {
        std::string error;
        auto firmware = MakeFirmware(kind, options, error);
        ASSERT_NE(firmware, nullptr) << error;
        // Frees the name "rx", which SetUp's receiver holds when a test plugs a second kind.
        bus_.Unplug("rx");
        device_ = bus_.Plug("rx", std::move(firmware));
        host_.fd = bus_.Connect("rx", 1);
        ASSERT_TRUE(host_.fd.Valid());
    }
    void SetUp() override { Plug("mouse-receiver"); }

    // Sends the receiver its "reach" action; the tests below show that out of reach, the link
    // query answers 0x00 and every other request is answered as unreachable.
    void SetReach(bool in) {
        Json::Value action(Json::objectValue);
        action["action"] = "reach";
        action["in"] = in;
        std::string error;
        ASSERT_TRUE(device_->Act(action, error)) << error;
    }

    // Runs fn on the mouse inside the receiver while WithFirmware holds the firmware and returns
    // what fn returns, so fn must return a value (hence the `return 0` below). Both casts assume a
    // mouse receiver is plugged, which holds after SetUp but not after Plug("keyboard-receiver").
    template <typename F>
    auto Mouse(F&& fn) {
        return device_->WithFirmware([&](Firmware& fw) {
            return fn(static_cast<MouseFirmware&>(static_cast<ReceiverFirmware&>(fw).Device()));
        });
    }

    // The protocol requests the receiver received: command, length, offset.
    std::vector<std::tuple<int, int, int>> Requests() {
        std::vector<std::tuple<int, int, int>> out;
        for (const ReceivedReport& r : device_->Requests()) {
            // Only 64-byte requests whose first byte is 4 are kept; any other report the receiver
            // received is skipped.
            if (r.data.size() == 64 && r.data[0] == 4) {
                // Byte 3 is the command, byte 4 the length, and bytes 5 and 6 the offset in
                // little-endian order: bytes 0x18 and 0x01 give 0x118 = 280.
                out.emplace_back(r.data[3], r.data[4], r.data[5] | r.data[6] << 8);
            }
        }
        return out;
    }

    VirtualBus bus_;
    std::shared_ptr<VirtualDevice> device_;
    FirmwareConnection host_;
};

// Vendor and product IDs are the receiver's own, yet it exposes as many interfaces as a bare
// MouseFirmware and its dump names the wrapped device kind.
TEST_F(ReceiverFirmwareTest, PresentsItsOwnIdentifiersAndTheMousesInterfaces) {
    EXPECT_EQ(device_->Kind(), "mouse-receiver");
    EXPECT_EQ(device_->GetAttributes().vendorId, kEmulatorVendorId);
    EXPECT_EQ(device_->GetAttributes().productId, kMouseReceiverProductId);
    EXPECT_EQ(device_->Interfaces().size(), MouseFirmware().Interfaces().size());
    EXPECT_EQ(device_->Dump()["memory"]["deviceKind"].asString(), "mouse");
}

TEST_F(ReceiverFirmwareTest, LinkQueryAnswersFfInReachAndZeroOutOfReach) {
    // Going back in reach after being out shows the link state is not latched.
    for (bool in : {true, false, true}) {
        SetReach(in);
        // In each reply, byte 3 echoes the command, byte 7 holds the status and byte 8 the link
        // state.
        Bytes reply = host_.Send(0xAA, 0, 0);
        EXPECT_EQ(reply[3], 0xAA);
        EXPECT_EQ(reply[7], kStatusOk);
        EXPECT_EQ(reply[8], in ? 0xFF : 0x00) << in;
    }
}

TEST_F(ReceiverFirmwareTest, PassesTwentyFourByteChunksAndRefusesLargerOnesButTheRecoilBlock) {
    // The 34-byte information block: 24 then 10 bytes.
    Bytes info = host_.ReadChunked(0x03, 34, 24);
    // ReadChunked(command, total, chunk) splits the 34 bytes into requests of 24 and 10.
    ASSERT_EQ(info.size(), 34u);
    EXPECT_EQ(info[2], 2);  // a mouse
    // A 66-byte settings record in 24, 24 and 18 bytes lands in the mouse.
    Bytes record(66);
    // Each byte holds its index plus one (the last is 66), so a chunk written at the wrong place
    // or out of order shows up in the comparison below.
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i + 1);
    record[0] = 0;
    // WriteChunked returns nothing on success; the 66 bytes go at offsets 128, 152 and 176 and
    // must land in settings memory 128 up to 194.
    EXPECT_EQ(host_.WriteChunked(0x06, record, 24, 128), std::nullopt);
    Mouse([&](auto& ms) {
        EXPECT_EQ(Bytes(ms.SettingsMemory().begin() + 128, ms.SettingsMemory().begin() + 194),
                  record);
        return 0;
    });
    // A 25-byte payload does not fit a radio packet: bad frame, the mouse
    // never sees it.
    Bytes before = Mouse([](auto& ms) { return ms.SettingsMemory(); });
    // 25 bytes is one more than a radio packet holds, so the receiver refuses the frame itself.
    Bytes reply = host_.Send(0x06, 25, 256, Bytes(25, 0xEE));
    EXPECT_EQ(reply[3], 0x06);
    EXPECT_EQ(reply[7], kStatusBadFrame);
    // A read asking for more than 24 bytes in one frame is refused the same way.
    EXPECT_EQ(host_.Send(0x03, 34, 0)[7], kStatusBadFrame);
    // The settings memory is compared whole, so no byte of the refused write reached the mouse.
    EXPECT_EQ(Mouse([](auto& ms) { return ms.SettingsMemory(); }), before);
    // The recoil block goes in 56-byte packets on either connection.
    Bytes shoot = {0xAA, 0x55, 40, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0, 28, 0,
                   32,   0,    36, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0,  0};
    // The 40-byte block fits in one 56-byte packet; its little-endian length 40 sits at bytes 2
    // and 3, and the offsets 24, 28, 32 and 36 sit at bytes 16 to 23.
    EXPECT_EQ(host_.WriteChunked(0x17, shoot, 56), std::nullopt);
    EXPECT_TRUE(Mouse([](auto& ms) { return ms.Shoot().BlockValid(); }));
}

TEST_F(ReceiverFirmwareTest, OutOfReachEveryRequestButTheLinkQueryIsAnsweredUnreachable) {
    // The mouse's memory is captured before going out of reach, so it can be compared afterwards.
    const Json::Value memoryBefore = device_->Dump()["memory"]["device"];
    SetReach(false);
    struct Request {
        uint8_t command;
        uint8_t length;
        uint16_t offset;
        Bytes payload;
    };
    // Ten requests of different commands, reads and writes alike; each is answered with 0xAA in
    // byte 3, the link query's command, rather than with its own.
    const Request requests[] = {
        {0x01, 0, 0, {}},
        {0x03, 24, 0, {}},
        {0x05, 1, 0, {}},
        {0x06, 3, 128, {9, 9, 9}},
        {0x07, 24, 0, {}},
        {0x09, 3, 0, {0x20, 0, 4}},
        {0x15, 4, 0, {0xAA, 0x55, 16, 0}},
        {0x17, 2, 0, {0xAA, 0x55}},
        {0x1A, 6, 0, {}},
        {0x02, 0, 0, {}},
    };
    for (const Request& r : requests) {
        Bytes reply = host_.Send(r.command, r.length, r.offset, r.payload);
        EXPECT_EQ(reply[3], 0xAA) << "command " << int(r.command);
    }
    // The mouse saw none of it.
    Json::Value memoryAfter = device_->Dump()["memory"];
    EXPECT_EQ(memoryAfter["device"], memoryBefore);
    // 10 is the number of requests above; the link queries sent while in reach are not counted.
    EXPECT_EQ(memoryAfter["unreachableAnswers"].asInt(), 10);
    EXPECT_EQ(memoryAfter["reach"].asString(), "out");

    // Back in reach, the same request is the mouse's again.
    SetReach(true);
    // The same 0x1A request now gets its own command echoed, so the mouse answers it again.
    EXPECT_EQ(host_.Send(0x1A, 6, 0)[3], 0x1A);
}

TEST_F(ReceiverFirmwareTest, TheMousesReportsAreLostOutOfReachAndDeliveredInReach) {
    Json::Value dpi(Json::objectValue);
    dpi["action"] = "dpi";
    dpi["stage"] = 2;
    std::string error;
    SetReach(false);
    std::vector<ReceivedReport> sent;
    // Act fills sent with the reports that reached the host; out of reach it stays empty even
    // though the action succeeds.
    ASSERT_TRUE(device_->Act(dpi, error, &sent)) << error;
    EXPECT_TRUE(sent.empty());
    // 50 ms is long enough to show that nothing was queued for the host.
    EXPECT_EQ(host_.NextInput(50), std::nullopt);
    EXPECT_EQ(Mouse([](auto& ms) { return ms.CurrentStage(0); }), 2);  // the mouse did switch

    SetReach(true);
    dpi["stage"] = 3;
    ASSERT_TRUE(device_->Act(dpi, error, &sent)) << error;
    // Once back in reach, the next DPI change reaches the host as its report.
    EXPECT_EQ(host_.NextInput(), (Bytes{3, 0x30, 0x11}));
}

TEST_F(ReceiverFirmwareTest, HostProtocolSeesTheLinkAndUnreachableThroughTheReceiver) {
    hid::VirtualBackend backend(bus_);
    ReportProtocol protocol(backend);
    // Opens the receiver channel through the virtual backend on the same bus, so ReportProtocol is
    // exercised unchanged against the emulated receiver.
    ASSERT_TRUE(protocol.ReceiverChannel().Open(kMouseReceiverPath, true, true, true, false));
    protocol.SetOpen(true);
    protocol.SetChannelMode(2);
    // Clears the requests received while the channel opened, so Requests() below shows only the
    // link query and the write.
    device_->ClearRequests();

    EXPECT_TRUE(protocol.QueryReceiverLink());
    Bytes record(66, 0x11);
    EXPECT_EQ(protocol.WriteMemory(record, 256), kResultOk);
    using Chunk = std::tuple<int, int, int>;
    // WriteMemory splits 66 bytes at offset 256 into 24, 24 and 18, at offsets 256, 280 and 304,
    // after the single link query.
    EXPECT_EQ(Requests(),
              (std::vector<Chunk>{{0xAA, 0, 0}, {6, 24, 256}, {6, 24, 280}, {6, 18, 304}}));

    SetReach(false);
    EXPECT_FALSE(protocol.QueryReceiverLink());
    // Out of reach, both a write and the power read come back as kResultUnreachable instead of a
    // protocol error.
    EXPECT_EQ(protocol.WriteMemory(record, 0), kResultUnreachable);
    std::array<uint8_t, 6> power{};
    EXPECT_EQ(protocol.ReadPowerBlock(power, 0), kResultUnreachable);
}

TEST_F(ReceiverFirmwareTest, KeyboardReceiverWrapsAKeyboardOnItsBattery) {
    // Replaces the SetUp receiver; Mouse() must not be used after this, since the wrapped device
    // is now a keyboard.
    Plug("keyboard-receiver");
    EXPECT_EQ(device_->GetAttributes().productId, kKeyboardReceiverProductId);
    EXPECT_EQ(host_.Send(0xAA, 0, 0)[8], 0xFF);
    // The keyboard's 26-byte settings transfer in 24 and 2 bytes.
    Bytes settings(26, 0x07);
    // 26 settings bytes at offset 25 go as 24 bytes, then 2 bytes at offset 49.
    EXPECT_EQ(host_.WriteChunked(0x06, settings, 24, 25), std::nullopt);
    Bytes stored = device_->WithFirmware([](Firmware& fw) {
        return static_cast<KeyboardFirmware&>(static_cast<ReceiverFirmware&>(fw).Device())
            .SettingsMemory();
    });
    // Offsets 25 up to 51 of the keyboard's settings memory are exactly the 26 bytes written.
    EXPECT_EQ(Bytes(stored.begin() + 25, stored.begin() + 51), settings);
    EXPECT_EQ(FramePayload(host_.Send(0x1A, 6, 0)), (Bytes{90, 2, 0, 0, 0, 0}));

    SetReach(false);
    EXPECT_EQ(host_.Send(0xAA, 0, 0)[8], 0x00);
    // A write out of reach is answered as unreachable with 0xAA, just as through the mouse
    // receiver.
    EXPECT_EQ(host_.Send(0x06, 2, 25, {1, 2})[3], 0xAA);
}

TEST_F(ReceiverFirmwareTest, CableAndReceiverOfOneMouseShareItsMemoryUnderLoadFromBoth) {
    // The mouse is plugged on its own as "ms"; its firmware is then shared with the receiver built
    // next.
    std::shared_ptr<VirtualDevice> cable = bus_.Plug("ms", MakeMouse());
    std::string error;
    // With the cable's shared firmware, the receiver fronts the same mouse instead of making its
    // own, so both connections read and write one memory.
    auto firmware = MakeReceiver("mouse-receiver", Json::Value(Json::objectValue),
                                 cable->ShareFirmware(), error);
    ASSERT_NE(firmware, nullptr) << error;
    bus_.Unplug("rx");
    device_ = bus_.Plug("rx", std::move(firmware));
    FirmwareConnection wired{bus_.Connect("ms", 1)};
    FirmwareConnection radio{bus_.Connect("rx", 1)};
    ASSERT_TRUE(wired.fd.Valid());
    ASSERT_TRUE(radio.fd.Valid());

    // Each writes its own profile's block over and over while the other does.
    constexpr int kRounds = 50;
    // Each call makes kRounds writes of 66 bytes of one value at one base. The cable uses 56-byte
    // chunks (56 + 10) and the radio 24-byte chunks (24 + 24 + 18), so requests from the two
    // interleave mid-record.
    auto hammer = [](FirmwareConnection& host, uint16_t base, uint8_t value, std::size_t chunk) {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(host.WriteChunked(0x06, Bytes(66, value), chunk, base), std::nullopt);
        }
    };
    // The bases 128 and 256 do not overlap, so after both threads finish each block must hold only
    // its writer's value.
    std::thread onCable(hammer, std::ref(wired), 128, 0x11, 56);
    std::thread onRadio(hammer, std::ref(radio), 256, 0x22, 24);
    onCable.join();
    onRadio.join();
    // Each side reads the block the other side wrote, which proves the memory is shared rather
    // than copied.
    EXPECT_EQ(radio.ReadChunked(0x05, 66, 24, 128), Bytes(66, 0x11));
    EXPECT_EQ(wired.ReadChunked(0x05, 66, 56, 256), Bytes(66, 0x22));

    // The cable out, the mouse answers through the receiver alone.
    ASSERT_TRUE(bus_.Unplug("ms"));
    // With the cable unplugged, the receiver still answers from the shared mouse.
    EXPECT_EQ(radio.ReadChunked(0x05, 66, 24, 128), Bytes(66, 0x11));
}

}  // namespace
}  // namespace halvorn::vdev
