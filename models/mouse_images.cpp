/*
 * Builds and reads the mouse's memory images. The button table gives each of the 11 buttons a
 * default code, which BuildButtonPositionMap looks up in the key table the mouse reports.
 * BuildSettingsBlock lays a profile's light record, DPI stages, polling, screen size and selected
 * correction into fixed byte offsets, and ParseSettingsBlock reads the light and current stage
 * back. The shoot block reuses the keyboard macro layout behind a length check, and
 * ParseSwitchReport decodes profile and stage switch events.
 */
#include "models/mouse_images.h"

#include <algorithm>

#include "models/light_record_image.h"

namespace halvorn::mouse {
namespace {

constexpr int kMaxSpeed = 4;
constexpr int kUserLightBase = 10;
constexpr std::size_t kMaxBlockLength = 0xFFFF;  // the block's length field is 16 bits
constexpr uint32_t kProfileReport = 0x10;
constexpr uint32_t kProfileStageReport = 0x11;
constexpr uint32_t kSyncEvent = 0x401;

void Put16(SettingsBlock& out, std::size_t at, uint16_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// SelectItem 10 or above is a user light and takes entry 0, as does an index past the list; the
// code is clamped to a byte, and an empty list gives 0.
uint8_t EffectCodeOf(uint8_t selectItem, std::span<const keyboard::EffectListEntry> effects) {
    if (effects.empty()) return 0;
    const std::size_t index = selectItem < kUserLightBase ? selectItem : 0;
    const int code = effects[index < effects.size() ? index : 0].code;
    return static_cast<uint8_t>(std::clamp(code, 0, 0xFF));
}

}  // namespace

const std::array<ButtonInfo, kButtonCount>& Buttons() {
    static const std::array<ButtonInfo, kButtonCount> buttons = {{
        {{0x10, 0x01, 0x00}, "mouse_key_left"},
        {{0x10, 0x02, 0x00}, "mouse_key_right"},
        {{0x10, 0x04, 0x00}, "mouse_key_middle"},
        {{0x10, 0x10, 0x00}, "mouse_key_forward"},
        {{0x10, 0x08, 0x00}, "mouse_key_back"},
        {{0x13, 0x01, 0x00}, "mouse_key_DPI_add"},
        {{0x13, 0x02, 0x00}, "mouse_key_DPI_sub"},
        {{0x13, 0x03, 0x00}, "mouse_key_DPI_loop"},
        {{0xA0, 0x1B, 0x00}, "keyboard_key_GM"},
        {{0x16, 0x90, 0x01}, "mouse_key_M8_key"},
        {{0x14, 0x78, 0x02}, "mouse_key_fire_key"},
    }};
    return buttons;
}

ButtonPositionMap BuildButtonPositionMap(std::span<const uint8_t> keyTable, int keyCount) {
    ButtonPositionMap map;
    map.fill(kNoPosition);
    // Positions from kNoPosition on could not be told apart from "none".
    const std::size_t whole = std::min<std::size_t>(keyTable.size() / 3, kNoPosition);
    const std::size_t count = std::min<std::size_t>(std::max(keyCount, 0), whole);
    for (std::size_t b = 0; b < map.size(); ++b) {
        const KeyCode& code = Buttons()[b].defaultCode;
        for (std::size_t q = 0; q < count; ++q) {
            const uint8_t* entry = &keyTable[3 * q];
            if (entry[0] == code.type && entry[1] == code.high && entry[2] == code.low) {
                map[b] = static_cast<uint8_t>(q);
                break;
            }
        }
    }
    return map;
}

keyboard::KeyPositionMap AsKeyPositions(const ButtonPositionMap& map) {
    keyboard::KeyPositionMap positions;
    positions.fill(keyboard::kNoPosition);
    for (std::size_t b = 0; b < map.size(); ++b) {
        if (map[b] != kNoPosition) positions[b] = map[b];
    }
    return positions;
}

SettingsBlock BuildSettingsBlock(const SettingsSource& source,
                                 std::span<const keyboard::EffectListEntry> effects) {
    SettingsBlock out{};
    const LightModeRecord& light = source.light;
    out[0] = source.activeProfile;
    out[1] = EffectCodeOf(light.selectItem, effects);
    out[2] = light.light;
    // Speed is stored inverted: speed 0 writes 4, speed 4 or above writes 0.
    out[3] = static_cast<uint8_t>(kMaxSpeed - std::min<int>(light.speed, kMaxSpeed));
    out[4] = light.fx;
    out[5] = light.multiColor;
    out[6] = light.red;
    out[7] = light.green;
    out[8] = light.blue;
    out[11] = static_cast<uint8_t>(source.system.pollingStage);
    out[12] = static_cast<uint8_t>(std::clamp(source.currentStage, 0, 0xFF));
    const std::size_t stages = std::min(source.stages.size(), kMaxDpiStages);
    for (std::size_t i = 0; i < stages; ++i) {
        const DpiStageRecord& s = source.stages[i];
        // Stage i starts at byte 14 + 9i, so five stages fill bytes 14 to 58 and end just before
        // the flag at 59; bytes 9, 10 and 13 stay zero.
        const std::size_t at = kDpiStagesAt + kDpiStageBytes * i;
        const std::array<uint8_t, kDpiStageBytes> bytes = {
            s.active, s.xy, s.dpiX[0], s.dpiX[1], s.dpiY[0], s.dpiY[1], s.red, s.green, s.blue};
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    }
    out[59] = source.flag;
    Put16(out, 60, source.screenWidth);
    Put16(out, 62, source.screenHeight);
    // Only the first correction with a nonzero select is written; with none, bytes 64 and 65 stay
    // zero.
    const auto selected = std::find_if(source.corrections.begin(), source.corrections.end(),
                                       [](const CorrectRecord& c) { return c.select != 0; });
    if (selected != source.corrections.end()) {
        out[64] = selected->minSq;
        out[65] = selected->pixThresh;
    }
    return out;
}

SettingsRead ParseSettingsBlock(const SettingsBlock& block, uint8_t activeProfile,
                                const LightModeRecord& current,
                                std::span<const keyboard::EffectListEntry> effects,
                                std::size_t stageCount) {
    SettingsRead read{block, current, std::nullopt};
    // The kept copy takes the caller's active profile in byte 0 and has byte 9 cleared; the
    // incoming block is not changed.
    read.block[0] = activeProfile;
    read.block[9] = 0;
    // SelectItem is set from the effect index first, then the light bytes are read over the record
    // carrying it.
    if (const auto index = EffectIndexOf(effects, block[1])) read.light.selectItem = *index;
    read.light = ReadLightBytes(block, read.light);
    // A stage at or past the profile's stage count leaves currentStage empty.
    if (block[12] < stageCount) read.currentStage = block[12];
    return read;
}

std::size_t ShootBlockLength(std::span<const std::vector<MacroEvent>> patterns) {
    return keyboard::MacroBlockLength(patterns);
}

std::vector<uint8_t> BuildShootBlock(std::span<const std::vector<MacroEvent>> patterns,
                                     std::size_t capacity) {
    const std::size_t length = ShootBlockLength(patterns);
    // Both the caller's capacity and the 16-bit limit are checked before building, so an oversized
    // block yields an empty vector.
    if (length > capacity || length > kMaxBlockLength) return {};
    return keyboard::BuildMacroBlock(patterns);
}

std::optional<SwitchReport> ParseSwitchReport(uint32_t value, std::size_t stageCount) {
    const uint32_t page = value >> 8;
    // Only values whose bits from 8 up read 0x10 or 0x11 are decoded; any other value gives none.
    if (value <= kSyncEvent || (page != kProfileReport && page != kProfileStageReport)) {
        return std::nullopt;
    }
    SwitchReport report;
    const uint32_t low = value & 0xFF;
    if (page == kProfileReport) {
        // The whole low byte is the profile: one above 15 is no profile.
        if (low < static_cast<uint32_t>(kMaxProfiles)) report.profile = static_cast<int>(low);
        return report;
    }
    // The low nibble is the profile and the high nibble the stage: 0x1132 gives profile 2 and,
    // when the profile has more than three stages, stage 3.
    report.profile = static_cast<int>(low & 0x0F);
    const uint32_t stage = low >> 4;
    if (stage < stageCount) report.stage = static_cast<int>(stage);
    return report;
}

}  // namespace halvorn::mouse
