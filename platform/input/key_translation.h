#pragma once

// X input in the codes the hook records carry. X keycodes are the kernel's
// evdev keycodes plus 8 (every X server on evdev or libinput); keys translate
// by position, with the virtual keys of the US layout, so that a key is
// recognised whatever layout is active.

#include <bitset>
#include <cstdint>
#include <optional>

#include "platform/input/hook_records.h"

namespace halvorn::input {

inline constexpr unsigned kXKeycodeOffset = 8;  // X keycode = evdev keycode + 8
inline constexpr unsigned kXKeycodeCount = 256;

struct KeyCodes {
    uint16_t virtualKey = 0;
    uint8_t scanCode = 0;   // set 1, without the E0 prefix
    bool extended = false;  // sent with E0 (and the two keys Windows reports so)
    bool operator==(const KeyCodes&) const = default;
};

// The codes of an X keycode; none for keys without a set-1 scan code.
std::optional<KeyCodes> TranslateXKeycode(unsigned xKeycode);

// The keys a keyboard capture leaves to the other programs: Caps Lock, Num
// Lock and Scroll Lock, so that their lights and states still follow.
bool IsPassedThroughKey(uint16_t virtualKey);

struct KeyEvent {
    uint32_t message = 0;  // kKeyDown, kKeyUp, kSysKeyDown, kSysKeyUp
    KeyboardHookRecord record;
};

// Gives key presses and releases their message and flags. It follows which
// keys are held, because a key pressed with Alt (and without Ctrl) is a
// system key, as F10 is.
class KeyEventTranslator {
public:
    // The keys already held when the capture starts, one bit per X keycode.
    void SetHeld(const std::bitset<kXKeycodeCount>& held) { held_ = held; }
    // None for keys without codes (they are still followed) and for the
    // release of a key that is not held.
    std::optional<KeyEvent> Translate(unsigned xKeycode, bool press, uint32_t timeMs);

private:
    std::bitset<kXKeycodeCount> held_;
};

struct ButtonEvent {
    uint32_t message = 0;    // kLeftButtonDown .. kXButtonUp
    uint32_t mouseData = 0;  // X-button number in the high half
    bool operator==(const ButtonEvent&) const = default;
};

// X buttons 1 left, 2 middle, 3 right, 8 back (X button 1), 9 forward (X
// button 2); none for the wheel (4-7) and the rest.
std::optional<ButtonEvent> TranslateXButton(unsigned button, bool press);

}  // namespace halvorn::input
