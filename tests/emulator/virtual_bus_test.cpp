// The emulator framework: connections, faults, input reports and plugging,
// seen from the host's end of the connections.

#include "tools/vdev/virtual_bus.h"

#include <gtest/gtest.h>
#include <json/writer.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/hid/hex_text.h"
#include "tools/vdev/keyboard_descriptors.h"
#include "tools/vdev/keyboard_firmware.h"
#include "tools/vdev/protocol_frame.h"

namespace halvorn::vdev {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr int kReplyWaitMs = 2000;
constexpr int kQuietMs = 100;  // how long "nothing arrives" is watched

enum class ReadResult { Packet, Nothing, EndOfFile };

// Waits up to timeoutMs for the socket to become readable, then does one recv into a 256-byte
// buffer and shrinks the buffer to the bytes received. A poll timeout or error and a failed recv
// both give Nothing. packet may be null when only the kind of result matters, and it is written
// only on Packet.
ReadResult ReadPacket(int fd, int timeoutMs, Bytes* packet = nullptr) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return ReadResult::Nothing;
    // 256 bytes is larger than any packet these tests expect: 64-byte replies and 3-byte input
    // reports.
    Bytes buffer(256);
    // poll also returns on a hang-up with no data. In that case this non-blocking recv yields 0,
    // which is how a closed device end turns into EndOfFile.
    ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n == 0) return ReadResult::EndOfFile;
    if (n < 0) return ReadResult::Nothing;
    buffer.resize(static_cast<std::size_t>(n));
    if (packet) *packet = std::move(buffer);
    return ReadResult::Packet;
}

// List gives one entry per interface, so a device counts as listed as soon as any of its
// interfaces carries the name.
bool Listed(VirtualBus& bus, const std::string& name) {
    auto list = bus.List();
    return std::any_of(list.begin(), list.end(), [&](auto& i) { return i.device == name; });
}

// Each test starts with a keyboard plugged as "kb" and fd_ connected to its protocol interface.
// Requests go out through Write and answers come back through Replies.
class VirtualBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // device_ holds its own shared pointer, so tests can still inspect firmware, faults and
        // dumps after the bus has unplugged the device.
        device_ = bus_.Plug("kb", MakeKeyboard());
        fd_ = bus_.Connect("kb", KeyboardFirmware::kProtocolInterface);
        ASSERT_TRUE(fd_.Valid());
    }

    // Builds a frame with BuildFrame(command, length, offset, 0, data) and requires that send
    // takes exactly 64 bytes, the frame size every request here uses.
    void Write(uint8_t command, uint8_t length = 0, uint16_t offset = 0, const Bytes& data = {}) {
        Bytes request = BuildFrame(command, length, offset, 0, data);
        ASSERT_EQ(::send(fd_.Get(), request.data(), request.size(), 0), 64);
    }

    // Every reply that arrives until the line stays quiet.
    std::vector<Bytes> Replies(int firstWaitMs = kReplyWaitMs) {
        std::vector<Bytes> replies;
        Bytes packet;
        // Only the first read waits firstWaitMs; each later one waits kQuietMs. For example, one
        // reply arriving after 5 ms makes the call return about 105 ms after it starts. A closed
        // connection also ends the loop.
        int wait = firstWaitMs;
        while (ReadPacket(fd_.Get(), wait, &packet) == ReadResult::Packet) {
            replies.push_back(packet);
            wait = kQuietMs;
        }
        return replies;
    }

    // Members are destroyed in reverse order: fd_ is closed first, then device_ is released, then
    // the bus.
    VirtualBus bus_;
    std::shared_ptr<VirtualDevice> device_;
    UniqueFd fd_;
};

// The keyboard has interfaces 0 and 1, and only interface 1 carries the ids and the composite
// descriptor. Connecting to interface 2 or to an unknown device gives an invalid fd.
TEST_F(VirtualBusTest, ListGivesEveryInterfaceWithItsDescriptor) {
    auto list = bus_.List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].device, "kb");
    EXPECT_EQ(list[0].interfaceNumber, 0);
    EXPECT_EQ(list[1].interfaceNumber, 1);
    EXPECT_EQ(list[1].attributes.vendorId, 0x3A17);
    EXPECT_EQ(list[1].attributes.productId, 0x6E21);
    EXPECT_EQ(list[1].reportDescriptor,
              Bytes(kKeyboardCompositeDescriptor.begin(), kKeyboardCompositeDescriptor.end()));
    EXPECT_FALSE(bus_.Connect("kb", 2).Valid());
    EXPECT_FALSE(bus_.Connect("nobody", 1).Valid());
}

