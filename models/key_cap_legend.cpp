/*
 * Turns a key's assignment into the short text on its key cap by switching on the type byte.
 * Keyboard types become a picture legend, a name from the assignable key table, or modifier
 * letters joined to a key. Mouse, media, system, edit and macro types come from small fixed
 * tables. Find and the legend callback both give an empty string when nothing matches, and that
 * empty string passes through as no short name.
 */
#include "models/key_cap_legend.h"

#include <array>
#include <string_view>

#include "models/keys/assignable_keys.h"

namespace halvorn::keyboard {
namespace {

constexpr std::string_view kOff = "Off";

struct Named {
    uint16_t value;
    const char* text;
};

// Linear search in which the first entry with a matching value wins. Gives an empty string when
// none matches.
std::string Find(std::initializer_list<Named> names, uint16_t value) {
    for (const Named& n : names) {
        if (n.value == value) return n.text;
    }
    return {};
}

// The key's name from its language key, when the picture has no such key.
std::string NameOfRow(int row) {
    // Strips the language-key prefix when present, so "keyboard_key_X" gives "X". A key without
    // the prefix is returned whole.
    std::string_view key = AssignableKeyName(row);
    constexpr std::string_view kPrefix = "keyboard_key_";
    if (key.starts_with(kPrefix)) key.remove_prefix(kPrefix.size());
    return std::string(key);
}

std::string LegendOrName(const KeyCode& code, const LegendOfFn& legendOf) {
    // The picture's legend comes first, and a missing callback counts as no legend. Only then is
    // the assignable key table searched. A code found in neither gives empty.
    std::string legend = legendOf ? legendOf(code) : std::string();
    if (!legend.empty()) return legend;
    const int row = FindAssignableKey(code.type, code.high, code.low);
    return row < 0 ? std::string() : NameOfRow(row);
}

// Left and right hand alike: Ctrl, Shift, Alt, Win.
std::string ModifierLetters(uint8_t bits) {
    static constexpr std::array<char, 4> kLetters = {'C', 'S', 'A', 'W'};
    std::string letters;
    for (std::size_t i = 0; i < kLetters.size(); ++i) {
        // Bit i and bit i+4 share a letter through the mask 0x11 << i. Example: bits 0x12 match
        // 0x11 at bit 4 and 0x22 at bit 1, giving "CS".
        if (bits & (0x11u << i)) letters += kLetters[i];
    }
    return letters;
}

std::string KeyboardKey(const KeyCode& code, const LegendOfFn& legendOf) {
    if (code.high == 0 && code.low == 0) return std::string(kOff);
    // A key or a single modifier the picture has.
    if (std::string legend = LegendOrName(code, legendOf); !legend.empty()) return legend;
    // Otherwise the high byte is read as modifiers and the low byte as a key looked up without
    // modifiers. Example: high 0x01 and a low byte whose key shows "C" give "C+C". High 0 gives
    // the key alone, and low 0 gives the letters alone, which may be empty.
    const std::string letters = ModifierLetters(code.high);
    if (code.low == 0) return letters;
    std::string key = LegendOrName(KeyCode{code.type, 0, code.low}, legendOf);
    // "?" marks a key part that has neither a picture legend nor a table name.
    if (key.empty()) key = "?";
    return letters.empty() ? key : letters + "+" + key;
}

}  // namespace

std::string KeyCapLegend(const KeyCode& a, const LegendOfFn& legendOf) {
    switch (a.type) {
        case 0x00:
        case 0x20:
            return KeyboardKey(a, legendOf);
        case 0x10:
            return Find(
                {{0x01, "LBtn"}, {0x02, "RBtn"}, {0x04, "MBtn"}, {0x08, "Back"}, {0x10, "Fwd"}},
                a.high);
        case 0x11:
            return "Swing";
        case 0x12:
            return "Wheel";
        case 0x13:
            return Find({{1, "DPI+"}, {2, "DPI-"}, {3, "DPI"}}, a.high);
        case 0x14:
            return "Fire";
        case 0x16:
            return "DPI";
        case 0x22:
            // Edit functions need a high byte of 0 and are indexed by the low byte. Any other high
            // byte gives no short name.
            return a.high != 0 ? std::string()
                               : Find({{0, "Cut"},
                                       {1, "Copy"},
                                       {2, "Paste"},
                                       {3, "Undo"},
                                       {4, "All"},
                                       {5, "Find"},
                                       {6, "New"},
                                       {7, "Save"},
                                       {8, "Open"}},
                                      a.low);
        case 0x23:
            return "Show";
        case 0x30:
            // The usage is built with the low byte on top: low 0x00 and high 0xCD give 0x00CD,
            // "Play".
            return Find({{0x0183, "Media"},
                         {0x00CD, "Play"},
                         {0x00B7, "Stop"},
                         {0x00B6, "Prev"},
                         {0x00B5, "Next"},
                         {0x00EA, "Vol-"},
                         {0x00E9, "Vol+"},
                         {0x00E2, "Mute"},
                         {0x0223, "Web"},
                         {0x0227, "Rfsh"},
                         {0x0226, "Stop"},
                         {0x0224, "Back"},
                         {0x0225, "Fwd"},
                         {0x022A, "Fav"},
                         {0x0221, "Find"},
                         {0x0194, "PC"},
                         {0x0192, "Calc"},
                         {0x018A, "Mail"}},
                        static_cast<uint16_t>(a.low << 8 | a.high));
        case 0x40:
            return Find({{0x01, "Pwr"}, {0x02, "Sleep"}, {0x04, "Wake"}}, a.high);
        case 0x70:
        case 0x71:
            // Macro numbers are shown from 1, so high byte 0 gives "M1".
            return "M" + std::to_string(a.high + 1);
        case 0x72:
            return "Gun";
        case 0xA0:
        case 0xD0:
            // Type 0xA0 with high byte 0 reads as switched off. Every other 0xA0 or 0xD0 code goes
            // through the picture and table lookup with its full code.
            if (a.type == 0xA0 && a.high == 0) return std::string(kOff);
            return LegendOrName(a, legendOf);
        default:
            return {};
    }
}

}  // namespace halvorn::keyboard
