#pragma once

// One running capture on an X connection of its own: the keyboard (raw key
// events, every key but the lock keys grabbed so that no other client gets
// it) or the mouse buttons (raw button events, nothing grabbed). A worker
// thread reads the connection and feeds the sink; it waits on the
// connection and on an eventfd that a stop request writes, so stopping is
// raise, wake, join. Destroying the session stops it; the worker closes the
// connection as it ends, which ends the grabs.

#include <memory>
#include <string>
#include <thread>

#include "platform/fs/unique_fd.h"
#include "platform/input/input_capture.h"
#include "platform/input/key_translation.h"
#include "platform/input/x11/x11_connection.h"

typedef union _XEvent XEvent;

namespace halvorn::input::x11 {

class CaptureSession {
public:
    // None when the display or its input extension is missing.
    static std::unique_ptr<CaptureSession> StartKeyboard(const std::string& display,
                                                         KeyboardSink sink);
    static std::unique_ptr<CaptureSession> StartMouse(const std::string& display, MouseSink sink);
    ~CaptureSession();

    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

private:
    CaptureSession(std::unique_ptr<Connection> connection, UniqueFd wake);
    void Run(std::stop_token stop);
    void Handle(XEvent& event, const std::stop_token& stop);
    void HandleKey(unsigned keycode, bool press, unsigned long time, int flags,
                   const std::stop_token& stop);
    void HandleButton(unsigned button, bool press, unsigned long time, const std::stop_token& stop);

    std::unique_ptr<Connection> connection_;
    UniqueFd wake_;
    KeyboardSink keys_;
    MouseSink buttons_;
    KeyEventTranslator translator_;  // the worker's
    std::jthread worker_;            // last: stops before the rest goes
};

}  // namespace halvorn::input::x11
