#pragma once

// The key layout a keyboard is made for (US, ISO or JIS), told by the keys
// its own key table holds, so that the keyboard page shows that layout's
// picture with only the keys the keyboard has.

#include <bitset>
#include <cstddef>
#include <string_view>

#include "models/keyboard_keys.h"

namespace halvorn::keyboard {

enum class BoardLayout { kUs, kIso, kJis };

// The name the picture's key buttons give the layout: "us", "iso", "jis".
std::string_view BoardLayoutName(BoardLayout layout);

using KeySet = std::bitset<kKeyIndexCount>;

// The key indices this keyboard has: those whose position lies inside its
// key table of `tableKeys` entries and is theirs (KeyIndexAtPosition), so
// that the keyless 20 00 00 indices and a fallback Fn position count once.
KeySet KeysOnKeyboard(const KeyPositionMap& map, std::size_t tableKeys);

// JIS when the keyboard has one of the Japanese keys, else ISO when it has
// the ISO key beside left Shift or beside Enter, else US (also for a
// keyboard whose table told nothing).
BoardLayout DecideBoardLayout(const KeySet& keys);

}  // namespace halvorn::keyboard
