// The I/O core on a real descriptor with packet semantics: one end of a
// SOCK_SEQPACKET pair, the other end played by the test.

#include "platform/hid/packet_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <numeric>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/hid/packet_device.h"
#include "platform/hid/report_descriptor.h"
#include "tools/vdev/keyboard_descriptors.h"

namespace halvorn::hid {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Far beyond any wait these tests expect to end early.
constexpr int kLongTimeoutMs = 10000;
// Tests PacketIo against one end of an AF_UNIX SOCK_SEQPACKET socket pair, with the test reading
// and writing packets on the other end, and then PacketDevice built on it from parsed report
// descriptors. SetUp makes a fresh pair, and MakeIo moves the host end into the PacketIo, so any
// direct use of host_ must come before that call. The PacketIo tests cover timeouts, Abort ending
// pending and later transfers, report ID filtering with a fixed deadline, peer close, truncation,
// large reports and waiting for room to write. The device tests cover adding and removing a report
// ID byte and the limits of a device without I/O.
constexpr auto kLongTimeout = std::chrono::milliseconds(kLongTimeoutMs);

class PacketIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        // SOCK_SEQPACKET keeps message boundaries, so each send arrives as one whole packet.
        // SOCK_CLOEXEC keeps the descriptors out of any child process.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        host_.Reset(fds[0]);
        peer_.Reset(fds[1]);
    }

    // Moves host_ into the new PacketIo. Tests that call fcntl or send on host_ do so before this
    // call.
    std::unique_ptr<PacketIo> MakeIo() { return std::make_unique<PacketIo>(std::move(host_)); }

    // MSG_NOSIGNAL stops a send to a closed peer from raising SIGPIPE. The assert requires the
    // whole packet to go out in a single send.
    void PeerSend(const Bytes& packet) {
        ASSERT_EQ(::send(peer_.Get(), packet.data(), packet.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(packet.size()));
    }

    // The next packet the host wrote, or nothing after `timeoutMs`.
    Bytes PeerReceive(int timeoutMs = 1000) {
        // A poll result other than one ready descriptor (a timeout or an error) gives an empty
        // vector. The 8192-byte buffer holds the largest packet sent here, which is 7488 bytes. A
        // failed recv also gives an empty vector.
        pollfd p{peer_.Get(), POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) return {};
        Bytes packet(8192);
        ssize_t n = ::recv(peer_.Get(), packet.data(), packet.size(), MSG_DONTWAIT);
        packet.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return packet;
    }

    UniqueFd host_;
    UniqueFd peer_;
};

// Fills `size` bytes counting up from `id`, so the first byte, where a report ID goes, is `id`.
// For example, Packet(4, 3) is {4, 5, 6}. The uint8_t values wrap after 255.
Bytes Packet(uint8_t id, std::size_t size) {
    Bytes p(size);
    std::iota(p.begin(), p.end(), id);
    return p;
}

TEST_F(PacketIoTest, ReadTimesOutOnSilentPeerAndLosesNoLaterPacket) {
    auto io = MakeIo();
    std::array<uint8_t, 64> buffer{};
    // got starts at 99 so the check below shows that a timeout resets it to 0.
    std::size_t got = 99;
    auto start = Clock::now();
    EXPECT_EQ(io->Read(buffer, got, 100), IoStatus::Timeout);
    EXPECT_GE(Clock::now() - start, 100ms);
    EXPECT_EQ(got, 0u);

    // No read stayed outstanding to swallow what comes next.
    PeerSend(Packet(4, 64));
    ASSERT_EQ(io->Read(buffer, got, 1000), IoStatus::Ok);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + got), Packet(4, 64));
    // With nothing queued, a zero timeout returns Timeout at once.
    EXPECT_EQ(io->Read(buffer, got, 0), IoStatus::Timeout);
}

