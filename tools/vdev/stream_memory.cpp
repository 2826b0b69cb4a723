/*
 * Tracks chunked uploads with a cursor counting the bytes received in order from offset 0. A write
 * at the cursor extends it, a write at offset 0 restarts it, and any other write cancels it until
 * the next offset-0 write. BlockMemory runs its checker once the declared length has arrived.
 * LightFrameMemory commits a frame once every byte has arrived in order.
 */
#include "tools/vdev/stream_memory.h"

#include <algorithm>
#include <limits>

#include "platform/hid/hex_text.h"

namespace halvorn::vdev {

namespace {
// Marks an upload broken by an out-of-order chunk.
constexpr std::size_t kNoCursor = std::numeric_limits<std::size_t>::max();
}  // namespace

FirmwareReply BlockMemory::Write(uint16_t offset, std::span<const uint8_t> data) {
    if (!InMemory(offset, data.size(), memory_.size())) return RejectedReply();
    std::copy(data.begin(), data.end(), memory_.begin() + offset);
    // A high-water mark over every accepted write, in order or not.
    used_ = std::max(used_, offset + data.size());
    // Offset 0 starts a new block and clears the previous verdict.
    if (offset == 0) {
        cursor_ = 0;
        valid_ = false;
        problem_.clear();
    }
    if (cursor_ != kNoCursor && offset == cursor_) {
        cursor_ += data.size();
        Check();
    } else {
        cursor_ = kNoCursor;
    }
    return {};
}

void BlockMemory::Check() {
    // The declared length in bytes 2-3 can only be read once 4 bytes have arrived.
    if (cursor_ < 4) return;
    std::span<const uint8_t> received(memory_.data(), cursor_);
    // Little-endian: bytes 0x20 0x00 declare 32. After a 16-byte chunk the cursor is 16 and Check
    // waits; after a second 16-byte chunk the checker runs on 32 bytes.
    std::size_t declared = static_cast<std::size_t>(received[2] | received[3] << 8);
    if (declared > memory_.size()) {
        valid_ = false;
        problem_ = "declared length beyond the " + name_ + " memory";
        return;
    }
    // A declared length below headerSize_ does not wait; the checker runs on what has arrived.
    if (declared >= headerSize_ && cursor_ < declared) return;  // more chunks to come
    BlockCheck check = check_(received);
    valid_ = check.valid;
    problem_ = check.problem;
}

void BlockMemory::PowerUp() { cursor_ = kNoCursor; }

void BlockMemory::Dump(Json::Value& memory) const {
    memory[name_ + "Memory"] = hid::HexText(std::span<const uint8_t>(memory_).first(used_));
    memory[name_ + "Capacity"] = static_cast<Json::UInt>(memory_.size());
    memory[name_ + "BlockValid"] = valid_;
    memory[name_ + "BlockProblem"] = problem_;
}

FirmwareReply LightFrameMemory::Write(uint16_t offset, std::span<const uint8_t> data) {
    if (!InMemory(offset, data.size(), staging_.size())) return RejectedReply();
    std::copy(data.begin(), data.end(), staging_.begin() + offset);
    if (offset == 0) cursor_ = 0;
    if (cursor_ != kNoCursor && offset == cursor_) {
        cursor_ += data.size();
        // With a 45-byte frame, chunks of 24 bytes at 0 and 21 bytes at 24 commit it. A second
        // chunk at offset 30 instead cancels the cursor and the frame is not counted.
        if (cursor_ == staging_.size()) {
            frame_ = staging_;
            ++count_;
            // Keeps at most 64 frames, dropping the oldest first.
            if (history_.size() == kHistorySize) history_.pop_front();
            history_.push_back(frame_);
            cursor_ = kNoCursor;
        }
    } else {
        cursor_ = kNoCursor;
    }
    return {};
}

void LightFrameMemory::PowerUp() {
    std::fill(frame_.begin(), frame_.end(), 0);
    cursor_ = kNoCursor;
}

void LightFrameMemory::Dump(Json::Value& memory) const {
    memory["lightFrame"] = hid::HexText(frame_);
    memory["lightFrameCount"] = count_;
    Json::Value& history = memory["lightFrameHistory"] = Json::Value(Json::arrayValue);
    for (const std::vector<uint8_t>& frame : history_) history.append(hid::HexText(frame));
}

}  // namespace halvorn::vdev
