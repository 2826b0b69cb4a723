/*
 * Builds the mouse's factory information block, settings memory and key table, and checks a
 * complete shoot block. The settings image has no separate active-profile byte: byte 0 of profile
 * 0's block serves, and the zero fill leaves it 0, so profile 0 starts active. Key-table entries
 * come from the button code list through a fixed reordering. The shoot check walks four pattern
 * records that must follow each other back to back up to the declared length.
 */
#include "tools/vdev/mouse_memory.h"

#include "tools/vdev/mouse_firmware.h"

namespace halvorn::vdev {

namespace {

constexpr std::size_t kShootHeaderSize = 24;
constexpr std::size_t kShootPatternCount = 4;
constexpr std::size_t kShootRecordHeader = 4;
constexpr std::size_t kShootEventSize = 4;

uint16_t Le16(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Stores the low 16 bits little-endian; higher bits are dropped.
void PutLe16(uint8_t* at, unsigned value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

struct FactoryLook {
    uint8_t effect;
    uint8_t speedStored;
    uint8_t colourCycle;
    uint8_t red, green, blue;
    uint8_t stages;  // enabled DPI stages
};

constexpr FactoryLook kFactoryLooks[] = {
    {0, 2, 1, 0xFF, 0x00, 0x00, 5},  // wave, colour cycle
    {2, 2, 0, 0x00, 0xFF, 0x00, 4},  // breathing green
    {3, 1, 0, 0x00, 0x00, 0xFF, 3},  // steady blue
    {5, 3, 1, 0xFF, 0xFF, 0xFF, 5},  // run
};

// DPI 800, 1600, 3200, 6400, 12800 at a 50-DPI step.
constexpr uint16_t kStageValues[kMouseStageCount] = {16, 32, 64, 128, 256};
constexpr uint8_t kStageColours[kMouseStageCount][3] = {
    {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF},
    {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF},
};

// The mouse's own order of its buttons in the key table.
constexpr int kFactoryOrder[kMouseButtonCount] = {0, 1, 2, 4, 3, 7, 5, 6, 10, 9, 8};

}  // namespace

std::array<uint8_t, kMouseInfoSize> MouseInfoBlock(const MouseOptions& options) {
    // The block is zero-initialised, so bytes 7-8 and 16-33 stay 0.
    std::array<uint8_t, kMouseInfoSize> info{};
    PutLe16(&info[0], options.version);
    info[2] = 2;
    info[3] = static_cast<uint8_t>(options.profileCount);
    info[4] = 0;
    info[5] = static_cast<uint8_t>(options.keyCount);
    info[6] = options.macroUnits;
    PutLe16(&info[9], options.sensorId);
    info[11] = options.dpiStep;
    // The highest stage is in stage units: 520 at a 50-DPI step is 26000 DPI.
    PutLe16(&info[12], options.highestStage);
    PutLe16(&info[14], options.lowestDpi);
    return info;
}

std::vector<uint8_t> MouseFactorySettings(int profileCount) {
    using namespace mouse_block;
    // 128 bytes per profile with no extra leading byte, so 4 profiles give 512 bytes.
    std::vector<uint8_t> memory(kMouseProfileStride * static_cast<std::size_t>(profileCount), 0);
    for (int p = 0; p < profileCount; ++p) {
        // The four looks repeat, so profile 5 gets look 1, breathing green, with four stages.
        const FactoryLook& look = kFactoryLooks[static_cast<std::size_t>(p) % 4];
        uint8_t* block = memory.data() + kMouseProfileStride * static_cast<std::size_t>(p);
        block[kEffect] = look.effect;
        block[kLight] = 4;
        block[kSpeed] = look.speedStored;
        block[kMultiColour] = look.colourCycle;
        block[kRed] = look.red;
        block[kRed + 1] = look.green;
        block[kRed + 2] = look.blue;
        block[kPollingRate] = 3;  // 1000 Hz
        // Stage 1 is current, and every look enables it since each has at least three stages.
        block[kCurrentStage] = 1;
        // Only the first look.stages stages are filled; the rest stay zero, and a zero first byte
        // marks a stage disabled. X and Y get the same value with the XY byte 0; a value of 32 at
        // a 50-DPI step is 1600 DPI.
        for (std::size_t i = 0; i < look.stages; ++i) {
            uint8_t* stage = block + kStages + kMouseStageSize * i;
            stage[0] = 1;
            stage[1] = 0;
            PutLe16(stage + 2, kStageValues[i]);
            PutLe16(stage + 4, kStageValues[i]);
            stage[6] = kStageColours[i][0];
            stage[7] = kStageColours[i][1];
            stage[8] = kStageColours[i][2];
        }
        block[kScreenFlag] = 1;
        // 1920 is stored as 80 07.
        PutLe16(block + kScreenWidth, 1920);
        PutLe16(block + kScreenHeight, 1080);
    }
    return memory;
}

const std::array<std::array<uint8_t, 3>, kMouseButtonCount>& MouseButtonCodes() {
    // Built once on the first call and returned by reference.
    static const std::array<std::array<uint8_t, 3>, kMouseButtonCount> codes = {{
        {0x10, 0x01, 0x00},  // left
        {0x10, 0x02, 0x00},  // right
        {0x10, 0x04, 0x00},  // middle
        {0x10, 0x10, 0x00},  // forward
        {0x10, 0x08, 0x00},  // back
        {0x13, 0x01, 0x00},  // DPI up
        {0x13, 0x02, 0x00},  // DPI down
        {0x13, 0x03, 0x00},  // DPI cycle
        {0xA0, 0x1B, 0x00},  // game mode
        {0x16, 0x90, 0x01},  // M8
        {0x14, 0x78, 0x02},  // fire
    }};
    return codes;
}

std::vector<uint8_t> MouseFactoryKeyTable(int keyCount) {
    std::vector<uint8_t> table(3 * static_cast<std::size_t>(keyCount), 0);
    // Entry q holds button kFactoryOrder[q]: entry 3 gets button 4 (back, 10 08 00) and entry 4
    // gets button 3 (forward). Entries from 11 on stay 00 00 00.
    for (int q = 0; q < keyCount && q < kMouseButtonCount; ++q) {
        const auto& code = MouseButtonCodes()[static_cast<std::size_t>(kFactoryOrder[q])];
        std::copy(code.begin(), code.end(), table.begin() + 3 * q);
    }
    return table;
}

BlockCheck CheckShootBlock(std::span<const uint8_t> block) {
    auto fail = [](std::string problem) { return BlockCheck{false, std::move(problem)}; };
    if (block.size() < kShootHeaderSize) return fail("shorter than its header");
    if (block[0] != 0xAA || block[1] != 0x55) return fail("no AA 55 signature");
    std::size_t total = Le16(block, 2);
    // The declared length may be shorter than the span; bytes past it are not examined.
    if (total < kShootHeaderSize || total > block.size()) return fail("bad total length");
    if (Le16(block, 4) != kShootPatternCount) return fail("not 4 patterns");
    for (std::size_t i = 6; i < 16; ++i) {
        if (block[i] != 0) return fail("reserved header bytes not zero");
    }
    // The four offsets sit at 16, 18, 20 and 22, so the first pattern must start at 24, right
    // after the header.
    std::size_t expected = kShootHeaderSize;
    for (std::size_t g = 0; g < kShootPatternCount; ++g) {
        std::size_t offset = Le16(block, 16 + 2 * g);
        if (offset != expected) {
            return fail("pattern " + std::to_string(g) + " starts at " + std::to_string(offset) +
                        ", expected " + std::to_string(expected));
        }
        if (offset + kShootRecordHeader > total) {
            return fail("pattern " + std::to_string(g) + " header beyond the block");
        }
        std::size_t events = Le16(block, offset);
        // Each record is a 4-byte header plus 4 bytes per event. Patterns with 1, 0, 0 and 0
        // events start at 24, 32, 36 and 40 and end at 44, which must equal total.
        expected = offset + kShootRecordHeader + kShootEventSize * events;
        if (expected > total) return fail("pattern " + std::to_string(g) + " beyond the block");
    }
    if (expected != total) return fail("records end before the declared length");
    return {true, {}};
}

}  // namespace halvorn::vdev
