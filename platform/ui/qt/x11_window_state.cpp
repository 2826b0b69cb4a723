/*
 * Asks an X11 window manager to add or remove a top-level window's keep-above state. It does this
 * by sending an _NET_WM_STATE client message over Qt's Xlib display, so the existing native window
 * is kept.
 */
#include "platform/ui/qt/x11_window_state.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>

#ifdef HALVORN_HAVE_X11
// Xlib last: its macros (None, Bool, Status, ...) would break Qt's headers.
#include <X11/Xlib.h>
#endif

namespace halvorn::ui {

bool RequestKeepAbove(QWidget& window, bool above) {
#ifdef HALVORN_HAVE_X11
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    // Without a display (not X11, or no X11 in the build) or for a child widget, nothing is sent
    // and the caller falls back to Qt's flag.
    if (display == nullptr || !window.isWindow()) return false;
    constexpr long kRemove = 0;
    constexpr long kAdd = 1;
    constexpr long kFromApplication = 1;
    // The data words follow the EWMH layout: the action, the property to change, no second
    // property, and a source indication of a normal application.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window.winId());
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = above ? kAdd : kRemove;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_ABOVE", False));
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = kFromApplication;
    // The message goes to the root window with these masks so that the window manager handles it.
    // XFlush sends it at once, and true only means it was sent, not that it was granted.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    return true;
#else
    (void)window;
    (void)above;
    return false;
#endif
}

}  // namespace halvorn::ui