// A taken name gets -2, then -3. Unplugging "kb" a second time fails because it is already
// unplugged. Names lists only plugged devices, and the freed "kb" is handed out again.
TEST_F(VirtualBusTest, NamesInUseGetASuffixAndFreedNamesAreReused) {
    EXPECT_EQ(bus_.Plug("kb", MakeKeyboard())->Name(), "kb-2");
    EXPECT_EQ(bus_.Plug("kb", MakeKeyboard())->Name(), "kb-3");
    EXPECT_TRUE(bus_.Unplug("kb"));
    EXPECT_FALSE(bus_.Unplug("kb"));
    EXPECT_EQ(bus_.Names(), (std::vector<std::string>{"kb-2", "kb-3"}));
    EXPECT_EQ(bus_.Plug("kb", MakeKeyboard())->Name(), "kb");
}

TEST_F(VirtualBusTest, FaultsChangeTheReplies) {
    struct Case {
        const char* what;
        Faults faults;
        // Expected replies: command byte and status of each.
        std::vector<std::pair<uint8_t, uint8_t>> replies;
    };
    // Byte 3 of a reply is its command and byte 7 its status. With strayReplies, an extra reply
    // carrying 0x02 arrives before the real one. With both wrongCommand and stray set, both
    // replies carry 0x02.
    const Case cases[] = {
        {"none", {}, {{0x01, 0x00}}},
        {"silent", {.silentReplies = 1}, {}},
        {"wrong command", {.wrongCommandReplies = 1}, {{0x02, 0x00}}},
        {"stray first", {.strayReplies = 1}, {{0x02, 0x00}, {0x01, 0x00}}},
        {"two foreign", {.wrongCommandReplies = 1, .strayReplies = 1}, {{0x02, 0}, {0x02, 0}}},
        {"reject ff", {.rejectReplies = 1}, {{0x01, 0xFF}}},
        {"reject fe", {.rejectReplies = 1, .rejectStatus = 0xFE}, {{0x01, 0xFE}}},
        {"unreachable", {.unreachableReplies = 1}, {{0xAA, 0x00}}},
    };
    for (const Case& c : cases) {
        device_->SetFaults(c.faults);
        Write(0x01);
        std::vector<std::pair<uint8_t, uint8_t>> got;
        // When no reply is expected, only 2*kQuietMs (200 ms) is waited instead of 2000 ms, so the
        // silent case stays short.
        for (const Bytes& reply : Replies(c.replies.empty() ? 2 * kQuietMs : kReplyWaitMs)) {
            ASSERT_EQ(reply.size(), 64u) << c.what;
            got.emplace_back(reply[3], reply[7]);
        }
        EXPECT_EQ(got, c.replies) << c.what;
        // Each fault is spent on one request: the next is answered plainly.
        Write(0x02);
        auto after = Replies();
        ASSERT_EQ(after.size(), 1u) << c.what;
        EXPECT_EQ(after[0][3], 0x02) << c.what;
        EXPECT_EQ(after[0][7], 0x00) << c.what;
    }
    // Every request is logged, answered or not.
    EXPECT_EQ(device_->Requests().size(), 2 * std::size(cases));
}

// The rejected request is still answered once, and the test expects settings byte 0 to still read
// 0, not the 4 it carried.
TEST_F(VirtualBusTest, RejectedWritesChangeNothing) {
    device_->SetFaults({.rejectReplies = 1});
    Write(0x06, 1, 0, {4});
    ASSERT_EQ(Replies().size(), 1u);
    // The static_cast holds only because the fixture builds the device with MakeKeyboard.
    EXPECT_EQ(device_->WithFirmware([](Firmware& fw) {
        return static_cast<KeyboardFirmware&>(fw).SettingsMemory()[0];
    }),
              0);
}