TEST_F(PacketIoTest, AbortEndsPendingReadAtOnceAndStaysRaised) {
    // Both a long finite timeout and -1 (no limit) must be cut short by Abort. SetUp is run again
    // on every round because MakeIo used up the previous host_. This replaces the pair the fixture
    // already made.
    for (int timeout : {kLongTimeoutMs, -1}) {
        SCOPED_TRACE(timeout);
        SetUp();
        auto io = MakeIo();
        IoStatus status = IoStatus::Ok;
        auto start = Clock::now();
        std::jthread reader([&] {
            std::array<uint8_t, 64> buffer{};
            std::size_t got = 0;
            status = io->Read(buffer, got, timeout);
        });
        // The 50 ms pause lets the reader start waiting before Abort, so the test mostly covers a
        // read that is already pending.
        std::this_thread::sleep_for(50ms);
        io->Abort();
        reader.join();
        EXPECT_EQ(status, IoStatus::Cancelled);
        // Finishing well under kLongTimeout shows the read was ended by Abort and did not run out
        // its timeout.
        EXPECT_LT(Clock::now() - start, kLongTimeout);

        // Later transfers end too, even with a packet waiting.
        PeerSend(Packet(1, 8));
        std::array<uint8_t, 64> buffer{};
        std::size_t got = 0;
        EXPECT_TRUE(io->Aborted());
        EXPECT_EQ(io->Read(buffer, got, kLongTimeoutMs), IoStatus::Cancelled);
        EXPECT_EQ(io->Write(Packet(4, 64), got, kLongTimeoutMs), IoStatus::Cancelled);
        // An empty receive shows the cancelled Write put nothing on the socket.
        EXPECT_TRUE(PeerReceive(0).empty());
    }
}

TEST_F(PacketIoTest, ReadWithoutLimitWaitsForPacket) {
    auto io = MakeIo();
    std::jthread sender([this] {
        std::this_thread::sleep_for(50ms);
        PeerSend(Packet(2, 3));
    });
    std::array<uint8_t, 16> buffer{};
    std::size_t got = 0;
    // -1 waits without a limit. The sender waits 50 ms, so the packet arrives while the read is
    // blocked.
    ASSERT_EQ(io->Read(buffer, got, -1), IoStatus::Ok);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + got), Packet(2, 3));
}

TEST_F(PacketIoTest, ReadDropsPacketsOfOtherReportIds) {
    auto io = MakeIo();
    PeerSend(Packet(1, 17));
    PeerSend(Packet(4, 64));
    PeerSend(Packet(3, 3));
    PeerSend(Packet(4, 64));
    // Only packets whose first byte is in `accept` are delivered. Those with IDs 1 and 4 queued
    // ahead of ID 3 are dropped on the way to it, and the packet with ID 4 queued after it is
    // foreign too.
    const uint8_t accept[] = {3};
    std::array<uint8_t, 64> buffer{};
    std::size_t got = 0;
    ASSERT_EQ(io->Read(buffer, got, 1000, accept), IoStatus::Ok);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + got), Packet(3, 3));

    // Only foreign packets left: the deadline still holds.
    auto start = Clock::now();
    EXPECT_EQ(io->Read(buffer, got, 100, accept), IoStatus::Timeout);
    EXPECT_GE(Clock::now() - start, 100ms);
}

TEST_F(PacketIoTest, ForeignPacketsDuringWaitDoNotExtendDeadline) {
    auto io = MakeIo();
    // A packet of another collection every 20 ms for up to 3 s: a wait that
    // restarted its timeout on each would last as long as the sender.
    std::jthread sender([this](std::stop_token stop) {
        // At most 150 sends 20 ms apart, which is about 3 s. The jthread asks the loop to stop
        // when it is destroyed at the end of the test, so the sender never outlives the test by
        // long.
        for (int i = 0; i < 150 && !stop.stop_requested(); ++i) {
            PeerSend(Packet(1, 17));
            std::this_thread::sleep_for(20ms);
        }
    });
    const uint8_t accept[] = {3};
    std::array<uint8_t, 64> buffer{};
    std::size_t got = 0;
    auto start = Clock::now();
    EXPECT_EQ(io->Read(buffer, got, 200, accept), IoStatus::Timeout);
    auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, 200ms);
    // The 2 s upper bound is well below the sender's run time, so the 200 ms deadline must be
    // counted from the start of the call.
    EXPECT_LT(elapsed, 2s);
}

TEST_F(PacketIoTest, PeerGoneIsClosedAfterQueuedPackets) {
    auto io = MakeIo();
    PeerSend(Packet(4, 64));
    // Closing the peer after its send leaves that packet queued for the host to read.
    peer_.Reset();
    std::array<uint8_t, 64> buffer{};
    std::size_t got = 0;
    ASSERT_EQ(io->Read(buffer, got, 1000), IoStatus::Ok);  // nothing sent before is lost
    EXPECT_EQ(got, 64u);
    // Once the queue is drained, the closed peer shows up as Closed and not as a timeout.
    EXPECT_EQ(io->Read(buffer, got, kLongTimeoutMs), IoStatus::Closed);
    // A write to the vanished peer must not raise SIGPIPE either.
    EXPECT_EQ(io->Write(Packet(4, 64), got, 1000), IoStatus::Closed);
}

