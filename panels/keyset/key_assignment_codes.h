#pragma once

// The key assignment codes the key panel shows and builds, without controls:
// the function types and the pages that show them, the fixed lists of the
// combo boxes (item index = row), the packing of repeated mouse movements and
// wheel turns, the modifier options, the number edits' ranges and what a
// captured key press becomes.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "profile/profile_records.h"

namespace halvorn::keyset {

namespace type {
inline constexpr uint8_t kMouseButton = 0x10;
inline constexpr uint8_t kSwing = 0x11;
inline constexpr uint8_t kWheel = 0x12;
inline constexpr uint8_t kDpi = 0x13;
inline constexpr uint8_t kFire = 0x14;
inline constexpr uint8_t kKey = 0x20;
inline constexpr uint8_t kMedia = 0x30;
inline constexpr uint8_t kSystem = 0x40;
inline constexpr uint8_t kMacro = 0x70;
inline constexpr uint8_t kMacroRepeat = 0x71;
inline constexpr uint8_t kGun = 0x72;
}  // namespace type

// The pages of "function_switch_tablayout"; each item of the function combo
// carries its page number as user data.
namespace page {
inline constexpr int kDefault = 0;
inline constexpr int kMouseButton = 1;
inline constexpr int kSwing = 2;
inline constexpr int kWheel = 3;
inline constexpr int kDpi = 4;
inline constexpr int kFire = 5;
inline constexpr int kKey = 6;
inline constexpr int kMedia = 7;
inline constexpr int kSystem = 8;
inline constexpr int kMacro = 9;
inline constexpr int kGun = 10;
inline constexpr int kCombination = 11;
inline constexpr int kCount = 12;
}  // namespace page

// The page that shows a record of this type; -1 for types no page shows.
int PageOfType(uint8_t type);

// The rows of the fixed list of pages 1, 4, 7, 8 and 11; empty for others.
std::span<const KeyCode> FixedList(int page);
// The row of the page's list with the same parameters; -1 when none.
int FixedListRow(int page, const KeyCode& code);
// The combo that shows the list of such a page; empty for others.
std::string_view ListComboOfPage(int page);

// Repeated mouse movements (0x11) and wheel turns (0x12): parameter 1 packs
// delay and speed, parameter 2 the count with the direction.
struct RepeatSettings {
    int delay = 0;      // 0..15
    int speed = 0;      // 0..15
    int count = 0;      // 0..127
    int direction = 0;  // combo index: 0 or 1

    bool operator==(const RepeatSettings&) const = default;
};
inline constexpr int kMaxNibble = 15;
inline constexpr int kMaxRepeatCount = 127;
// Values outside their ranges are clamped first.
KeyCode EncodeSwing(const RepeatSettings& settings);
RepeatSettings DecodeSwing(const KeyCode& code);
// The count is a signed byte: +count for direction 0, -count for direction 1.
KeyCode EncodeWheel(const RepeatSettings& settings);
RepeatSettings DecodeWheel(const KeyCode& code);

// A number edit's text read as a decimal number (leading blanks, a sign and
// the digits that follow; anything else reads as 0), brought into min..max.
int ReadEditNumber(std::string_view text, int min, int max);

// The ranges of the panel's number edits.
struct EditRange {
    std::string_view name;
    int min = 0;
    int max = 0;
};
std::span<const EditRange> NumberEdits();
// The range of a number edit by name; none for other names.
std::optional<EditRange> NumberEditRange(std::string_view name);

// Modifier options "key_ComBox_check_" + n: 0 none, 1 Ctrl, 2 Shift, 3 Alt,
// 4 Win. The option of modifier row 0..7 (both hands give the same option).
inline constexpr int kModifierOptions = 5;
int ModifierOptionOfRow(int row);
// The left-hand bit an option stands for; 0 for none or any other number.
uint8_t ModifierBitOfOption(int option);

// How a keyboard key record (type 0x20) shows on the key page.
struct KeyView {
    int option = -1;             // the modifier option to select, -1 none
    std::string_view nameKey;    // the key text's language key, empty for none
    bool clearParams = false;    // the record names no key: clear its parameters
    bool clearModifier = false;  // the modifier bits name no one modifier: clear them
};
KeyView ViewOfKeyRecord(const KeyCode& code);

// A key press captured on the key page: its scan code and whether it was an
// extended key. None for keys that are no keyboard key of the table.
struct CapturedKey {
    bool modifier = false;
    int option = 0;            // the option to select (kept from `selectedOption` for keys)
    std::string_view nameKey;  // empty for a modifier
    KeyCode code;              // the stored current record's new code
};
std::optional<CapturedKey> ResolveCapturedKey(uint32_t scanCode, bool extended, int selectedOption);

// The left-button rule of mice: key `index` may be edited unless it is the
// only key whose assignment is the left button.
bool MayEditMouseKey(std::span<const KeyAssignRecord> keys, int index);

}  // namespace halvorn::keyset
