/*
 * Implements the base control's behaviour: its place in the tree, its text and visibility state,
 * layout requests, default input handling and the default paint order. Most setters return early
 * when the value is unchanged. Otherwise they either repaint (Invalidate) or, when size or
 * visibility changed, ask for a new layout through the parent (NeedParentUpdate). Naming, focus,
 * timers, notifications, scale and reaping all go through the manager, and each of these calls is
 * skipped while the control has no manager. Events the control does not consume are passed to its
 * parent, so unhandled input climbs the tree.
 */
#include "platform/ui/control.h"

#include "platform/ui/paint_manager.h"

namespace halvorn::ui {

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
    // Called while the object is still whole, so the manager's ReapObjects is given a valid
    // pointer.
    if (manager_) manager_->ReapObjects(this);
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    (void)init;  // names and DoInit are the manager's part (InitControls)
    // Reaped from the old manager only when leaving it, whether for another manager or for null;
    // setting the same manager again keeps its state there.
    if (manager_ && manager_ != manager) manager_->ReapObjects(this);
    manager_ = manager;
    parent_ = parent;
}

void CControlUI::Init() {
    // The flag makes DoInit run at most once, even if Init is called again after the control
    // rejoins a tree.
    if (initDone_) return;
    initDone_ = true;
    DoInit();
}

CControlUI* CControlUI::FindControl(const std::function<bool(CControlUI*)>& match, unsigned flags) {
    // A flag the control fails ends the search before match is called. With no flags, match alone
    // decides. The base has no children, so it returns itself or null.
    if ((flags & find::kVisible) && !IsVisible()) return nullptr;
    if ((flags & find::kEnabled) && !IsEnabled()) return nullptr;
    if ((flags & find::kHitTest) && !IsMouseEnabled()) return nullptr;
    return match(this) ? this : nullptr;
}

CControlUI* CControlUI::FindSubControl(std::string_view name) {
    // An empty name would match every unnamed control, so it finds nothing instead.
    if (name.empty()) return nullptr;
    return FindControl([name](CControlUI* c) { return c->GetName() == name; });
}

void CControlUI::SetName(std::string_view name) {
    if (name == name_) return;
    // The old name is moved out first so that NameChanged receives both the renamed control and
    // its previous name.
    std::string old = std::move(name_);
    name_ = std::string(name);
    if (manager_) manager_->NameChanged(this, old);
}

std::string CControlUI::GetText() const {
    // In language-key mode text_ holds a key that is translated on each call; without a manager
    // the key itself is returned.
    if (resourceText_ && manager_) return manager_->Context().Language().Text(text_);
    return text_;
}

void CControlUI::SetText(std::string_view text) {
    if (text == text_) return;
    text_ = std::string(text);
    Invalidate();
}

void CControlUI::SetResourceText(bool on) {
    if (on == resourceText_) return;
    resourceText_ = on;
    Invalidate();
}

std::string CControlUI::GetToolTip() const {
    // Unlike GetText, an empty tooltip is never looked up, so an unset tooltip stays empty in
    // language-key mode.
    if (resourceText_ && manager_ && !toolTip_.empty()) {
        return manager_->Context().Language().Text(toolTip_);
    }
    return toolTip_;
}

void CControlUI::SetToolTip(std::string_view text) { toolTip_ = std::string(text); }

void CControlUI::SetVisible(bool visible) {
    if (visible == visible_) return;
    // Effective visibility (own flag and intern flag) is compared before and after the change. If
    // the intern flag already hides the control, toggling the own flag asks for no layout.
    const bool was = IsVisible();
    visible_ = visible;
    if (was == IsVisible()) return;
    // A control that becomes hidden gives up the focus.
    if (!IsVisible() && manager_ && focused_) manager_->SetFocus(nullptr);
    NeedParentUpdate();
}