TEST_F(PacketIoTest, LongPacketIsCutToBuffer) {
    auto io = MakeIo();
    // With SEQPACKET, a read into a shorter buffer takes the start of the message and discards the
    // rest.
    PeerSend(Packet(4, 100));
    PeerSend(Packet(5, 2));
    std::array<uint8_t, 10> small{};
    std::size_t got = 0;
    ASSERT_EQ(io->Read(small, got, 1000), IoStatus::Ok);
    const Bytes head = Packet(4, 10);  // the first ten bytes of Packet(4, 100)
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(Bytes(small.begin(), small.end()), head);
    // The rest of the long packet is gone; the next read gets the next packet.
    ASSERT_EQ(io->Read(small, got, 1000), IoStatus::Ok);
    // The second packet is {5, 6}, which shows the remaining 90 bytes of the first packet were not
    // delivered.
    EXPECT_EQ(Bytes(small.begin(), small.begin() + got), Packet(5, 2));
}

// Touchscreens send vendor reports of several kilobytes.
TEST_F(PacketIoTest, ReportOfSeveralKilobytesArrivesWhole) {
    auto io = MakeIo();
    const Bytes report = Packet(7, 7488);
    PeerSend(report);
    // The buffer is exactly the report's size, so the read must deliver all 7488 bytes and not
    // stop at some smaller limit.
    Bytes buffer(7488);
    std::size_t got = 0;
    ASSERT_EQ(io->Read(buffer, got, 1000), IoStatus::Ok);
    EXPECT_EQ(got, 7488u);
    EXPECT_EQ(buffer, report);
}

TEST_F(PacketIoTest, WriteSendsOnePacket) {
    auto io = MakeIo();
    std::size_t sent = 0;
    ASSERT_EQ(io->Write(Packet(4, 64), sent, 1000), IoStatus::Ok);
    // `sent` reports the packet's full length.
    EXPECT_EQ(sent, 64u);
    EXPECT_EQ(PeerReceive(), Packet(4, 64));
    EXPECT_EQ(io->Write({}, sent, 1000), IoStatus::Error);  // would read as end of file
}

TEST_F(PacketIoTest, WriteWaitsForRoomUntilTimeoutOrAbort) {
    // Fill the host's send queue while the peer reads nothing.
    ASSERT_EQ(::fcntl(host_.Get(), F_SETFL, O_NONBLOCK), 0);
    Bytes packet = Packet(4, 64);
    while (::send(host_.Get(), packet.data(), packet.size(), MSG_DONTWAIT) > 0) {
    }
    auto io = MakeIo();
    std::size_t sent = 0;
    auto start = Clock::now();
    // With the queue still full, the write can only end when its 100 ms timeout runs out.
    EXPECT_EQ(io->Write(packet, sent, 100), IoStatus::Timeout);
    EXPECT_GE(Clock::now() - start, 100ms);

    IoStatus status = IoStatus::Ok;
    std::jthread writer([&] {
        std::size_t n = 0;
        status = io->Write(packet, n, kLongTimeoutMs);
    });
    std::this_thread::sleep_for(50ms);
    // A write that is waiting for room is also ended by Abort.
    io->Abort();
    writer.join();
    EXPECT_EQ(status, IoStatus::Cancelled);
}

TEST_F(PacketIoTest, WriteGoesOutOnceRoomIsMade) {
    ASSERT_EQ(::fcntl(host_.Get(), F_SETFL, O_NONBLOCK), 0);
    Bytes filler = Packet(1, 64);
    int queued = 0;
    while (::send(host_.Get(), filler.data(), filler.size(), MSG_DONTWAIT) > 0) ++queued;
    auto io = MakeIo();
    // After 50 ms the peer reads every queued filler, which gives the blocked Write room. Each
    // PeerReceive waits at most its default one second.
    std::jthread drain([&] {
        std::this_thread::sleep_for(50ms);
        for (int i = 0; i < queued; ++i) PeerReceive();
    });
    std::size_t sent = 0;
    EXPECT_EQ(io->Write(Packet(4, 64), sent, kLongTimeoutMs), IoStatus::Ok);
}

class PacketDeviceTest : public PacketIoTest {
protected:
    // Parses the descriptor. If parsing fails, the test records the error text and gets null.
    // `collectionIndex` is zero-based, and collectionIndex + 1 is passed as the collection number,
    // so index 3 reports number 4. With `withIo` false the device gets no PacketIo.
    std::unique_ptr<PacketDevice> MakeDevice(std::span<const uint8_t> descriptorBytes,
                                             int collectionIndex, bool withIo = true) {
        DescriptorParse parse = ParseReportDescriptor(descriptorBytes);
        EXPECT_TRUE(parse.descriptor.has_value()) << DescriptorErrorText(parse.error);
        if (!parse.descriptor) return nullptr;
        return std::make_unique<PacketDevice>(
            withIo ? MakeIo() : nullptr, Attributes{0x3A17, 0x6E21, 0x0105},
            std::move(*parse.descriptor), collectionIndex, 1, collectionIndex + 1);
    }
};

