/*
 * The skin pop-up is a frameless window sharing the parent's context, loop and system. The
 * constructor registers click handlers by control name: image and colour buttons report a choice
 * straight to chosen_, two buttons switch the tab page, reset reports the default and the custom
 * button runs the file dialog. Open creates and places the window; HandleCustomMessage closes it
 * on deactivation unless dialogUp_ is set.
 */
#include "app/skin_frame.h"

#include <utility>

#include "platform/trace/trace.h"
#include "platform/ui/controls/layouts.h"
#include "platform/ui/notify.h"

namespace halvorn {

CSkinFrame::CSkinFrame(WindowImplBase& parent, ui::IFileDialogs* dialogs, Chosen chosen)
    : WindowImplBase(parent.Context(), parent.Loop(), parent.System()),
      parent_(parent),
      dialogs_(dialogs),
      chosen_(std::move(chosen)) {
    using ui::TNotifyUI;
    namespace nt = ui::notify_type;
    Pump().On(nt::kClick, "skin_image_btn", [this](TNotifyUI& msg) {
        // The image path is the button's user data; a button without one reports nothing.
        if (msg.sender == nullptr || msg.sender->GetUserData().empty()) return;
        chosen_(SkinChoice::Image(msg.sender->GetUserData()));
    });
    Pump().On(nt::kClick, "skin_color_btn", [this](TNotifyUI& msg) {
        if (msg.sender == nullptr) return;
        // The colour button's own background colour is the colour chosen.
        chosen_(SkinChoice::Colour(msg.sender->GetBkColor()));
    });
    Pump().On(nt::kClick, "skin_image", [this](TNotifyUI&) { ShowPage(0); });
    Pump().On(nt::kClick, "skin_color", [this](TNotifyUI&) { ShowPage(1); });
    // A default-constructed choice is Kind::kDefault, the skin's own background.
    Pump().On(nt::kClick, "skin_reset", [this](TNotifyUI&) { chosen_({}); });
    Pump().On(nt::kClick, "skin_Custom", [this](TNotifyUI&) { PickCustomPicture(); });
}

bool CSkinFrame::Open(const ui::CControlUI& anchor) {
    if (!Create(&parent_, "skinframe")) {
        Trace("skin frame: " + CreateError());
        return false;
    }
    if (Frame() != nullptr && parent_.Frame() != nullptr) {
        const ui::Rect& at = anchor.GetPos();
        // The anchor's bottom-right corner in screen coordinates; moving left by the frame's width
        // aligns the right edges.
        const ui::Point corner = parent_.Frame()->ClientToScreen({at.right, at.bottom});
        Frame()->MoveTo({corner.x - Frame()->ClientSize().cx, corner.y});
    }
    ShowWindow(true, true);
    return true;
}

void CSkinFrame::ShowPage(int page) {
    if (auto* tabs = dynamic_cast<ui::CTabLayoutUI*>(PaintManager().FindControl("skin_tab"))) {
        tabs->SelectItem(page);
    }
}

void CSkinFrame::PickCustomPicture() {
    if (dialogs_ == nullptr) return;
    ui::FileDialogOptions options;
    options.owner = parent_.Frame();
    options.filters = ui::ParseFilterList(kPictureFilters);
    options.defaultSuffix = "png";
    options.initialName = "*.png";
    // Set around the blocking call, so the deactivation the dialog causes does not close the
    // frame.
    dialogUp_ = true;
    const auto picked = dialogs_->OpenFile(options);
    dialogUp_ = false;
    if (!picked) return;  // cancelled: the background stays
    chosen_(SkinChoice::Image(picked->string()));
}

intptr_t CSkinFrame::HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                         bool& handled) {
    (void)lParam;
    handled = false;
    // A click anywhere else takes the focus: the frame goes.
    if (message == ui::window_message::kActivate && wParam == 0 && !dialogUp_ && !IsDestroyed()) {
        handled = true;
        Close(0);
    }
    return 0;
}

}  // namespace halvorn
