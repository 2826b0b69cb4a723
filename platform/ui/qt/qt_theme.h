#pragma once

// The desktop's own widgets that the program opens (file dialogs, the tray
// menu, tooltips) in the skin's dark colours, so that they do not flash a
// light theme over the dark windows.

namespace halvorn::ui {

// Applies to the running QApplication; nothing without one.
void UseDarkTheme();

}  // namespace halvorn::ui