void CControlUI::SetInternVisible(bool visible) {
    if (visible == internVisible_) return;
    const bool was = IsVisible();
    internVisible_ = visible;
    if (was == IsVisible()) return;
    if (!IsVisible() && manager_ && focused_) manager_->SetFocus(nullptr);
    // Unlike SetVisible, no layout is asked of the parent; the control is only marked stale when
    // it reappears.
    if (IsVisible()) updateNeeded_ = true;  // its size may have changed meanwhile
}

bool CControlUI::IsEnabled() const {
    // Asked of the tree as it is now, so that a control moved to another
    // container never carries a stale answer.
    for (const CControlUI* c = this; c != nullptr; c = c->parent_) {
        // One disabled ancestor is enough; for example, an enabled button inside a disabled layout
        // reports false.
        if (!c->enabled_) return false;
    }
    return true;
}

void CControlUI::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled_ && manager_ && focused_) manager_->SetFocus(nullptr);
    Invalidate();
}

void CControlUI::SetFocus() {
    if (manager_) manager_->SetFocus(this);
}

void CControlUI::SetPos(const Rect& rect, bool needInvalidate) {
    Rect r = rect;
    // Inverted rectangles collapse to zero width or height at their left or top edge; for example,
    // left 50 and right 30 becomes 50..50.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    // The flag is cleared even when the rectangle is unchanged, so each layout pass settles the
    // control.
    updateNeeded_ = false;
    if (r == pos_) return;
    // Invalidating both before and after the move repaints the area left behind and the area newly
    // covered.
    if (needInvalidate) Invalidate();
    pos_ = r;
    if (needInvalidate) Invalidate();
}

int CControlUI::Scaled(int value) const { return manager_ ? manager_->Scale(value) : value; }

Size CControlUI::Scaled(Size size) const { return {Scaled(size.cx), Scaled(size.cy)}; }

Rect CControlUI::Scaled(const Rect& rect) const {
    return {Scaled(rect.left), Scaled(rect.top), Scaled(rect.right), Scaled(rect.bottom)};
}

Size CControlUI::EstimateSize(Size available) {
    (void)available;
    // The space offered is ignored. A fixed size of 0 in a direction leaves that direction to the
    // container.
    return Scaled(fixedSize_);
}

void CControlUI::SetFixedWidth(int cx) {
    // Negative widths are ignored. Otherwise the parent lays out again, because a new size moves
    // its siblings.
    if (cx < 0 || cx == fixedSize_.cx) return;
    fixedSize_.cx = cx;
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0 || cy == fixedSize_.cy) return;
    fixedSize_.cy = cy;
    NeedParentUpdate();
}

void CControlUI::SetPadding(const Rect& padding) {
    if (padding == padding_) return;
    padding_ = padding;
    NeedParentUpdate();
}

void CControlUI::SetBkColor(Color color) {
    if (color == bkColor_) return;
    bkColor_ = color;
    Invalidate();
}

void CControlUI::SetBkColor2(Color color) {
    if (color == bkColor2_) return;
    bkColor2_ = color;
    Invalidate();
}

void CControlUI::SetBkImage(std::string_view image) {
    if (image == bkImage_) return;
    bkImage_ = std::string(image);
    Invalidate();
}

void CControlUI::DoEvent(UIEvent& event) {
    switch (event.type) {
        case UIEventType::MouseEnter:
            hot_ = true;
            Invalidate();
            // The hot state follows the mouse even on a disabled control; only the notification is
            // held back.
            if (IsEnabled()) Notify(notify_type::kMouseEnter);
            return;
        case UIEventType::MouseLeave:
            hot_ = false;
            Invalidate();
            if (IsEnabled()) Notify(notify_type::kMouseLeave);
            return;
        case UIEventType::SetFocus:
        case UIEventType::KillFocus:
            Invalidate();
            return;
        case UIEventType::Timer:
            Notify(notify_type::kTimer, event.timerId);
            return;
        case UIEventType::ContextMenu:
            // If the menu attribute is not true, the event falls through to the parent.
            if (ParseBool(GetAttribute("menu"))) {
                Notify(notify_type::kMenu, event.point.x, event.point.y);
                return;
            }
            break;
        default:
            break;
    }
    // Cases that return above consume the event. Every other event goes one level up, and the
    // parent's DoEvent may pass it on further.
    if (parent_) parent_->DoEvent(event);
}

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

