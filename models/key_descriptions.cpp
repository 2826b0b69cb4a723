/*
 * Builds the translated description of a key's assignment and, from it, the tooltip, title and
 * default flag of that key's button. DescribeAssignment switches on the type byte, taking high as
 * p1 and low as p2. Keyboard types go through the assignable key table, media usages through a
 * fixed table, and macros through the caller's list of names. Every text passes through the
 * caller's translate function except macro names, which are returned as given. A missing
 * description is std::nullopt, and DescribeKeyButton then gives no text, so the caller leaves that
 * button as it is.
 */
#include "models/key_descriptions.h"

#include <array>
#include <utility>

#include "models/keyboard_keys.h"
#include "models/keys/assignable_keys.h"
#include "profile/text_utils.h"

namespace halvorn::keyboard {
namespace {

constexpr const char* kCloseText = "close_text";

using Names = std::initializer_list<std::pair<uint8_t, const char*>>;

// The first pair whose key equals value is translated. Gives nullopt when none matches.
std::optional<std::string> Lookup(uint8_t value, Names names, const TranslateFn& translate) {
    for (const auto& [key, name] : names) {
        if (key == value) return translate(name);
    }
    return std::nullopt;
}

// Keyboard keys: the exact row, else every modifier bit and the usage named
// separately. Modifier bits are matched as bits and a usage of 0 names no
// key, so that Ctrl+Shift reads "LCtrl+LShift" and not every modifier.
std::optional<std::string> DescribeKeyboardKey(uint8_t p1, uint8_t p2,
                                               const TranslateFn& translate) {
    const auto& table = AssignableKeyTable();
    // An exact match on both parameters wins before any splitting, so a row that itself stands for
    // a combination keeps its own single name.
    for (int row = 0; row < kKeyboardKeyRows; ++row) {
        if (table[row].param1 == p1 && table[row].param2 == p2) {
            return translate(AssignableKeyName(row));
        }
    }
    if (p1 == 0 && p2 == 0) return translate(kCloseText);
    std::string joined;
    // Names are joined in table row order, not bit order. A row matches by sharing any modifier
    // bit with p1 or by having p2 as its usage. When no row matches, the result is nullopt rather
    // than an empty text.
    for (int row = 0; row < kKeyboardKeyRows; ++row) {
        const bool modifier = (table[row].param1 & p1) != 0;
        const bool usage = p2 != 0 && table[row].param2 == p2;
        if (!modifier && !usage) continue;
        if (!joined.empty()) joined += '+';
        joined += translate(AssignableKeyName(row));
    }
    if (joined.empty()) return std::nullopt;
    return joined;
}

std::optional<std::string> DescribeMedia(uint8_t p1, uint8_t p2, const TranslateFn& translate) {
    struct Media {
        uint16_t usage;
        const char* name;
    };
    static constexpr Media kMedia[] = {
        {0x0183, "media_text"},    {0x00CD, "media_play"},   {0x00B7, "media_stop"},
        {0x00B6, "media_prev"},    {0x00B5, "media_next"},   {0x00EA, "media_vol_sub"},
        {0x00E9, "media_vol_add"}, {0x00E2, "media_mute"},   {0x0223, "web_text"},
        {0x0227, "web_refresh"},   {0x0226, "wed_stop"},     {0x0224, "wed_back"},
        {0x0225, "wed_forward"},   {0x022A, "wed_favorite"}, {0x0221, "web_search"},
        {0x0194, "media_mypc"},    {0x0192, "media_calc"},   {0x018A, "media_mail"},
    };
    // The usage takes p2 as its high byte: p1 0xE2 with p2 0x00 gives 0x00E2, "media_mute".
    const uint16_t usage = static_cast<uint16_t>(p2 << 8 | p1);
    for (const Media& media : kMedia) {
        if (media.usage == usage) return translate(media.name);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> DescribeAssignment(const KeyCode& assignment,
                                              std::span<const std::string> macroNames,
                                              const TranslateFn& translate) {
    const uint8_t p1 = assignment.high;
    const uint8_t p2 = assignment.low;
    switch (assignment.type) {
        case 0x00:
        case 0x20:
            return DescribeKeyboardKey(p1, p2, translate);
        case 0x10:
            return Lookup(p1,
                          {{0x01, "mouse_key_left"},
                           {0x04, "mouse_key_middle"},
                           {0x02, "mouse_key_right"},
                           {0x10, "mouse_key_forward"},
                           {0x08, "mouse_key_back"}},
                          translate);
        case 0x11:
            // Bit 7 of p2 picks the direction, and the other bits are not read.
            return translate((p2 & 0x80) ? "mouse_key_right_Swing" : "mouse_key_left_Swing");
        case 0x12:
            return translate((p2 & 0x80) ? "mouse_key_down_Swing" : "mouse_key_up_Swing");
        case 0x13:
            return Lookup(
                p1, {{1, "mouse_key_DPI_add"}, {2, "mouse_key_DPI_sub"}, {3, "mouse_key_DPI_loop"}},
                translate);
        case 0x14:
            return translate("mouse_key_fire_key");
        case 0x16:
            return translate("mouse_key_DPI_shift");
        case 0x22: {
            static constexpr std::array<const char*, 9> kEdits = {
                "custem_cut",  "custem_copy", "custem_paste", "custem_undo", "custem_select_all",
                "custem_find", "custem_new",  "custem_save",  "custem_open"};
            // p2 indexes the nine edit names, so only 0 to 8 are valid. Any nonzero p1 means no
            // edit function.
            if (p1 != 0 || p2 >= kEdits.size()) return std::nullopt;
            return translate(kEdits[p2]);
        }
        case 0x23:
            if (p1 != 0 || p2 != 0) return std::nullopt;
            return translate("show_window");
        case 0x30:
            return DescribeMedia(p1, p2, translate);
        case 0x40:
            return Lookup(
                p1, {{0x01, "system_power"}, {0x02, "system_sleep"}, {0x04, "system_wake_up"}},
                translate);
        case 0x70:
        case 0x71:
            // p1 is the macro's index into macroNames, and an index past the list gives no
            // description. The name is returned without translation.
            if (p1 >= macroNames.size()) return std::nullopt;
            return macroNames[p1];
        case 0xA0:
        case 0xD0: {
            // For type 0xA0, the checks for p1 2 and p1 0 run before the table lookup. A code not
            // in the table gives nullopt.
            if (assignment.type == 0xA0 && p1 == 0x02) return translate("mouse_key_smart_key");
            if (assignment.type == 0xA0 && p1 == 0) return translate(kCloseText);
            const int row = FindAssignableKey(assignment.type, p1, p2);
            if (row < 0) return std::nullopt;
            return translate(AssignableKeyName(row));
        }
        // These types are recognised but have no description.
        case 0x15:
        case 0x21:
        case 0x50:
        case 0x60:
        case 0xB0:
        case 0xC0:
            return std::nullopt;
        default:
            return std::string("关闭");
    }
}

std::string_view KeyOwnNameKey(int keyIndex) {
    // An index outside the key table gives an empty key, and the button then gets an empty title.
    if (keyIndex < 0 || keyIndex >= kKeyIndexCount) return {};
    const KeyCode& code = KeyCodeTable()[static_cast<std::size_t>(keyIndex)];
    return AssignableKeyName(FindAssignableKey(code.type, code.high, code.low));
}

std::optional<KeyButtonText> DescribeKeyButton(int keyIndex, const KeyCode& assignment,
                                               std::span<const std::string> macroNames,
                                               const TranslateFn& translate) {
    std::optional<std::string> description = DescribeAssignment(assignment, macroNames, translate);
    if (!description) return std::nullopt;
    const std::string_view ownKey = KeyOwnNameKey(keyIndex);
    KeyButtonText text;
    text.title = ownKey.empty() ? std::string() : translate(ownKey);
    // keyDefault is set when the description equals the key's own translated name, ignoring case,
    // that is, when the key still does its own function.
    text.keyDefault = SameTextIgnoringCase(text.title, *description);
    // The tooltip is the title, the translated "Key_Set" text and the description run together,
    // with no separator added here.
    text.tooltip = text.title + translate("Key_Set") + *description;
    return text;
}

}  // namespace halvorn::keyboard
