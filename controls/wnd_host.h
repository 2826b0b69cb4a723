#pragma once

// Keeps another window placed over this control's rectangle: after every
// move, show or hide of the control, the hosted window takes the control's
// place on the screen (the window it sits in gives the offset) and is shown
// exactly while the control is. Without a hosted window nothing happens.
// The control does not own the hosted window; Detach before it goes.

#include <string_view>

#include "platform/ui/control.h"

namespace halvorn::ui {
class IWindowFrame;
}

namespace halvorn {

class CWndUI : public ui::CControlUI {
public:
    std::string_view GetClass() const override { return "Wnd"; }

    void Attach(ui::IWindowFrame* window);
    void Detach() { hosted_ = nullptr; }
    ui::IWindowFrame* Hosted() const { return hosted_; }

    void SetPos(const ui::Rect& rect, bool needInvalidate = true) override;
    void SetVisible(bool visible) override;
    void SetInternVisible(bool visible) override;

private:
    void PlaceHosted();

    ui::IWindowFrame* hosted_ = nullptr;
};

}  // namespace halvorn
