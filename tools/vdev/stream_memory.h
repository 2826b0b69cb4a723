#pragma once

// Memory areas the host fills in ordered chunks, shared by the firmware
// kinds: a block memory (macros with command 0x15, recoil patterns with
// 0x17) whose block declares its total length in bytes 2-3 and is checked
// once complete, and the light frame (command 0x12), which counts a frame
// once its chunks covered it in order.

#include <json/value.h>

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "tools/vdev/firmware_reply.h"

namespace halvorn::vdev {

class BlockMemory {
public:
    using Checker = BlockCheck (*)(std::span<const uint8_t> block);

    // `name` prefixes the dump's keys ("macro": macroMemory, ...);
    // `headerSize` is the shortest block the checker is asked about.
    BlockMemory(std::string name, std::size_t capacity, std::size_t headerSize, Checker check)
        : name_(std::move(name)), memory_(capacity, 0), headerSize_(headerSize), check_(check) {}

    // One chunk at `offset`; refused when it runs past the memory.
    FirmwareReply Write(uint16_t offset, std::span<const uint8_t> data);
    // A block cut short by an unplug stays as received; the next one starts
    // again at offset 0.
    void PowerUp();

    const std::vector<uint8_t>& Memory() const { return memory_; }
    std::size_t Used() const { return used_; }
    bool BlockValid() const { return valid_; }
    const std::string& BlockProblem() const { return problem_; }

    // <name>Memory (the bytes written), <name>Capacity, <name>BlockValid,
    // <name>BlockProblem into `memory`.
    void Dump(Json::Value& memory) const;

private:
    void Check();

    std::string name_;
    std::vector<uint8_t> memory_;
    std::size_t headerSize_;
    Checker check_;
    std::size_t used_ = 0;    // end of the highest byte written
    std::size_t cursor_ = 0;  // bytes of the current block received in order
    bool valid_ = false;
    std::string problem_;
};

class LightFrameMemory {
public:
    static constexpr std::size_t kHistorySize = 64;  // complete frames kept for tests

    explicit LightFrameMemory(std::size_t frameSize)
        : frame_(frameSize, 0), staging_(frameSize, 0) {}

    FirmwareReply Write(uint16_t offset, std::span<const uint8_t> data);
    // The lights go dark and a half-sent frame is dropped.
    void PowerUp();

    const std::vector<uint8_t>& Frame() const { return frame_; }
    int Count() const { return count_; }
    const std::deque<std::vector<uint8_t>>& History() const { return history_; }

    // lightFrame, lightFrameCount, lightFrameHistory into `memory`.
    void Dump(Json::Value& memory) const;

private:
    std::vector<uint8_t> frame_;  // the last complete frame
    std::vector<uint8_t> staging_;
    std::size_t cursor_ = 0;  // bytes of the current frame received in order
    int count_ = 0;
    std::deque<std::vector<uint8_t>> history_;
};

}  // namespace halvorn::vdev