// With unplugAfterRequests = 2, the first two requests are answered and the third unplugs the
// device. Both fd_ (interface 1) and other (interface 0) must then see end of file.
TEST_F(VirtualBusTest, UnplugAfterRequestsEndsEveryConnection) {
    UniqueFd other = bus_.Connect("kb", 0);
    device_->SetFaults({.unplugAfterRequests = 2});
    Write(0x01);
    Write(0x07, 56, 0);
    EXPECT_EQ(Replies().size(), 2u);
    EXPECT_TRUE(Listed(bus_, "kb"));

    Write(0x09, 56, 0, Bytes(56, 1));  // the third request: no answer, the device is gone
    EXPECT_EQ(ReadPacket(fd_.Get(), kReplyWaitMs), ReadResult::EndOfFile);
    EXPECT_EQ(ReadPacket(other.Get(), kReplyWaitMs), ReadResult::EndOfFile);
    EXPECT_FALSE(device_->Plugged());
    EXPECT_FALSE(Listed(bus_, "kb"));
    EXPECT_TRUE(bus_.Names().empty());
    EXPECT_FALSE(bus_.Connect("kb", 1).Valid());
    // The key table was not written, and the device can still be dumped.
    EXPECT_FALSE(device_->WithFirmware([](Firmware& fw) {
        auto& kb = static_cast<KeyboardFirmware&>(fw);
        return kb.KeyTable() != kb.FactoryKeyTable();
    }));
    // Find still returns the unplugged device even though Names is empty. Its dump logs all three
    // requests, the unanswered one included.
    Json::Value dump = bus_.Find("kb")->Dump();
    EXPECT_FALSE(dump["plugged"].asBool());
    EXPECT_EQ(dump["requests"].size(), 3u);
}

TEST_F(VirtualBusTest, ExplicitUnplugIsSeenAsEndOfFile) {
    EXPECT_TRUE(bus_.Unplug("kb"));
    EXPECT_EQ(ReadPacket(fd_.Get(), kReplyWaitMs), ReadResult::EndOfFile);
    EXPECT_TRUE(bus_.List().empty());
    // The device is already unplugged, so this report has no connection to go to.
    device_->SendInputReport(1, KeyboardFirmware::ConsumerReport(0x401));  // ignored, no crash
}

// The report is sent on interface 1, so it reaches fd_ and consumer but not boot on interface 0.
TEST_F(VirtualBusTest, InputReportsReachOnlyTheirInterfacesConnections) {
    UniqueFd boot = bus_.Connect("kb", 0);
    UniqueFd consumer = bus_.Connect("kb", 1);
    ASSERT_TRUE(boot.Valid() && consumer.Valid());
    device_->SendInputReport(1, KeyboardFirmware::ConsumerReport(0x1002));
    for (int fd : {fd_.Get(), consumer.Get()}) {
        Bytes packet;
        ASSERT_EQ(ReadPacket(fd, kReplyWaitMs, &packet), ReadResult::Packet);
        // ConsumerReport(0x1002) arrives as 3 followed by the usage's low byte 0x02 and high byte
        // 0x10.
        EXPECT_EQ(packet, (Bytes{3, 0x02, 0x10}));
    }
    EXPECT_EQ(ReadPacket(boot.Get(), kQuietMs), ReadResult::Nothing);

    // Replies go to every connection of the interface, as on a hidraw node.
    Write(0x01);
    EXPECT_EQ(ReadPacket(consumer.Get(), kReplyWaitMs), ReadResult::Packet);
    EXPECT_EQ(ReadPacket(boot.Get(), kQuietMs), ReadResult::Nothing);
}

TEST_F(VirtualBusTest, AClosedConnectionIsDroppedAndTheOthersGoOn) {
    // Each pass opens a connection, sends 0x01 and closes it at the end of the loop body. The
    // device must keep serving the remaining connection.
    for (int i = 0; i < 3; ++i) {
        UniqueFd gone = bus_.Connect("kb", 1);
        Bytes request = BuildFrame(0x01, 0, 0, 0);
        ASSERT_EQ(::send(gone.Get(), request.data(), request.size(), 0), 64);
    }  // closed with a reply possibly still in flight
    Write(0x02);
    // Replies go to every connection of the interface, so fd_ receives three replies to 0x01 plus
    // one to 0x02.
    auto replies = Replies();
    // Ours sees the replies to all four requests (3 begin, 1 end).
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(std::count_if(replies.begin(), replies.end(), [](auto& r) { return r[3] == 0x02; }),
              1);
}

TEST_F(VirtualBusTest, LatencyDelaysEachReplyAndDoesNotDelayStopping) {
    device_->SetFaults({.latency = 30ms});
    auto start = std::chrono::steady_clock::now();
    Write(0x01);
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);  // in and out

    // Built directly rather than through the bus, so that resetting the pointer destroys the
    // device while its service thread sleeps.
    auto slow = std::make_unique<VirtualDevice>("slow", MakeKeyboard());
    UniqueFd fd = slow->Connect(1);
    slow->SetFaults({.latency = 10s});
    Bytes request = BuildFrame(0x01, 0, 0, 0);
    ASSERT_EQ(::send(fd.Get(), request.data(), request.size(), 0), 64);
    std::this_thread::sleep_for(50ms);  // the service thread starts waiting out the latency
    start = std::chrono::steady_clock::now();
    slow.reset();  // must not wait out the 10 s
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // Destroying the device closes its connections.
    EXPECT_EQ(ReadPacket(fd.Get(), kReplyWaitMs), ReadResult::EndOfFile);
}

