#pragma once

// The input capture on an X display (XInput 2 raw events; the keyboard
// swallowed by passive key grabs on the root window).

#include <memory>
#include <string>

#include "platform/input/input_capture.h"

namespace halvorn::input {

// On `display` (empty: $DISPLAY). The connections are opened by Start, so
// making the capture never fails; Start does without a display.
std::unique_ptr<InputCapture> MakeX11InputCapture(std::string display = {});

}  // namespace halvorn::input
