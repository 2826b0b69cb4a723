#pragma once

// A host's end of one connection to an emulated device's protocol
// interface: 64-byte requests written, replies and input reports read back.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/fs/unique_fd.h"
#include "tools/vdev/protocol_frame.h"

namespace halvorn::testing {

using Bytes = std::vector<uint8_t>;

inline constexpr int kFirmwareReplyWaitMs = 2000;

inline std::optional<Bytes> ReadPacket(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    Bytes packet(256);
    ssize_t n = ::recv(fd, packet.data(), packet.size(), 0);
    if (n <= 0) return std::nullopt;
    packet.resize(static_cast<std::size_t>(n));
    return packet;
}

inline uint16_t FrameOffset(const Bytes& frame) {
    return static_cast<uint16_t>(frame[5] | frame[6] << 8);
}

inline Bytes FramePayload(const Bytes& frame) {
    return {frame.begin() + 8, frame.begin() + 8 + std::min<std::size_t>(frame[4], 56)};
}

struct FirmwareConnection {
    UniqueFd fd;

    // Writes `request` and reads the next report (a reply or an input report).
    Bytes SendRaw(const Bytes& request) {
        EXPECT_EQ(::send(fd.Get(), request.data(), request.size(), 0),
                  static_cast<ssize_t>(request.size()));
        auto reply = ReadPacket(fd.Get(), kFirmwareReplyWaitMs);
        EXPECT_TRUE(reply.has_value()) << "no reply";
        return reply.value_or(Bytes(64, 0));
    }

    Bytes Send(uint8_t command, uint8_t length, uint16_t offset, const Bytes& payload = {}) {
        return SendRaw(vdev::BuildFrame(command, length, offset, 0, payload));
    }

    // A chunked read of `total` bytes; empty when a chunk was refused.
    Bytes ReadChunked(uint8_t command, std::size_t total, std::size_t chunk, uint16_t base = 0) {
        Bytes data;
        for (std::size_t p = 0; p < total; p += chunk) {
            auto length = static_cast<uint8_t>(std::min(chunk, total - p));
            Bytes reply = Send(command, length, static_cast<uint16_t>(base + p));
            if (reply[3] != command || reply[7] != vdev::kStatusOk) return {};
            Bytes part = FramePayload(reply);
            data.insert(data.end(), part.begin(), part.end());
        }
        return data;
    }

    // A chunked write; the first reply that is not an accepted answer to its
    // request (its status or command byte tells why), else nothing.
    std::optional<Bytes> WriteChunked(uint8_t command, const Bytes& data, std::size_t chunk,
                                      uint16_t base = 0) {
        for (std::size_t p = 0; p < data.size(); p += chunk) {
            std::size_t length = std::min(chunk, data.size() - p);
            Bytes part(data.begin() + static_cast<std::ptrdiff_t>(p),
                       data.begin() + static_cast<std::ptrdiff_t>(p + length));
            Bytes reply =
                Send(command, static_cast<uint8_t>(length), static_cast<uint16_t>(base + p), part);
            if (reply[3] != command || reply[7] != vdev::kStatusOk) return reply;
        }
        return std::nullopt;
    }

    // The next report the device sends by itself; nothing within `timeoutMs`.
    std::optional<Bytes> NextInput(int timeoutMs = kFirmwareReplyWaitMs) {
        return ReadPacket(fd.Get(), timeoutMs);
    }
};

}  // namespace halvorn::testing
