/*
 * Holds the constant tables behind the key panel's fixed-list combos and number edits, and
 * converts between stored key codes and what the panel shows. PageOfType picks the page for a
 * record's type. FixedList, FixedListRow and ListComboOfPage serve the pages whose combo item
 * index equals the table row. Repeated swings and wheel turns pack delay and speed as nibbles of
 * the high byte and count with direction in the low byte. Captured keys and keyboard records go
 * through the assignable key table, whose first kModifierRows rows are treated as modifiers.
 */
#include "panels/keyset/key_assignment_codes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

#include "models/keys/assignable_keys.h"

namespace halvorn::keyset {

namespace {

// The row order here is the item order of "keyset_mousekey_combo"; the button value sits in the
// high byte.
constexpr std::array<KeyCode, 5> kMouseButtons = {{
    {type::kMouseButton, 0x01, 0},  // left
    {type::kMouseButton, 0x04, 0},  // middle
    {type::kMouseButton, 0x02, 0},  // right
    {type::kMouseButton, 0x10, 0},  // forward
    {type::kMouseButton, 0x08, 0},  // back
}};

// The step number travels in the high byte; the low byte stays 0.
constexpr std::array<KeyCode, 3> kDpiSteps = {{
    {type::kDpi, 1, 0},
    {type::kDpi, 2, 0},
    {type::kDpi, 3, 0},
}};

// Consumer usages, low byte first: player, play/pause, stop, previous, next,
// volume down, volume up, mute, browser home, refresh, stop, back, forward,
// favourites, search, computer, calculator, mail.
constexpr std::array<KeyCode, 18> kMediaKeys = {{
    {type::kMedia, 0x83, 0x01},
    {type::kMedia, 0xCD, 0x00},
    {type::kMedia, 0xB7, 0x00},
    {type::kMedia, 0xB6, 0x00},
    {type::kMedia, 0xB5, 0x00},
    {type::kMedia, 0xEA, 0x00},
    {type::kMedia, 0xE9, 0x00},
    {type::kMedia, 0xE2, 0x00},
    {type::kMedia, 0x23, 0x02},
    {type::kMedia, 0x27, 0x02},
    {type::kMedia, 0x26, 0x02},
    {type::kMedia, 0x24, 0x02},
    {type::kMedia, 0x25, 0x02},
    {type::kMedia, 0x2A, 0x02},
    {type::kMedia, 0x21, 0x02},
    {type::kMedia, 0x94, 0x01},
    {type::kMedia, 0x92, 0x01},
    {type::kMedia, 0x8A, 0x01},
}};

constexpr std::array<KeyCode, 3> kSystemKeys = {{
    {type::kSystem, 0x01, 0},  // power
    {type::kSystem, 0x02, 0},  // sleep
    {type::kSystem, 0x04, 0},  // wake
}};

// Ctrl with O, N, Z, S, C, X, V, F, A, "-" and "=".
constexpr uint8_t kCtrl = 0x01;
// The modifier bits go in the high byte and the key in the low byte, the same layout
// ViewOfKeyRecord reads for keyboard records.
constexpr std::array<KeyCode, 11> kCombinations = {{
    {type::kKey, kCtrl, 0x12},
    {type::kKey, kCtrl, 0x11},
    {type::kKey, kCtrl, 0x1D},
    {type::kKey, kCtrl, 0x16},
    {type::kKey, kCtrl, 0x06},
    {type::kKey, kCtrl, 0x1B},
    {type::kKey, kCtrl, 0x19},
    {type::kKey, kCtrl, 0x09},
    {type::kKey, kCtrl, 0x04},
    {type::kKey, kCtrl, 0x2D},
    {type::kKey, kCtrl, 0x2E},
}};

constexpr int kMaxByte = 255;
// Counts stop at 127 because the top bit of the low byte carries the direction. Delay and speed
// stop at 15 because they share one byte.
constexpr std::array<EditRange, 9> kNumberEdits = {{
    {"keyset_mouseswing_num_edit", 0, kMaxRepeatCount},
    {"keyset_mouseswing_delay_edit", 0, kMaxNibble},
    {"keyset_mouseswing_speed_edit", 0, kMaxNibble},
    {"keyset_mousewheel_num_edit", 0, kMaxRepeatCount},
    {"keyset_mousewheel_delay_edit", 0, kMaxNibble},
    {"keyset_mousewheel_speed_edit", 0, kMaxNibble},
    {"keyset_mousefire_interval_edit", 0, kMaxByte},
    {"keyset_mousefire_num_edit", 0, kMaxByte},
    {"keyset_macro_cycle_edit", 0, kMaxByte},
}};

// This is the direction flag of a swing's low byte; a wheel's low byte reads it as the sign bit.
constexpr uint8_t kDirectionBit = 0x80;

// The clamps keep each value inside its nibble, so one field cannot spill into the other. For
// example, delay 3 and speed 10 give 0x3A, and delay 20 is packed as 15.
uint8_t PackNibbles(const RepeatSettings& s) {
    const int delay = std::clamp(s.delay, 0, kMaxNibble);
    const int speed = std::clamp(s.speed, 0, kMaxNibble);
    return static_cast<uint8_t>(delay << 4 | speed);
}

// No clamping is needed here, since each nibble already lies in 0..15.
void UnpackNibbles(uint8_t value, RepeatSettings& s) {
    s.delay = value >> 4;
    s.speed = value & 0x0F;
}

}  // namespace

// Both macro types open the macro page. No type leads to page::kDefault or page::kCombination, so
// a caller must pick those pages itself.
int PageOfType(uint8_t t) {
    switch (t) {
        case type::kMouseButton:
            return page::kMouseButton;
        case type::kSwing:
            return page::kSwing;
        case type::kWheel:
            return page::kWheel;
        case type::kDpi:
            return page::kDpi;
        case type::kFire:
            return page::kFire;
        case type::kKey:
            return page::kKey;
        case type::kMedia:
            return page::kMedia;
        case type::kSystem:
            return page::kSystem;
        case type::kMacro:
        case type::kMacroRepeat:
            return page::kMacro;
        case type::kGun:
            return page::kGun;
        default:
            return -1;
    }
}

// The spans view static arrays, so they stay valid after the call.
std::span<const KeyCode> FixedList(int p) {
    switch (p) {
        case page::kMouseButton:
            return kMouseButtons;
        case page::kDpi:
            return kDpiSteps;
        case page::kMedia:
            return kMediaKeys;
        case page::kSystem:
            return kSystemKeys;
        case page::kCombination:
            return kCombinations;
        default:
            return {};
    }
}

// Only the two parameters are compared, not the type. The first equal row wins: media code {0xB7,
// 0x00} gives row 2.
int FixedListRow(int p, const KeyCode& code) {
    const auto list = FixedList(p);
    for (std::size_t row = 0; row < list.size(); ++row) {
        if (list[row].high == code.high && list[row].low == code.low) return static_cast<int>(row);
    }
    return -1;
}

std::string_view ListComboOfPage(int p) {
    switch (p) {
        case page::kMouseButton:
            return "keyset_mousekey_combo";
        case page::kDpi:
            return "keyset_mousedpi_combo";
        case page::kMedia:
            return "keyset_media_combo";
        case page::kSystem:
            return "keyset_system_combo";
        case page::kCombination:
            return "keyset_combokey_combo";
        default:
            return {};
    }
}

// Direction 1 with count 5 gives a low byte of 0x80 | 5 = 0x85.
KeyCode EncodeSwing(const RepeatSettings& s) {
    const int count = std::clamp(s.count, 0, kMaxRepeatCount);
    const uint8_t direction = s.direction == 1 ? kDirectionBit : 0;
    return {type::kSwing, PackNibbles(s), static_cast<uint8_t>(direction | count)};
}

RepeatSettings DecodeSwing(const KeyCode& code) {
    RepeatSettings s;
    UnpackNibbles(code.high, s);
    s.count = code.low & 0x7F;
    s.direction = code.low >> 7;
    return s;
}

// Direction 1 with count 5 gives (256 - 5) & 0xFF = 0xFB. Count 0 gives 256 & 0xFF = 0, so it
// decodes as direction 0.
KeyCode EncodeWheel(const RepeatSettings& s) {
    const int count = std::clamp(s.count, 0, kMaxRepeatCount);
    // -count as a signed byte; no turns stay 0 whatever the direction.
    const int value = s.direction == 1 ? (256 - count) & 0xFF : count;
    return {type::kWheel, PackNibbles(s), static_cast<uint8_t>(value)};
}

// Low byte 0xFB has the sign bit set, so the count is 128 - 0x7B = 5 with direction 1. A clear bit
// takes the byte as the count itself.
RepeatSettings DecodeWheel(const KeyCode& code) {
    RepeatSettings s;
    UnpackNibbles(code.high, s);
    if (code.low & kDirectionBit) {
        s.count = 128 - (code.low & 0x7F);
        s.direction = 1;
    } else {
        s.count = code.low;
        s.direction = 0;
    }
    return s;
}

// "  -12ab" reads as -12, "ab" reads as 0, and a lone sign reads as 0. A long digit run stops
// growing past the int range, and the clamp then yields max or min.
int ReadEditNumber(std::string_view text, int min, int max) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Stop growing once beyond any int: the clamp gives the same result.
        if (value <= std::numeric_limits<int>::max()) value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, min, max));
}

