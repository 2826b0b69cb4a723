#pragma once

// The pure side of the macro editor: what a captured key or mouse message
// becomes as a macro event, the pause recorded before it in each time mode,
// the events of the insert menu and the movement buttons, delay texts, and
// the renumbering of key assignments when a macro is deleted.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "profile/macro_store.h"
#include "profile/profile_records.h"

namespace halvorn::macro {

// How the pause after each recorded action is taken.
enum class TimeMode {
    kMeasured = 1,  // the time to the next action, as the user paused
    kFixed = 2,     // the fixed delay
    kNone = 3,      // no pause
};

inline constexpr int kDefaultFixedDelay = 50;
inline constexpr int kMaxMoveDistance = 255;  // one byte on the device

// Key-assignment types that name a macro (parameter 1 is its number).
inline constexpr uint8_t kMacroAssignment = 0x70;
inline constexpr uint8_t kRepeatedMacroAssignment = 0x71;

// A key of the PC scan-code table: type 10 with the HID usage, or type 9 with
// the modifier bit; none for keys a macro cannot hold.
std::optional<MacroEvent> KeyEvent(uint32_t scanCode, bool extended, bool down);

// A mouse message (0x0201 .. 0x020C) with the X-button number; none for
// moves, the wheel, and X buttons other than 1 and 2.
std::optional<MacroEvent> MouseEvent(uint32_t message, uint32_t xButton);

// The events of an insert-menu item ("left_down" one, "left_click" the down
// and the up); empty for other names.
std::vector<MacroEvent> MenuEvents(std::string_view itemName);

enum class MoveDirection { kLeft, kRight, kUp, kDown };
MacroEvent MoveEvent(MoveDirection direction, int distance);

// Drops the repeated key-downs a held key sends: a key-down of the key last
// pressed, until that key is released.
class KeyRepeatFilter {
public:
    // True when the message is to be recorded.
    bool Accept(uint32_t scanCode, bool extended, bool down);
    void Reset() { held_.reset(); }

private:
    struct Key {
        uint32_t scanCode;
        bool extended;
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> held_;
};

// The pause a recorded action gives the action before it. In the measured
// mode it is the time since the previous action (or the start), kept in
// 0 .. kMaxMacroDelay; ticks are milliseconds that may wrap around, and a
// tick before the last one counts as no time.
class DelayClock {
public:
    void Start(TimeMode mode, int fixedDelay, uint32_t nowTick);
    int Next(uint32_t nowTick);
    TimeMode Mode() const { return mode_; }
    int FixedDelay() const { return fixedDelay_; }

private:
    TimeMode mode_ = TimeMode::kMeasured;
    int fixedDelay_ = kDefaultFixedDelay;
    uint32_t lastTick_ = 0;
};

// A delay edit's text as milliseconds: a decimal number clamped to
// 0 .. kMaxMacroDelay; blank, negative or anything that is no number is 0.
int ParseDelayText(std::string_view text);

// A decimal number of the text (surrounding blanks allowed, a leading minus
// sign kept); none for anything else. Values beyond int's range saturate.
std::optional<long long> ParseDecimal(std::string_view text);

// Key assignments once macro `deleted` is gone: keys that named it get their default
// assignment, keys naming later macros move down by one. True when any key
// changed.
bool FixUpDeletedMacro(std::vector<KeyAssignRecord>& keys, int deleted);

// Whether a key of the list is assigned macro `index`.
bool UsesMacro(std::span<const KeyAssignRecord> keys, int index);

}  // namespace halvorn::macro