// The boot keyboard descriptor has no report IDs. Read puts a 0 byte in front, so the 8 key bytes
// fill the 9-byte buffer.
TEST_F(PacketDeviceTest, WithoutReportIdsReadPrependsAndWriteStripsZeroByte) {
    auto device = MakeDevice(vdev::kKeyboardBootDescriptor, 0);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->Caps().usagePage, 0x01);
    EXPECT_EQ(device->Caps().usage, 0x06);

    const Bytes keys = {0x02, 0x00, 0x04, 0, 0, 0, 0, 0};
    PeerSend(keys);
    std::array<uint8_t, 9> buffer{};
    std::size_t got = 0;
    ASSERT_EQ(device->Read(buffer, got, 1000), IoStatus::Ok);
    Bytes expected = {0x00};
    expected.insert(expected.end(), keys.begin(), keys.end());
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + got), expected);

    std::size_t sent = 0;
    // Write removes the leading 0 and sends only {0x05}, but `sent` counts both bytes the caller
    // passed in.
    ASSERT_EQ(device->Write(Bytes{0x00, 0x05}, sent, 1000), IoStatus::Ok);
    EXPECT_EQ(sent, 2u);
    EXPECT_EQ(PeerReceive(), Bytes{0x05});
    // A leading byte other than 0 names a report this descriptor cannot have.
    EXPECT_EQ(device->Write(Bytes{0x01, 0x05}, sent, 1000), IoStatus::Error);
    EXPECT_TRUE(PeerReceive(0).empty());
}

TEST_F(PacketDeviceTest, ReadDeliversOnlyItsCollectionsReports) {
    // Collection index 2 of the composite descriptor uses only report ID 3. Packets with IDs 1, 4
    // and 2 are dropped, so after the one match the next read times out.
    auto device = MakeDevice(vdev::kKeyboardCompositeDescriptor, 2);  // "&col03"
    ASSERT_TRUE(device);
    EXPECT_EQ(device->Caps().usagePage, 0x0C);
    EXPECT_EQ(device->Caps().reportIds, Bytes{3});

    PeerSend(Packet(1, 17));
    PeerSend(Packet(4, 64));
    PeerSend(Bytes{3, 0x01, 0x04});
    PeerSend(Packet(2, 2));
    std::array<uint8_t, 64> buffer{};
    std::size_t got = 0;
    ASSERT_EQ(device->Read(buffer, got, 1000), IoStatus::Ok);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + got), (Bytes{3, 0x01, 0x04}));
    EXPECT_EQ(device->Read(buffer, got, 100), IoStatus::Timeout);
}

// When the collection uses report IDs, the leading byte is kept. Write and SetOutputReport both
// send the 64-byte packet, ID byte included, exactly as given.
TEST_F(PacketDeviceTest, WithReportIdsWriteAndOutputReportSendReportUnchanged) {
    auto device = MakeDevice(vdev::kKeyboardCompositeDescriptor, 3);  // "&col04"
    ASSERT_TRUE(device);
    EXPECT_EQ(device->Caps().ReportLength(ReportKind::Output), 64);
    std::size_t sent = 0;
    ASSERT_EQ(device->Write(Packet(4, 64), sent, 1000), IoStatus::Ok);
    EXPECT_EQ(PeerReceive(), Packet(4, 64));
    ASSERT_EQ(device->SetOutputReport(Packet(4, 64)), IoStatus::Ok);
    EXPECT_EQ(PeerReceive(), Packet(4, 64));
}

// With no I/O the device still answers from its descriptor and attributes. Every transfer returns
// Error, and Abort must return normally.
TEST_F(PacketDeviceTest, DescriptionOnlyDeviceDescribesButCannotTransfer) {
    auto device = MakeDevice(vdev::kKeyboardCompositeDescriptor, 3, /*withIo=*/false);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->Caps().usagePage, 0xFF1C);
    EXPECT_EQ(device->GetAttributes().vendorId, 0x3A17);
    EXPECT_EQ(device->CollectionNumber(), 4);
    std::array<uint8_t, 64> buffer{};
    std::size_t got = 0;
    EXPECT_EQ(device->Read(buffer, got, 0), IoStatus::Error);
    EXPECT_EQ(device->Write(Packet(4, 64), got, 0), IoStatus::Error);
    EXPECT_EQ(device->SetOutputReport(Packet(4, 64)), IoStatus::Error);
    device->Abort();
}

}  // namespace
}  // namespace halvorn::hid
