#pragma once

// One X connection of the capture: opened for one capture session, used by
// its worker alone, closed by it (and with it every grab it holds: the
// server drops them when the connection goes, also when the process dies).

#include <memory>
#include <string>
#include <vector>

typedef struct _XDisplay Display;  // as Xlib declares it; no Xlib macros here

namespace halvorn::input::x11 {

struct DisplayCloser {
    void operator()(Display* display) const;
};
using UniqueDisplay = std::unique_ptr<Display, DisplayCloser>;

struct Connection {
    UniqueDisplay display;
    int xiOpcode = 0;  // the XInput extension's major opcode
    // Set by the thread using the connection when the server went away;
    // the connection is dead from then on.
    bool lost = false;
};

// Closes the connection, on the thread that used it last (Xlib keeps a
// connection that met the loss of its server locked for the thread that
// met it). One whose server went away only has its socket closed, the rest
// left to the end of the process: Xlib cannot close it (it would write to
// the dead connection and crash), and a program whose X server ended is
// ending too.
void CloseConnection(Connection& connection);

// Opens `name` (empty: $DISPLAY) and checks for XInput 2 raw events. None,
// with the reason in `error`, when either fails.
std::unique_ptr<Connection> OpenConnection(const std::string& name, std::string& error);

// Collects the X errors of one connection while it lives, instead of the
// default handler's exit. Errors of other connections go to the handler that
// was there before.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // The request serials that failed since the last call (call after XSync).
    std::vector<unsigned long> TakeFailedSerials();

private:
    Display* display_;
};

// Grabs every key of the keyboard on the root window, with any modifiers,
// except the keys for which `passThrough(keycode)` holds; the grabs hand the
// keys to this connection as raw events. Keys another client already grabbed
// with some modifiers are grabbed with the others. Returns how many key and
// modifier combinations stay with someone else.
int GrabKeysExcept(Display* display, bool (*passThrough)(Display*, unsigned keycode));

}  // namespace halvorn::input::x11
