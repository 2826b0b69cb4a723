/*
 * Makes the chart-related controls creatable by name: each registered lambda returns a new
 * instance whenever a layout asks the factory for that class name.
 */
#include "controls/chart_controls.h"

#include <memory>

#include "controls/chart_view.h"
#include "controls/circle_progress.h"
#include "controls/wnd_host.h"
#include "platform/ui/ui_context.h"

namespace halvorn {

void RegisterChartControls(ui::ControlFactory& factory) {
    factory.Register("CCircleProgressUI", [] { return std::make_unique<CCircleProgressUI>(); });
    factory.Register("CChartViewUI", [] { return std::make_unique<CChartViewUI>(); });
    factory.Register("CWndUI", [] { return std::make_unique<CWndUI>(); });
}

}  // namespace halvorn