// What the keyboard keeps while unplugged: the memory the host writes.
Json::Value KeptMemory(VirtualDevice& device) {
    // Copies five fields of the dump's "memory" object and leaves out the others, such as
    // configDepth and hostLightControl, which the tests check separately.
    Json::Value memory = device.Dump()["memory"];
    Json::Value kept(Json::objectValue);
    for (const char* key : {"settings", "keyTable", "keyMask", "macroMemory", "macroBlockValid"}) {
        kept[key] = memory[key];
    }
    return kept;
}

TEST_F(VirtualBusTest, ReplugBringsTheMemoryBackAndResetTheFactorys) {
    const Json::Value factory = KeptMemory(*device_);
    const Bytes macroBlock = {0xAA, 0x55, 26, 0, 1, 0, 0, 0, 0, 0, 0,    0, 0, 0,
                              0,    0,    18, 0, 1, 0, 0, 0, 0, 0, 0x84, 4};  // one 4-byte event
    // Twenty-six bytes of 3 at offset 25 cover settings bytes 25 to 50. The later read at offset
    // 26 therefore expects 3.
    Write(0x06, 26, 25, Bytes(26, 3));
    Write(0x09, 3, 0, {0x20, 0, 0x05});
    Write(0x0B, 21, 0, Bytes(21, 0x11));
    Write(0x15, static_cast<uint8_t>(macroBlock.size()), 0, macroBlock);
    Write(0x01);  // an exchange left open by the unplug
    ASSERT_EQ(Replies().size(), 5u);
    const Json::Value written = KeptMemory(*device_);
    ASSERT_NE(written, factory);
    ASSERT_TRUE(written["macroBlockValid"].asBool());

    // Replug returns nullptr for a device that is still plugged and for an unknown name. After an
    // unplug it returns the same device object.
    EXPECT_EQ(bus_.Replug("kb"), nullptr);  // still plugged
    ASSERT_TRUE(bus_.Unplug("kb"));
    EXPECT_EQ(ReadPacket(fd_.Get(), kReplyWaitMs), ReadResult::EndOfFile);
    EXPECT_EQ(bus_.Replug("nobody"), nullptr);
    ASSERT_EQ(bus_.Replug("kb"), device_);
    EXPECT_TRUE(device_->Plugged());
    EXPECT_TRUE(Listed(bus_, "kb"));
    EXPECT_EQ(KeptMemory(*device_), written);
    // Power came back: no exchange is open any more.
    EXPECT_EQ(device_->Dump()["memory"]["configDepth"].asInt(), 0);

    // The host reaches it again, and it sends a reset's report only while plugged.
    fd_ = bus_.Connect("kb", KeyboardFirmware::kProtocolInterface);
    ASSERT_TRUE(fd_.Valid());
    Write(0x05, 1, 26);
    auto replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0][8], 3);
    std::vector<ReceivedReport> sent;
    // A reset while plugged restores the factory memory and sends one consumer report with
    // kSyncUsage, which also arrives on fd_.
    ASSERT_TRUE(bus_.Reset("kb", &sent));
    EXPECT_EQ(KeptMemory(*device_), factory);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, KeyboardFirmware::ConsumerReport(KeyboardFirmware::kSyncUsage));
    Bytes packet;
    ASSERT_EQ(ReadPacket(fd_.Get(), kReplyWaitMs, &packet), ReadResult::Packet);
    EXPECT_EQ(packet, sent[0].data);

    // Unplugged, a reset changes the memory the next plug finds and sends nothing.
    Write(0x06, 26, 25, Bytes(26, 3));
    ASSERT_EQ(Replies().size(), 1u);
    // A reset while unplugged sends nothing, but the factory memory is what the next Replug finds.
    ASSERT_TRUE(bus_.Unplug("kb"));
    sent.clear();
    ASSERT_TRUE(bus_.Reset("kb", &sent));
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(device_->Plugged());
    ASSERT_NE(bus_.Replug("kb"), nullptr);
    EXPECT_EQ(KeptMemory(*device_), factory);
    EXPECT_FALSE(bus_.Reset("nobody"));
}

