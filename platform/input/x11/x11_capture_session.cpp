#include "platform/input/x11/x11_capture_session.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/trace/trace.h"

namespace halvorn::input::x11 {
namespace {

// Only a bound: a stop wakes the worker through the eventfd at once.
constexpr int kPollBoundMs = 500;

// The lock keys stay with the other clients: by position (what the
// translation calls Caps, Num and Scroll Lock) and by what the layout makes
// of a key, so that a remapped lock key passes too.
bool IsLockKey(Display* display, unsigned keycode) {
    if (const auto codes = TranslateXKeycode(keycode);
        codes && IsPassedThroughKey(codes->virtualKey)) {
        return true;
    }
    for (KeySym lock : {XK_Caps_Lock, XK_Num_Lock, XK_Scroll_Lock}) {
        if (XKeysymToKeycode(display, lock) == keycode) return true;
    }
    return false;
}

void SelectRawEvents(Display* display, std::initializer_list<int> types) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    for (int type : types) XISetMask(bits, type);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;  // one event per input, whichever device
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
}

std::bitset<kXKeycodeCount> HeldKeys(Display* display) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    std::bitset<kXKeycodeCount> held;
    for (unsigned keycode = 0; keycode < kXKeycodeCount; ++keycode) {
        held[keycode] = (keys[keycode / 8] >> (keycode % 8)) & 1;
    }
    return held;
}

// Whether the server closed the connection: readable with nothing to read.
// Seen here, before Xlib reads, so that Xlib never meets the loss itself.
bool AtEnd(const pollfd& fd) {
    if ((fd.revents & POLLIN) == 0) return false;
    char byte = 0;
    const ssize_t n = recv(fd.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

UniqueFd MakeWakeFd() { return UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)); }

// The cookie's data, freed on every path.
class CookieData {
public:
    CookieData(Display* display, XGenericEventCookie& cookie)
        : display_(display), cookie_(cookie), held_(XGetEventData(display, &cookie)) {}
    ~CookieData() {
        if (held_) XFreeEventData(display_, &cookie_);
    }
    CookieData(const CookieData&) = delete;
    CookieData& operator=(const CookieData&) = delete;
    const XIRawEvent* Raw() const {
        return held_ ? static_cast<const XIRawEvent*>(cookie_.data) : nullptr;
    }

private:
    Display* display_;
    XGenericEventCookie& cookie_;
    bool held_;
};

}  // namespace

CaptureSession::CaptureSession(std::unique_ptr<Connection> connection, UniqueFd wake)
    : connection_(std::move(connection)), wake_(std::move(wake)) {}

CaptureSession::~CaptureSession() {
    if (worker_.joinable()) {
        worker_.request_stop();  // the worker's stop callback writes the eventfd
        worker_.join();
    }
}

std::unique_ptr<CaptureSession> CaptureSession::StartKeyboard(const std::string& display,
                                                              KeyboardSink sink) {
    std::string error;
    std::unique_ptr<Connection> connection = OpenConnection(display, error);
    UniqueFd wake = MakeWakeFd();
    if (!connection || !wake) {
        Trace("keyboard capture: " + (connection ? std::string("no eventfd") : error));
        return nullptr;
    }
    Display* x = connection->display.get();
    const int refused = GrabKeysExcept(x, IsLockKey);
    if (refused > 0) {
        Trace("keyboard capture: " + std::to_string(refused) +
              " key combinations stay with another client");
    }
    SelectRawEvents(x, {XI_RawKeyPress, XI_RawKeyRelease});
    std::unique_ptr<CaptureSession> session(
        new CaptureSession(std::move(connection), std::move(wake)));
    session->keys_ = std::move(sink);
    session->translator_.SetHeld(HeldKeys(x));
    XSync(x, False);  // grabs and selection are in force when Start returns
    session->worker_ = std::jthread([s = session.get()](std::stop_token stop) { s->Run(stop); });
    return session;
}

std::unique_ptr<CaptureSession> CaptureSession::StartMouse(const std::string& display,
                                                           MouseSink sink) {
    std::string error;
    std::unique_ptr<Connection> connection = OpenConnection(display, error);
    UniqueFd wake = MakeWakeFd();
    if (!connection || !wake) {
        Trace("mouse capture: " + (connection ? std::string("no eventfd") : error));
        return nullptr;
    }
    Display* x = connection->display.get();
    SelectRawEvents(x, {XI_RawButtonPress, XI_RawButtonRelease});
    XSync(x, False);
    std::unique_ptr<CaptureSession> session(
        new CaptureSession(std::move(connection), std::move(wake)));
    session->buttons_ = std::move(sink);
    session->worker_ = std::jthread([s = session.get()](std::stop_token stop) { s->Run(stop); });
    return session;
}

void CaptureSession::Run(std::stop_token stop) {
    const int wakeFd = wake_.Get();
    std::stop_callback wakeOnStop(stop, [wakeFd] {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wakeFd, &one, sizeof(one));
    });
    Display* display = connection_->display.get();
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    while (!stop.stop_requested() && !connection_->lost) {
        while (!stop.stop_requested() && !connection_->lost && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            Handle(event, stop);
        }
        if (stop.stop_requested() || connection_->lost) break;
        if (poll(fds, 2, kPollBoundMs) < 0 && errno != EINTR) break;
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 || AtEnd(fds[0])) break;
    }
    CloseConnection(*connection_);
}

void CaptureSession::Handle(XEvent& event, const std::stop_token& stop) {
    // The core key events of the grab itself are only read away.
    XGenericEventCookie& cookie = event.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != connection_->xiOpcode) return;
    Display* display = connection_->display.get();
    const CookieData data(display, cookie);
    const XIRawEvent* raw = data.Raw();
    if (raw == nullptr) return;
    const auto detail = static_cast<unsigned>(raw->detail);
    switch (cookie.evtype) {
        case XI_RawKeyPress:
        case XI_RawKeyRelease:
            HandleKey(detail, cookie.evtype == XI_RawKeyPress, raw->time, raw->flags, stop);
            break;
        case XI_RawButtonPress:
        case XI_RawButtonRelease:
            HandleButton(detail, cookie.evtype == XI_RawButtonPress, raw->time, stop);
            break;
        default:
            break;
    }
}

void CaptureSession::HandleKey(unsigned keycode, bool press, unsigned long time, int flags,
                               const std::stop_token& stop) {
    if (!keys_ || (flags & XIKeyRepeat) != 0) return;
    const std::optional<KeyEvent> event =
        translator_.Translate(keycode, press, static_cast<uint32_t>(time));
    if (event) keys_(event->message, event->record, stop);
}

void CaptureSession::HandleButton(unsigned button, bool press, unsigned long time,
                                  const std::stop_token& stop) {
    if (!buttons_) return;
    const std::optional<ButtonEvent> event = TranslateXButton(button, press);
    if (!event) return;
    // Raw events carry no position: where the pointer is now.
    Display* display = connection_->display.get();
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX,
                  &windowY, &mask);
    MouseHookRecord record;
    record.x = rootX;
    record.y = rootY;
    record.time = static_cast<uint32_t>(time);
    record.mouseData = event->mouseData;
    buttons_(event->message, record, stop);
}

}  // namespace halvorn::input::x11
