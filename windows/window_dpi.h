#pragma once

// A small window's answer to the desktop's DPI change: its context takes the
// new DPI (an unsupported one falls back to 96, with a trace), and the
// window takes its layout's size at that scale.

#include <string_view>

#include "platform/ui/window.h"

namespace halvorn {

// Sets the context's DPI; returns the DPI in force.
int SetWindowDpi(ui::UiContext& context, int dpi, std::string_view refusedTrace);

// SetWindowDpi, then the layout's initial size at the new scale.
int RescaleWindow(ui::WindowImplBase& window, int dpi, std::string_view refusedTrace);

}  // namespace halvorn