// A sleep takes what the host drives (its light control, an open exchange)
// and leaves the memory; a power loss takes the settings too, back to the
// factory's, and leaves what is in flash. Both keep the device connected.
TEST_F(VirtualBusTest, SleepAndPowerLossDropWhatTheDeviceKeepsOnlyWhilePowered) {
    const Json::Value factory = KeptMemory(*device_);
    // Both passes use the same device. The second pass writes again, so it starts from the state
    // the sleep left.
    for (const bool powerLoss : {false, true}) {
        SCOPED_TRACE(powerLoss ? "power-loss" : "sleep");
        Write(0x06, 26, 25, Bytes(26, 3));
        Write(0x09, 3, 0, {0x20, 0, 0x05});
        Write(0x1C);
        Write(0x01);
        // The four requests leave hostLightControl set and an exchange open. Both must be cleared
        // by either action.
        ASSERT_EQ(Replies().size(), 4u);
        const Json::Value written = KeptMemory(*device_);
        ASSERT_TRUE(device_->Dump()["memory"]["hostLightControl"].asBool());

        Json::Value action(Json::objectValue);
        action["action"] = powerLoss ? "power-loss" : "sleep";
        std::string error;
        ASSERT_TRUE(device_->Act(action, error)) << error;

        const Json::Value memory = device_->Dump()["memory"];
        EXPECT_FALSE(memory["hostLightControl"].asBool());
        EXPECT_EQ(memory["configDepth"].asInt(), 0);
        const Json::Value kept = KeptMemory(*device_);
        // After a sleep, settings keep the written 3s. After a power loss they return to factory
        // values. The key table is kept both times.
        EXPECT_EQ(kept["settings"], powerLoss ? factory["settings"] : written["settings"]);
        EXPECT_EQ(kept["keyTable"], written["keyTable"]);
        // Still connected: the host's next request is answered.
        Write(0x05, 1, 26);
        auto replies = Replies();
        ASSERT_EQ(replies.size(), 1u);
        const auto settings = hid::ParseHexText(kept["settings"].asString());
        ASSERT_TRUE(settings && settings->size() > 26);
        // Reply byte 8 must match settings byte 26: 3 after the sleep, the factory byte after the
        // power loss.
        EXPECT_EQ(replies[0][8], (*settings)[26]);
    }
    ASSERT_TRUE(bus_.Unplug("kb"));
    std::string error;
    Json::Value sleep(Json::objectValue);
    sleep["action"] = "sleep";
    // Act refuses the action once the device is unplugged.
    EXPECT_FALSE(device_->Act(sleep, error));
}

TEST_F(VirtualBusTest, ResetKeepsTheBuildAndANewDeviceUnderTheNameBringsItsOwnMemory) {
    // A reset restores the factory memory of this device's own build, and its info still matches a
    // freshly made keyboard with the same options.
    KeyboardOptions small{.keyCount = 104, .macroUnits = 2, .effect = 7};
    auto other = bus_.Plug("small", MakeKeyboard(small));
    const Json::Value factory = KeptMemory(*other);
    UniqueFd fd = bus_.Connect("small", KeyboardFirmware::kProtocolInterface);
    Bytes request = BuildFrame(0x06, 26, 25, 0, Bytes(26, 3));
    ASSERT_EQ(::send(fd.Get(), request.data(), request.size(), 0), 64);
    ASSERT_EQ(ReadPacket(fd.Get(), kReplyWaitMs), ReadResult::Packet);
    ASSERT_TRUE(bus_.Reset("small"));
    EXPECT_EQ(KeptMemory(*other), factory);
    EXPECT_EQ(other->Dump()["memory"]["info"], MakeKeyboard(small)->DumpMemory()["info"]);

    // Plugging a new keyboard under a freed name replaces the one kept there.
    Write(0x06, 26, 25, Bytes(26, 5));
    ASSERT_EQ(Replies().size(), 1u);
    ASSERT_TRUE(bus_.Unplug("kb"));
    // The new device replaces the one kept under "kb", so its memory is the small build's factory
    // memory, not the 5s written to the old one.
    auto fresh = bus_.Plug("kb", MakeKeyboard(small));
    EXPECT_NE(fresh, device_);
    EXPECT_EQ(bus_.Find("kb"), fresh);
    EXPECT_EQ(KeptMemory(*fresh), factory);
}

TEST_F(VirtualBusTest, ModifyFaultsChangesOnlyWhatItTouches) {
    device_->SetFaults({.strayReplies = 2, .latency = 1ms});
    // ModifyFaults applies the lambda to the current faults and returns the result, so fields the
    // lambda leaves alone keep their earlier values.
    Faults after = device_->ModifyFaults([](Faults& f) { f.silentReplies = 1; });
    EXPECT_EQ(after.strayReplies, 2);
    EXPECT_EQ(after.silentReplies, 1);
    EXPECT_EQ(after.latency, 1ms);
}

}  // namespace
}  // namespace halvorn::vdev
