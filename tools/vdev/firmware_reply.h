#pragma once

// What every protocol firmware shares: the reply to one request, reads and
// writes of a memory area by offset and length, and the consumer reports the
// devices send on their input collection.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/vdev/firmware.h"
#include "tools/vdev/protocol_frame.h"

namespace halvorn::vdev {

struct FirmwareReply {
    uint8_t status = kStatusOk;
    std::vector<uint8_t> data;  // payload of a read
};

// The verdict on a complete block the host wrote (macros, recoil patterns).
struct BlockCheck {
    bool valid = false;
    std::string problem;  // empty when valid
};

inline FirmwareReply RejectedReply() { return {kStatusRejected, {}}; }

inline bool InMemory(uint16_t offset, std::size_t length, std::size_t size) {
    return static_cast<std::size_t>(offset) + length <= size;
}

// `length` bytes from `offset`; refused when they run past the memory.
inline FirmwareReply ReadFrom(std::span<const uint8_t> memory, uint16_t offset,
                              std::size_t length) {
    if (!InMemory(offset, length, memory.size())) return RejectedReply();
    auto first = memory.begin() + offset;
    return {kStatusOk, {first, first + static_cast<std::ptrdiff_t>(length)}};
}

// The payload stored at `offset`; refused, with nothing stored, when it runs
// past the memory.
inline FirmwareReply WriteInto(std::span<uint8_t> memory, uint16_t offset,
                               std::span<const uint8_t> payload) {
    if (!InMemory(offset, payload.size(), memory.size())) return RejectedReply();
    std::copy(payload.begin(), payload.end(), memory.begin() + offset);
    return {};
}

// Parses one protocol report and sends the firmware's answer on
// `interfaceNumber`: the bad-frame reply for a malformed request, else
// `handle(request)`'s status and data under the request's header. Reports
// that are not protocol requests get no answer.
template <typename Handler>
void AnswerRequest(int interfaceNumber, std::span<const uint8_t> report, ReportSink& sink,
                   Handler&& handle) {
    RequestFrame request = ParseRequest(report);
    if (request.error == FrameError::NotProtocol) return;
    if (request.error != FrameError::None) {
        sink.Send(interfaceNumber, BadFrameReply(request));
        return;
    }
    FirmwareReply reply = handle(request);
    sink.Send(interfaceNumber, BuildFrame(request.command, request.length, request.offset,
                                          reply.status, reply.data));
}

// An input report of the consumer-control collection (report ID 3, one
// 16-bit usage, low byte first).
inline std::vector<uint8_t> ConsumerUsageReport(uint16_t usage) {
    return {3, static_cast<uint8_t>(usage & 0xFF), static_cast<uint8_t>(usage >> 8)};
}

}  // namespace halvorn::vdev
