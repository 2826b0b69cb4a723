#pragma once

// The routing of the mouse page's performance tabs: what a user change of a
// DPI stage, the current stage, a stage colour, the polling rate or a
// pointer, scroll or double-click option does to the mouse object, its
// profile and the mouse. The tabs' controls are shown by the mouse object
// (ShowPerformance).
//
// The DPI stages, the current stage and the polling rate go to the mouse in
// its settings block; the pointer, scroll and double-click options are kept
// in the profile only and applied to nothing.

#include <cstdint>
#include <functional>
#include <optional>

#include "models/usb_device.h"
#include "panels/prompts.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/ui/notify.h"

namespace halvorn {

namespace message_text {
// No desktop keyboard or mouse settings tool could be started.
inline constexpr std::string_view kNoDesktopSettings = "desktop_settings_missing_text";
}  // namespace message_text

// What the tabs reach beyond the page.
struct MousePerformanceContext {
    IPrompts* prompts = nullptr;
    // The colour window, seeded with a colour; nothing when it was not
    // picked (cancelled, or a colour window is open already).
    std::function<std::optional<uint32_t>(uint32_t initial)> pickColour;
    desktop::IDesktopSettings* desktop = nullptr;
};

// Acts on "selectchanged" of "DPI_enable_check_", "DPI_select_check_" and
// "polling_rate_option_" plus a number, "pointer_precision_check" and
// "scrolls_page_check"; on "valuechanged" of "DPI_slider_" N,
// "pointer_speed_slider", "scroll_speed_slider" and "double_click_slider";
// on "movevaluechanged" of "DPI_slider_" N (the box follows); on "killfocus"
// of "DPI_edit_" N; on "click" of "DPI_color_option_" N and
// "windowdeviceset_" 0 (keyboard) or 1 (mouse). Only for a mouse page and
// its own controls. A block the mouse refuses is told through the prompts
// and the page shows what the mouse holds (WriteDeviceSettings). True when
// it acted.
bool HandleMousePerformanceNotify(const ui::TNotifyUI& msg, COvantisUSBDevice& device,
                                  const MousePerformanceContext& context);

}  // namespace halvorn
