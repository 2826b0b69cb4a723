#pragma once

namespace halvorn::ui {
class ControlFactory;
}

namespace halvorn {

// The ring progress, the chart and the window host, for layouts to name.
void RegisterChartControls(ui::ControlFactory& factory);

}  // namespace halvorn
