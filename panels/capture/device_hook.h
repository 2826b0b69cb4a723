#pragma once

// Desktop-wide input capture for recording macros and for catching the key a
// button should send. While installed, every key (swallowed: no other
// program gets it, Caps, Num and Scroll Lock excepted) and, for the macro
// kinds, every mouse button reaches the target window as the hook message of
// the capture kind: wParam the message code (kKeyDown, kLeftButtonDown, ...),
// lParam the address of the KeyboardHookRecord or MouseHookRecord, valid
// while the window handles it. Delivery is a blocking send: the capture
// thread waits until the window has handled the event, so events arrive one
// at a time and in order.
//
// Loop thread only. Uninstall may be called at any moment, also from the
// window's handler of a hook message, and never waits for the loop.

#include <cstdint>
#include <memory>

#include "platform/input/hook_records.h"
#include "platform/input/input_capture.h"
#include "platform/loop/message_loop.h"

namespace halvorn {

class CDeviceHook {
public:
    // `loop` and `capture` outlive the hook.
    CDeviceHook(loop::MessageLoop& loop, input::InputCapture& capture);
    virtual ~CDeviceHook();  // uninstalls
    CDeviceHook(const CDeviceHook&) = delete;
    CDeviceHook& operator=(const CDeviceHook&) = delete;

    // Stops a keyboard capture running, then with `keyboard` starts one: when
    // that fails, returns 0 and changes nothing else. With `mouse` the
    // buttons are observed too (for the kinds that have mouse messages; a
    // failure there is not reported). Stores window, kind and spare and
    // returns 1. A second Install replaces the kind.
    int Install(int spare, int kind, loop::TargetId window, int keyboard, int mouse);
    // Stops the keyboard capture if one runs and the mouse observation in
    // every case; 1 when a keyboard capture was stopped, else 0.
    int Uninstall();

    bool KeyboardInstalled() const { return keyboardInstalled_; }
    int Kind() const { return kind_; }
    loop::TargetId Window() const { return window_; }

    // The registered hook message a kind's events are sent as; 0 for none.
    static uint32_t KeyboardMessageFor(int kind);
    static uint32_t MouseMessageFor(int kind);

private:
    struct Slots;
    class Relay;
    void Deliver(bool keyboard);

    loop::MessageLoop& loop_;
    input::InputCapture& capture_;
    std::shared_ptr<Slots> slots_;  // shared with the capture threads
    std::unique_ptr<Relay> relay_;
    loop::TargetId relayId_ = 0;
    bool keyboardInstalled_ = false;
    loop::TargetId window_ = 0;
    int kind_ = 0;
    int spare_ = 0;
};

}  // namespace halvorn
