#pragma once

// What the input capture hands to the main window with each hook message:
// the message code in wParam and one of these records behind lParam, valid
// for the duration of the (blocking) send. The codes and layouts are those
// the panels were written against, whatever the window system underneath.

#include <cstdint>

namespace halvorn::input {

// wParam of the keyboard hook messages.
inline constexpr uint32_t kKeyDown = 0x0100;
inline constexpr uint32_t kKeyUp = 0x0101;
inline constexpr uint32_t kSysKeyDown = 0x0104;  // with Alt held
inline constexpr uint32_t kSysKeyUp = 0x0105;

// wParam of the mouse hook messages.
inline constexpr uint32_t kMouseMove = 0x0200;
inline constexpr uint32_t kLeftButtonDown = 0x0201;
inline constexpr uint32_t kLeftButtonUp = 0x0202;
inline constexpr uint32_t kRightButtonDown = 0x0204;
inline constexpr uint32_t kRightButtonUp = 0x0205;
inline constexpr uint32_t kMiddleButtonDown = 0x0207;
inline constexpr uint32_t kMiddleButtonUp = 0x0208;
inline constexpr uint32_t kWheel = 0x020A;
inline constexpr uint32_t kXButtonDown = 0x020B;
inline constexpr uint32_t kXButtonUp = 0x020C;

inline constexpr uint32_t kExtendedKeyFlag = 0x01;  // KeyboardHookRecord::flags bit 0
inline constexpr uint32_t kAltDownFlag = 0x20;      // an Alt key is held
inline constexpr uint32_t kKeyUpFlag = 0x80;        // set on releases

struct KeyboardHookRecord {
    uint32_t virtualKey = 0;  // Windows virtual-key code (0x41 = 'A', 0x14 = Caps Lock, ...)
    uint32_t scanCode = 0;    // set-1 scan code without the E0 prefix
    uint32_t flags = 0;       // kExtendedKeyFlag for E0-prefixed keys, kKeyUpFlag on release
    uint32_t time = 0;        // milliseconds, monotonic, for measured delays
    uintptr_t extraInfo = 0;
};

// The first two words are the cursor position in screen coordinates; the
// word at byte offset 20 carries the X-button number (1 or 2) in its high
// half, as the mouse messages' readers expect.
struct MouseHookRecord {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t reserved0 = 0;
    uint32_t flags = 0;
    uint32_t time = 0;  // milliseconds, monotonic
    uint32_t mouseData = 0;
};
static_assert(sizeof(MouseHookRecord) == 24);

// The capture kinds; each selects the hook messages the events are sent as.
namespace capture_kind {
inline constexpr int kSingleKey = 1;  // key assignment: one key
inline constexpr int kHitKey = 2;     // not used
inline constexpr int kMacroEnd = 4;   // record at the end of the macro
inline constexpr int kMacroBefore = 8;
inline constexpr int kMacroAfter = 16;
inline constexpr int kMacroReplace = 32;     // replace the selected action's key
inline constexpr int kMouseSingleKey = 256;  // not used
inline constexpr int kMouseHitKey = 512;     // not used
inline constexpr int kMouseMacro = 1024;     // not used
}  // namespace capture_kind

}  // namespace halvorn::input