std::span<const EditRange> NumberEdits() { return kNumberEdits; }

std::optional<EditRange> NumberEditRange(std::string_view name) {
    for (const EditRange& range : kNumberEdits) {
        if (range.name == name) return range;
    }
    return std::nullopt;
}

// Rows 0 to 3 give options 1 to 4. Rows 4 to 7 give options 1 to 4 again: row 4 gives 5 % 5 + 5 /
// 5 = 1, and row 7 gives 3 + 1 = 4.
int ModifierOptionOfRow(int row) { return (row + 1) % 5 + (row + 1) / 5; }

// Option 1 gives 0x01 and option 4 gives 0x08. Option 0 and out-of-range numbers give no bit.
uint8_t ModifierBitOfOption(int option) {
    if (option < 1 || option >= kModifierOptions) return 0;
    return static_cast<uint8_t>(1u << (option - 1));
}

// A record with no modifier bits must name a known key, or its parameters get cleared. Otherwise
// the high byte must equal one modifier row's bits exactly, so a record holding two modifiers sets
// clearModifier. The key name is searched only in the rows after the modifiers and stays empty
// when nothing matches.
KeyView ViewOfKeyRecord(const KeyCode& code) {
    KeyView view;
    const auto& table = AssignableKeyTable();
    if (code.high == 0) {
        const int row = FindAssignableKey(type::kKey, 0, code.low);
        if (row < 0) {
            view.clearParams = true;
            return view;
        }
        view.option = 0;
        view.nameKey = AssignableKeyName(row);
        return view;
    }
    view.option = 0;
    view.clearModifier = true;
    for (int row = 0; row < kModifierRows; ++row) {
        if (table[static_cast<std::size_t>(row)].param1 == code.high) {
            view.option = ModifierOptionOfRow(row);
            view.clearModifier = false;
            break;
        }
    }
    for (int row = kModifierRows; row < kAssignableKeyRows; ++row) {
        const AssignableKey& key = table[static_cast<std::size_t>(row)];
        if (key.type == type::kKey && key.param1 == 0 && key.param2 == code.low) {
            view.nameKey = AssignableKeyName(row);
            break;
        }
    }
    return view;
}

