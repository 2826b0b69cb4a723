#pragma once

// The mouse's memory images as pure functions: the button table and the
// button position map, the settings block of a profile, the shoot block,
// and the decoding of the mouse's switch reports.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "models/keyboard_images.h"
#include "profile/macro_store.h"
#include "profile/profile_records.h"

namespace halvorn::mouse {

inline constexpr int kButtonCount = 11;
inline constexpr int kLightCount = 15;
// A button the mouse's key table does not hold.
inline constexpr uint8_t kNoPosition = 170;
inline constexpr std::size_t kSettingsStride = 128;  // profile p's block at 128p
inline constexpr std::size_t kSettingsReadSize = 71;
inline constexpr std::size_t kSettingsWriteSize = 66;
inline constexpr std::size_t kMaxDpiStages = 5;
inline constexpr std::size_t kDpiStageBytes = 9;
inline constexpr std::size_t kDpiStagesAt = 14;
inline constexpr int kMaxProfiles = 16;
inline constexpr std::size_t kShootPatternCount = 4;
inline constexpr std::size_t kMacroUnitBytes = 128;

struct ButtonInfo {
    KeyCode defaultCode;
    std::string_view nameKey;  // language key of the button's name
};
// The 11 buttons in index order.
const std::array<ButtonInfo, kButtonCount>& Buttons();

// Button index -> position in the mouse's key table, kNoPosition for none.
// Only the first `keyCount` whole entries of the table are searched (the
// count the mouse reports may be above or below the 11 buttons); the first
// position holding a button's default code wins.
using ButtonPositionMap = std::array<uint8_t, kButtonCount>;
ButtonPositionMap BuildButtonPositionMap(std::span<const uint8_t> keyTable, int keyCount);

// The buttons' positions as the shared key-table builders take them.
keyboard::KeyPositionMap AsKeyPositions(const ButtonPositionMap& map);

// What the settings block is built from.
struct SettingsSource {
    LightModeRecord light;
    std::span<const DpiStageRecord> stages;  // at most 5 are written
    int currentStage = 0;
    MouseSystemRecord system;
    std::span<const CorrectRecord> corrections;
    uint8_t activeProfile = 0;  // byte 0: the mouse's active on-board profile
    uint8_t flag = 1;           // byte 59
    uint16_t screenWidth = 0;
    uint16_t screenHeight = 0;
};

using SettingsBlock = std::array<uint8_t, kSettingsReadSize>;
// The 71 bytes of a profile's block; the first kSettingsWriteSize are written.
// The effect is the list's code of SelectItem; SelectItem 10 or more (a user
// light) or outside the list takes the code of entry 0.
SettingsBlock BuildSettingsBlock(const SettingsSource& source,
                                 std::span<const keyboard::EffectListEntry> effects);

struct SettingsRead {
    SettingsBlock block{};  // byte 0 the active profile, byte 9 cleared
    LightModeRecord light;
    std::optional<int> currentStage;  // none when the block names no stage of the profile
};
// Reads the light record (bytes 1, 2, 3, 5 to 8) over `current` and the
// current DPI stage; a code the list lacks keeps SelectItem.
SettingsRead ParseSettingsBlock(const SettingsBlock& block, uint8_t activeProfile,
                                const LightModeRecord& current,
                                std::span<const keyboard::EffectListEntry> effects,
                                std::size_t stageCount);

// The four recoil patterns in one block: the macro block's layout.
std::size_t ShootBlockLength(std::span<const std::vector<MacroEvent>> patterns);
// Empty when the block would exceed `capacity` bytes or its 16-bit length.
std::vector<uint8_t> BuildShootBlock(std::span<const std::vector<MacroEvent>> patterns,
                                     std::size_t capacity);

// A switch report of the mouse (0x10xx: profile; 0x11xx: profile and DPI
// stage). A part that names no profile (above 15) or no stage of the
// profile is left out.
struct SwitchReport {
    std::optional<int> profile;
    std::optional<int> stage;
};
std::optional<SwitchReport> ParseSwitchReport(uint32_t value, std::size_t stageCount);

}  // namespace halvorn::mouse
