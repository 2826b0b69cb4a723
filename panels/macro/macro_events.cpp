/*
 * Turns captured key and mouse hook messages, insert-menu item names and movement buttons into
 * MacroEvent values, and supplies the helpers the editor uses while recording and deleting.
 * KeyRepeatFilter drops auto-repeated key-downs and DelayClock gives each action's pause in the
 * chosen time mode. Each keeps its own state, and DelayClock::Start sets the mode and the
 * reference tick that later Next calls measure from. The free functions hold no state: they parse
 * delay texts, and they find or renumber the key assignments that name a macro.
 */
#include "panels/macro/macro_events.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "models/keys/assignable_keys.h"
#include "platform/input/hook_records.h"

namespace halvorn::macro {
namespace {

// Each mouse button is one bit, and Button puts that bit itself into the event's button field.
constexpr int kLeftBit = 0x01;
constexpr int kRightBit = 0x02;
constexpr int kMiddleBit = 0x04;
constexpr int kBackBit = 0x08;
constexpr int kForwardBit = 0x10;

// A press gives kDown and a release gives kUp; the trailing field is zero.
MacroEvent Button(int bit, bool down) {
    return {down ? MacroAction::kDown : MacroAction::kUp, kMacroMouseButton, bit, 0};
}

struct MenuButton {
    std::string_view prefix;
    int bit;
};
// MenuEvents tries these in order, matching the prefix and then the exact rest, so "right_up"
// matches "right" with the rest "_up".
constexpr std::array<MenuButton, 5> kMenuButtons = {{
    {"left", kLeftBit},
    {"middle", kMiddleBit},
    {"right", kRightBit},
    {"forward", kForwardBit},
    {"back", kBackBit},
}};

}  // namespace

std::optional<MacroEvent> KeyEvent(uint32_t scanCode, bool extended, bool down) {
    if (scanCode > 0xFF) return std::nullopt;
    // The extended flag goes in as 1 or 0; a negative row means the code is not in the table and
    // gives nothing.
    const int row = FindScanCode(static_cast<uint8_t>(scanCode), extended ? 1 : 0);
    if (row < 0) return std::nullopt;
    const AssignableKey& key = AssignableKeyTable()[static_cast<std::size_t>(row)];
    MacroEvent event;
    event.action = down ? MacroAction::kDown : MacroAction::kUp;
    // Rows before kModifierRows are the modifiers and carry the row's param1; every later row is a
    // key and carries param2.
    if (row < kModifierRows) {
        event.type = kMacroModifier;
        event.button = key.param1;
    } else {
        event.type = kMacroKey;
        event.button = key.param2;
    }
    return event;
}

std::optional<MacroEvent> MouseEvent(uint32_t message, uint32_t xButton) {
    switch (message) {
        case input::kLeftButtonDown:
        case input::kLeftButtonUp:
            return Button(kLeftBit, message == input::kLeftButtonDown);
        case input::kRightButtonDown:
        case input::kRightButtonUp:
            return Button(kRightBit, message == input::kRightButtonDown);
        case input::kMiddleButtonDown:
        case input::kMiddleButtonUp:
            return Button(kMiddleBit, message == input::kMiddleButtonDown);
        case input::kXButtonDown:
        case input::kXButtonUp:
            // X button 2 is recorded as forward and 1 as back.
            if (xButton == 2) return Button(kForwardBit, message == input::kXButtonDown);
            if (xButton == 1) return Button(kBackBit, message == input::kXButtonDown);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::vector<MacroEvent> MenuEvents(std::string_view itemName) {
    for (const MenuButton& b : kMenuButtons) {
        if (itemName.substr(0, b.prefix.size()) != b.prefix) continue;
        const std::string_view rest = itemName.substr(b.prefix.size());
        // "left_down" gives one event and "left_click" gives a down then an up; a name like
        // "left_double" matches no rest and ends with an empty result.
        if (rest == "_down") return {Button(b.bit, true)};
        if (rest == "_up") return {Button(b.bit, false)};
        if (rest == "_click") return {Button(b.bit, true), Button(b.bit, false)};
    }
    return {};
}

MacroEvent MoveEvent(MoveDirection direction, int distance) {
    // The action field carries the sign: left and up give kDown, right and down give kUp. The
    // distance is clamped, so MoveEvent(kUp, 300) gives kDown, kMacroMoveY, 255.
    const bool horizontal = direction == MoveDirection::kLeft || direction == MoveDirection::kRight;
    const bool negative = direction == MoveDirection::kLeft || direction == MoveDirection::kUp;
    return {negative ? MacroAction::kDown : MacroAction::kUp,
            horizontal ? kMacroMoveX : kMacroMoveY, std::clamp(distance, 0, kMaxMoveDistance), 0};
}

bool KeyRepeatFilter::Accept(uint32_t scanCode, bool extended, bool down) {
    const Key key{scanCode, extended};
    if (down) {
        // Only the last key-down is remembered. If A is held and B is pressed, held_ becomes B, so
        // A's next repeat passes again. An up of a key other than held_ is recorded and leaves
        // held_ as it is.
        if (held_ == key) return false;
        held_ = key;
    } else if (held_ == key) {
        held_.reset();
    }
    return true;
}

void DelayClock::Start(TimeMode mode, int fixedDelay, uint32_t nowTick) {
    mode_ = mode;
    // nowTick is the reference the first measured pause is counted from.
    fixedDelay_ = std::clamp(fixedDelay, 0, kMaxMacroDelay);
    lastTick_ = nowTick;
}

int DelayClock::Next(uint32_t nowTick) {
    // The fixed and none modes ignore the tick and leave lastTick_ unchanged.
    switch (mode_) {
        case TimeMode::kFixed:
            return fixedDelay_;
        case TimeMode::kNone:
            return 0;
        case TimeMode::kMeasured:
            break;
    }
    // Wrap-around safe; an event stamped before the last one is no pause.
    const auto elapsed = static_cast<int32_t>(nowTick - lastTick_);
    lastTick_ = nowTick;
    // With last 0xFFFFFFF0 and now 0x00000010, the unsigned difference is 0x20, or 32 ms. A later
    // tick that is more than 2^31 ahead reads as negative and also gives 0.
    return std::clamp<int32_t>(elapsed, 0, kMaxMacroDelay);
}

std::optional<long long> ParseDecimal(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    // Only spaces and tabs are trimmed, and only one leading minus is accepted, so "+5", "1.5",
    // "-" and "" give none.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    // After the digit check, from_chars can fail only by overflow. Overflow and values above int's
    // range both become INT_MAX, so "-99999999999" gives -2147483647.
    if (error == std::errc::result_out_of_range) value = std::numeric_limits<int>::max();
    value = std::min<long long>(value, std::numeric_limits<int>::max());
    return negative ? -value : value;
}

int ParseDelayText(std::string_view text) {
    const std::optional<long long> value = ParseDecimal(text);
    if (!value) return 0;
    // No number and negatives give 0, and large values give kMaxMacroDelay.
    return static_cast<int>(std::clamp<long long>(*value, 0, kMaxMacroDelay));
}

namespace {

bool NamesMacro(const KeyCode& code) {
    // For these two types the assignment's high field holds the macro number, which both functions
    // below read.
    return code.type == kMacroAssignment || code.type == kRepeatedMacroAssignment;
}

}  // namespace

// Deleting 2 from keys naming 1, 2 and 3 leaves 1, resets the second key to its defaultAssignment,
// and turns 3 into 2; a negative deleted changes nothing.
bool FixUpDeletedMacro(std::vector<KeyAssignRecord>& keys, int deleted) {
    if (deleted < 0) return false;
    bool changed = false;
    for (KeyAssignRecord& key : keys) {
        if (!NamesMacro(key.assignment)) continue;
        if (key.assignment.high == deleted) {
            key.assignment = key.defaultAssignment;
            changed = true;
        } else if (key.assignment.high > deleted) {
            --key.assignment.high;
            changed = true;
        }
    }
    return changed;
}

bool UsesMacro(std::span<const KeyAssignRecord> keys, int index) {
    return std::any_of(keys.begin(), keys.end(), [index](const KeyAssignRecord& key) {
        return NamesMacro(key.assignment) && key.assignment.high == index;
    });
}

}  // namespace halvorn::macro