std::optional<CapturedKey> ResolveCapturedKey(uint32_t scanCode, bool extended,
                                              int selectedOption) {
    // The table lookup takes a single byte, so larger scan codes have no row.
    if (scanCode > 0xFF) return std::nullopt;
    const int row = FindScanCode(static_cast<uint8_t>(scanCode), extended ? 1 : 0);
    if (row < 0) return std::nullopt;
    const AssignableKey& key = AssignableKeyTable()[static_cast<std::size_t>(row)];
    if (key.type != type::kKey) return std::nullopt;
    CapturedKey captured;
    // A modifier press selects its option and stores only the modifier's bits, with no key in the
    // low byte.
    if (row < kModifierRows) {
        captured.modifier = true;
        captured.option = ModifierOptionOfRow(row);
        captured.code = {type::kKey, key.param1, 0};
        return captured;
    }
    // An out-of-range selected option falls back to 0, which adds no modifier bit.
    captured.option = selectedOption >= 0 && selectedOption < kModifierOptions ? selectedOption : 0;
    captured.nameKey = AssignableKeyName(row);
    captured.code = {type::kKey, ModifierBitOfOption(captured.option), key.param2};
    return captured;
}

// Every record assigned the left button is counted. Two such keys leave both editable, and a key
// that is not the left button is always editable.
bool MayEditMouseKey(std::span<const KeyAssignRecord> keys, int index) {
    constexpr KeyCode kLeftButton{type::kMouseButton, 0x01, 0};
    bool isLeft = false;
    int lefts = 0;
    for (const KeyAssignRecord& key : keys) {
        if (key.assignment != kLeftButton) continue;
        ++lefts;
        if (key.position == index) isLeft = true;
    }
    return !isLeft || lefts > 1;
}

}  // namespace halvorn::keyset