void CControlUI::OnNotify(TNotifyUI& msg) {
    // By index, on a copy: a handler may add handlers.
    for (size_t i = 0; i < notifyHandlers_.size(); ++i) {
        // The handler is copied before it is called, because a handler that adds handlers may grow
        // the vector. The index loop also runs handlers added during the loop.
        auto handler = notifyHandlers_[i];
        handler(msg);
    }
}

void CControlUI::AddNotifyHandler(std::function<void(TNotifyUI&)> handler) {
    if (handler) notifyHandlers_.push_back(std::move(handler));
}

void CControlUI::DoPaint(Canvas& canvas, const Rect& dirty) {
    if (pos_.Intersected(dirty).Empty()) return;
    PaintBkColor(canvas);
    PaintBkImage(canvas);
    PaintStatusImage(canvas);
    PaintText(canvas);
    PaintBorder(canvas);
}

void CControlUI::PaintBkColor(Canvas& canvas) {
    // A colour of 0 means no background. With a second colour a gradient is drawn, and the rounded
    // corners are not used.
    if (bkColor_ == 0) return;
    if (bkColor2_ != 0) {
        canvas.FillGradient(pos_, bkColor_, bkColor2_);
    } else if (borderRound_.cx > 0 || borderRound_.cy > 0) {
        canvas.FillRoundRect(pos_, Scaled(borderRound_), bkColor_);
    } else {
        canvas.FillRect(pos_, bkColor_);
    }
}

void CControlUI::PaintBkImage(Canvas& canvas) {
    if (!bkImage_.empty()) DrawImage(canvas, bkImage_);
}

void CControlUI::PaintBorder(Canvas& canvas) {
    // A border needs both a positive size and a non-zero colour.
    if (borderSize_ <= 0 || borderColor_ == 0) return;
    canvas.DrawBorder(pos_, Scaled(borderSize_), borderColor_, Scaled(borderRound_));
}

bool CControlUI::DrawImage(Canvas& canvas, std::string_view imageString) {
    const std::optional<ImageSpec> image = ParseImageString(imageString);
    if (!image) return false;
    // The image scale is the DPI over 96; for example, at 144 DPI it is 1.5. Without a manager the
    // scale is 1.
    const double scale = manager_ ? manager_->GetDpi() / 96.0 : 1.0;
    const Rect dest = ImageDestination(*image, pos_, scale);
    if (dest.Empty()) return false;
    return canvas.DrawImage(dest, *image);
}

void CControlUI::Invalidate() {
    // A hidden, detached or empty control repaints nothing.
    if (!IsVisible() || !manager_ || pos_.Empty()) return;
    manager_->Invalidate(pos_);
}

void CControlUI::NeedUpdate() {
    // A hidden control neither marks itself nor asks the manager for a layout.
    if (!IsVisible()) return;
    updateNeeded_ = true;
    Invalidate();
    if (manager_) manager_->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
    // The parent is marked and repainted so that siblings can move; a root control marks itself
    // instead.
    if (parent_) {
        parent_->NeedUpdate();
        parent_->Invalidate();
    } else {
        NeedUpdate();
    }
    // The manager is told even when NeedUpdate returned early for a hidden parent.
    if (manager_) manager_->NeedUpdate();
}

bool CControlUI::SetTimer(int id, int elapseMs) {
    return manager_ && manager_->SetTimer(this, id, elapseMs);
}

void CControlUI::KillTimer(int id) {
    if (manager_) manager_->KillTimer(this, id);
}

void CControlUI::Notify(std::string_view type, intptr_t wParam, intptr_t lParam) {
    if (manager_) manager_->SendNotify(this, type, wParam, lParam);
}

}  // namespace halvorn::ui
