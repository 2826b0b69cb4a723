#pragma once

// The window manager's "keep above" state of a top-level window, asked for
// the way desktops expect it (_NET_WM_STATE), so that the native window stays
// the same: changing Qt's stays-on-top flag instead makes a new one.

class QWidget;

namespace halvorn::ui {

// False when the window system is not X11 (or not reachable): the caller
// then has no way but Qt's flag.
bool RequestKeepAbove(QWidget& window, bool above);

}  // namespace halvorn::ui
