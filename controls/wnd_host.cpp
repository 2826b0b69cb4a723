#include "controls/wnd_host.h"

#include "platform/ui/paint_manager.h"
#include "platform/ui/window.h"

namespace halvorn {

void CWndUI::Attach(ui::IWindowFrame* window) {
    hosted_ = window;
    PlaceHosted();
}

void CWndUI::SetPos(const ui::Rect& rect, bool needInvalidate) {
    CControlUI::SetPos(rect, needInvalidate);
    PlaceHosted();
}

void CWndUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    PlaceHosted();
}

void CWndUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    PlaceHosted();
}

void CWndUI::PlaceHosted() {
    if (hosted_ == nullptr) return;
    if (manager_ != nullptr) {
        const ui::Rect& pos = GetPos();
        // Every window is a top-level one here: the control's place is
        // taken to the screen through the window it sits in.
        ui::Point topLeft{pos.left, pos.top};
        if (const auto* frame = dynamic_cast<const ui::IWindowFrame*>(manager_->Host())) {
            topLeft = frame->ClientToScreen(topLeft);
        }
        hosted_->MoveTo(topLeft);
        if (!pos.Empty()) hosted_->Resize({pos.Width(), pos.Height()});
    }
    hosted_->Show(IsVisible(), false);
}

}  // namespace halvorn
