#include "platform/input/key_translation.h"

#include <array>
#include <cstddef>

namespace halvorn::input {
namespace {

struct Row {
    uint16_t evdev;
    KeyCodes codes;
};

// Evdev keycode -> Windows virtual key, set-1 scan code, E0 flag. Right Shift
// and Num Lock carry the extended flag as Windows' low-level hook reports
// them (Num Lock and Pause share 0x45 and differ by it).
constexpr Row kRows[] = {
    // clang-format off
    {1, {0x1B, 0x01, false}},    // Esc
    {2, {0x31, 0x02, false}},    {3, {0x32, 0x03, false}},    {4, {0x33, 0x04, false}},
    {5, {0x34, 0x05, false}},    {6, {0x35, 0x06, false}},    {7, {0x36, 0x07, false}},
    {8, {0x37, 0x08, false}},    {9, {0x38, 0x09, false}},    {10, {0x39, 0x0A, false}},
    {11, {0x30, 0x0B, false}},   // 0
    {12, {0xBD, 0x0C, false}},   // -
    {13, {0xBB, 0x0D, false}},   // =
    {14, {0x08, 0x0E, false}},   // Backspace
    {15, {0x09, 0x0F, false}},   // Tab
    {16, {0x51, 0x10, false}},   {17, {0x57, 0x11, false}},   {18, {0x45, 0x12, false}},
    {19, {0x52, 0x13, false}},   {20, {0x54, 0x14, false}},   {21, {0x59, 0x15, false}},
    {22, {0x55, 0x16, false}},   {23, {0x49, 0x17, false}},   {24, {0x4F, 0x18, false}},
    {25, {0x50, 0x19, false}},   // Q W E R T Y U I O P
    {26, {0xDB, 0x1A, false}},   {27, {0xDD, 0x1B, false}},   // [ ]
    {28, {0x0D, 0x1C, false}},   // Enter
    {29, {0xA2, 0x1D, false}},   // Left Ctrl
    {30, {0x41, 0x1E, false}},   {31, {0x53, 0x1F, false}},   {32, {0x44, 0x20, false}},
    {33, {0x46, 0x21, false}},   {34, {0x47, 0x22, false}},   {35, {0x48, 0x23, false}},
    {36, {0x4A, 0x24, false}},   {37, {0x4B, 0x25, false}},   {38, {0x4C, 0x26, false}},
    {39, {0xBA, 0x27, false}},   {40, {0xDE, 0x28, false}},   {41, {0xC0, 0x29, false}},
    {42, {0xA0, 0x2A, false}},   // Left Shift
    {43, {0xDC, 0x2B, false}},   // backslash
    {44, {0x5A, 0x2C, false}},   {45, {0x58, 0x2D, false}},   {46, {0x43, 0x2E, false}},
    {47, {0x56, 0x2F, false}},   {48, {0x42, 0x30, false}},   {49, {0x4E, 0x31, false}},
    {50, {0x4D, 0x32, false}},   // Z X C V B N M
    {51, {0xBC, 0x33, false}},   {52, {0xBE, 0x34, false}},   {53, {0xBF, 0x35, false}},
    {54, {0xA1, 0x36, true}},    // Right Shift
    {55, {0x6A, 0x37, false}},   // Num *
    {56, {0xA4, 0x38, false}},   // Left Alt
    {57, {0x20, 0x39, false}},   // Space
    {58, {0x14, 0x3A, false}},   // Caps Lock
    {59, {0x70, 0x3B, false}},   {60, {0x71, 0x3C, false}},   {61, {0x72, 0x3D, false}},
    {62, {0x73, 0x3E, false}},   {63, {0x74, 0x3F, false}},   {64, {0x75, 0x40, false}},
    {65, {0x76, 0x41, false}},   {66, {0x77, 0x42, false}},   {67, {0x78, 0x43, false}},
    {68, {0x79, 0x44, false}},   // F1 .. F10
    {69, {0x90, 0x45, true}},    // Num Lock
    {70, {0x91, 0x46, false}},   // Scroll Lock
    {71, {0x67, 0x47, false}},   {72, {0x68, 0x48, false}},   {73, {0x69, 0x49, false}},
    {74, {0x6D, 0x4A, false}},   // Num 7 8 9 -
    {75, {0x64, 0x4B, false}},   {76, {0x65, 0x4C, false}},   {77, {0x66, 0x4D, false}},
    {78, {0x6B, 0x4E, false}},   // Num 4 5 6 +
    {79, {0x61, 0x4F, false}},   {80, {0x62, 0x50, false}},   {81, {0x63, 0x51, false}},
    {82, {0x60, 0x52, false}},   {83, {0x6E, 0x53, false}},   // Num 1 2 3 0 .
    {86, {0xE2, 0x56, false}},   // the ISO key by Left Shift
    {87, {0x7A, 0x57, false}},   {88, {0x7B, 0x58, false}},   // F11 F12
    {89, {0xC1, 0x73, false}},   // Ro
    {92, {0x1C, 0x79, false}},   // Henkan
    {93, {0xF2, 0x70, false}},   // Katakana/Hiragana
    {94, {0xEB, 0x7B, false}},   // Muhenkan
    {96, {0x0D, 0x1C, true}},    // Num Enter
    {97, {0xA3, 0x1D, true}},    // Right Ctrl
    {98, {0x6F, 0x35, true}},    // Num /
    {99, {0x2C, 0x37, true}},    // Print Screen
    {100, {0xA5, 0x38, true}},   // Right Alt
    {102, {0x24, 0x47, true}},   // Home
    {103, {0x26, 0x48, true}},   // Up
    {104, {0x21, 0x49, true}},   // Page Up
    {105, {0x25, 0x4B, true}},   // Left
    {106, {0x27, 0x4D, true}},   // Right
    {107, {0x23, 0x4F, true}},   // End
    {108, {0x28, 0x50, true}},   // Down
    {109, {0x22, 0x51, true}},   // Page Down
    {110, {0x2D, 0x52, true}},   // Insert
    {111, {0x2E, 0x53, true}},   // Delete
    {113, {0xAD, 0x20, true}},   // Mute
    {114, {0xAE, 0x2E, true}},   // Volume Down
    {115, {0xAF, 0x30, true}},   // Volume Up
    {119, {0x13, 0x45, false}},  // Pause
    {121, {0xC2, 0x7E, false}},  // Num , (Brazilian)
    {122, {0x15, 0xF2, false}},  // Hangeul
    {123, {0xE9, 0xF1, false}},  // Hanja
    {124, {0xDC, 0x7D, false}},  // Yen
    {125, {0x5B, 0x5B, true}},   // Left Win
    {126, {0x5C, 0x5C, true}},   // Right Win
    {127, {0x5D, 0x5D, true}},   // App (menu)
    {128, {0xA9, 0x68, true}},   // Browser Stop
    {140, {0xB7, 0x21, true}},   // Calculator
    {142, {0x5F, 0x5F, true}},   // Sleep
    {155, {0xB4, 0x6C, true}},   // Mail
    {156, {0xAB, 0x66, true}},   // Favourites
    {157, {0xB6, 0x6B, true}},   // Computer
    {158, {0xA6, 0x6A, true}},   // Browser Back
    {159, {0xA7, 0x69, true}},   // Browser Forward
    {163, {0xB0, 0x19, true}},   // Next Track
    {164, {0xB3, 0x22, true}},   // Play/Pause
    {165, {0xB1, 0x10, true}},   // Previous Track
    {166, {0xB2, 0x24, true}},   // Stop
    {172, {0xAC, 0x32, true}},   // Browser Home
    {173, {0xA8, 0x67, true}},   // Browser Refresh
    {183, {0x7C, 0x64, false}},  {184, {0x7D, 0x65, false}},  {185, {0x7E, 0x66, false}},
    {186, {0x7F, 0x67, false}},  {187, {0x80, 0x68, false}},  {188, {0x81, 0x69, false}},
    {189, {0x82, 0x6A, false}},  {190, {0x83, 0x6B, false}},  {191, {0x84, 0x6C, false}},
    {192, {0x85, 0x6D, false}},  {193, {0x86, 0x6E, false}},  {194, {0x87, 0x76, false}},
    // F13 .. F24
    {217, {0xAA, 0x65, true}},   // Browser Search
    {226, {0xB5, 0x6D, true}},   // Media Select
    // clang-format on
};

constexpr std::array<KeyCodes, kXKeycodeCount> MakeTable() {
    std::array<KeyCodes, kXKeycodeCount> table{};
    for (const Row& row : kRows) table[row.evdev + kXKeycodeOffset] = row.codes;
    return table;
}

constexpr std::array<KeyCodes, kXKeycodeCount> kTable = MakeTable();

constexpr uint16_t kVkF10 = 0x79;
constexpr unsigned kLeftCtrl = 29 + kXKeycodeOffset;
constexpr unsigned kRightCtrl = 97 + kXKeycodeOffset;
constexpr unsigned kLeftAlt = 56 + kXKeycodeOffset;
constexpr unsigned kRightAlt = 100 + kXKeycodeOffset;

}  // namespace

std::optional<KeyCodes> TranslateXKeycode(unsigned xKeycode) {
    if (xKeycode >= kXKeycodeCount || kTable[xKeycode].scanCode == 0) return std::nullopt;
    return kTable[xKeycode];
}

bool IsPassedThroughKey(uint16_t virtualKey) {
    return virtualKey == 0x14 || virtualKey == 0x90 || virtualKey == 0x91;
}

std::optional<KeyEvent> KeyEventTranslator::Translate(unsigned xKeycode, bool press,
                                                      uint32_t timeMs) {
    if (xKeycode >= kXKeycodeCount) return std::nullopt;
    // A release of a key that is not down (the server repeats some releases
    // of modifiers) would record a second release.
    if (!press && !held_[xKeycode]) return std::nullopt;
    held_[xKeycode] = press;
    const std::optional<KeyCodes> codes = TranslateXKeycode(xKeycode);
    if (!codes) return std::nullopt;

    // As held after this event: an Alt press is itself a system key, its
    // release no longer is.
    const bool alt = held_[kLeftAlt] || held_[kRightAlt];
    const bool ctrl = held_[kLeftCtrl] || held_[kRightCtrl];
    const bool system = !ctrl && (alt || codes->virtualKey == kVkF10);

    KeyEvent event;
    event.message = press ? (system ? kSysKeyDown : kKeyDown) : (system ? kSysKeyUp : kKeyUp);
    event.record.virtualKey = codes->virtualKey;
    event.record.scanCode = codes->scanCode;
    event.record.flags = (codes->extended ? kExtendedKeyFlag : 0u) | (alt ? kAltDownFlag : 0u) |
                         (press ? 0u : kKeyUpFlag);
    event.record.time = timeMs;
    return event;
}

std::optional<ButtonEvent> TranslateXButton(unsigned button, bool press) {
    switch (button) {
        case 1:
            return ButtonEvent{press ? kLeftButtonDown : kLeftButtonUp, 0};
        case 2:
            return ButtonEvent{press ? kMiddleButtonDown : kMiddleButtonUp, 0};
        case 3:
            return ButtonEvent{press ? kRightButtonDown : kRightButtonUp, 0};
        case 8:
        case 9:
            return ButtonEvent{press ? kXButtonDown : kXButtonUp, (button - 7u) << 16};
        default:
            return std::nullopt;
    }
}

}  // namespace halvorn::input
