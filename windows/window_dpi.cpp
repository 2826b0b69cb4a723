/*
 * Applies a new DPI to a window's context, falling back to 96 with a trace when refused, then
 * resizes the window to its layout's initial size.
 */
#include "windows/window_dpi.h"

#include <string>

#include "platform/trace/trace.h"

namespace halvorn {

namespace {
constexpr int kDefaultDpi = 96;
}

int SetWindowDpi(ui::UiContext& context, int dpi, std::string_view refusedTrace) {
    if (context.SetDpi(dpi)) return dpi;
    Trace(std::string(refusedTrace));
    context.SetDpi(kDefaultDpi);
    return kDefaultDpi;
}

int RescaleWindow(ui::WindowImplBase& window, int dpi, std::string_view refusedTrace) {
    dpi = SetWindowDpi(window.Context(), dpi, refusedTrace);
    const ui::Size size = window.PaintManager().GetInitSize();
    // Resizes only a live frame and only to a positive size.
    if (window.Frame() != nullptr && !window.IsDestroyed() && size.cx > 0 && size.cy > 0) {
        window.Frame()->Resize(size);
    }
    return dpi;
}

}  // namespace halvorn
