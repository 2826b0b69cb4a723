#pragma once

// The input capture seam: desktop-wide keyboard capture, swallowed so that no
// other program gets the keys (Caps Lock, Num Lock and Scroll Lock excepted),
// and mouse button observation, which takes nothing away from anyone. Each
// event reaches a sink on a thread of the capture, as the hook record and
// message code the panels read. The program uses the X11 backend
// (platform/input/x11); tests inject a double.

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

#include "platform/input/hook_records.h"

namespace halvorn::input {

// Called on the capture's own thread, one event at a time, in the order they
// happened. `message` is kKeyDown, kKeyUp, kSysKeyDown or kSysKeyUp; the
// record is valid for the call only. The sink may block (a send to the loop
// thread) but must give up once `stop` is raised: that is how Stop gets its
// thread back. A sink never calls Start or Stop itself.
using KeyboardSink =
    std::function<void(uint32_t message, const KeyboardHookRecord& record, std::stop_token stop)>;
// Likewise for button presses and releases (kLeftButtonDown .. kXButtonUp).
using MouseSink =
    std::function<void(uint32_t message, const MouseHookRecord& record, std::stop_token stop)>;

// Start and Stop belong to one thread (the loop thread). Destruction stops
// whatever runs.
class InputCapture {
public:
    virtual ~InputCapture() = default;

    // Starts swallowing the keyboard and handing every key to `sink`; a
    // capture already running is stopped first. False when the capture
    // cannot be set up (no display, no input extension): nothing runs then.
    virtual bool StartKeyboard(KeyboardSink sink) = 0;
    // Ends the keyboard capture: raises the sink's stop, waits for its
    // thread and gives the keys back. False when none ran. Any time.
    virtual bool StopKeyboard() = 0;

    // Starts observing mouse buttons (the buttons still reach every other
    // program), replacing an observation running. False when impossible.
    virtual bool StartMouse(MouseSink sink) = 0;
    // Ends the observation; false when none ran. Any time.
    virtual bool StopMouse() = 0;
};

// A capture that never starts, for builds and sessions without a backend.
std::unique_ptr<InputCapture> MakeNullInputCapture();

}  // namespace halvorn::input
