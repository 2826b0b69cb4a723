/*
 * A control that owns an ordered list of child controls and passes the manager, visibility,
 * position, events and painting down to them. Non-float children are laid out over the inner rect
 * (the position less the scaled inset), each deflated by its padding and shifted up by the scroll
 * position. Float children take their own offsets from the container's corner instead. Removed
 * children go to the paint manager for delayed cleanup when there is one. Painting and top-first
 * searches treat floats as lying above the other children.
 */
#include "platform/ui/container.h"

#include <algorithm>

#include "platform/ui/paint_manager.h"
#include "platform/ui/ui_text.h"

namespace halvorn::ui {

namespace {

// Pixels scrolled per wheel notch (120), before the UI scale.
constexpr int kWheelStep = 40;

}  // namespace

// Any index outside 0..count-1, negative ones included, gives null without touching the vector.
CControlUI* CContainerUI::GetItemAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

int CContainerUI::GetItemIndex(const CControlUI* control) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == control) return static_cast<int>(i);
    }
    return -1;
}

CControlUI* CContainerUI::Add(std::unique_ptr<CControlUI> control) {
    return AddAt(std::move(control), GetCount());
}

CControlUI* CContainerUI::AddAt(std::unique_ptr<CControlUI> control, int index) {
    if (!control) return nullptr;
    CControlUI* raw = control.get();
    // The index is clamped: in a list of 3, -5 inserts first and 99 appends.
    index = std::clamp(index, 0, GetCount());
    items_.insert(items_.begin() + index, std::move(control));
    // The child's inherited visibility follows the container before the manager initialises it.
    raw->SetInternVisible(IsVisible());
    if (manager_) {
        // With a manager, the child is hooked into the window. Without one, it only learns its
        // parent, and it gets a manager later when the container's SetManager passes it down.
        manager_->InitControls(raw, this);
    } else {
        raw->SetManager(nullptr, this, false);
    }
    NeedUpdate();
    return raw;
}

std::unique_ptr<CControlUI> CContainerUI::Take(CControlUI* control) {
    const int index = GetItemIndex(control);
    if (index < 0) return nullptr;
    // Ownership moves to the caller, and the child is detached from its manager and parent. An
    // unknown control gives null and changes nothing.
    std::unique_ptr<CControlUI> taken = std::move(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
    taken->SetManager(nullptr, nullptr, false);
    NeedUpdate();
    Invalidate();
    return taken;
}

bool CContainerUI::Remove(CControlUI* control) {
    std::unique_ptr<CControlUI> taken = Take(control);
    if (!taken) return false;
    // With no manager, the control is destroyed here when taken goes out of scope.
    if (manager_) manager_->DelayedCleanup(std::move(taken));
    return true;
}

void CContainerUI::RemoveAll() {
    // Moving the list out first leaves items_ empty while the children are detached and handed
    // over. The scroll state is reset because there is no content left.
    std::vector<std::unique_ptr<CControlUI>> items = std::move(items_);
    items_.clear();
    for (auto& item : items) {
        item->SetManager(nullptr, nullptr, false);
        if (manager_) manager_->DelayedCleanup(std::move(item));
    }
    scrollPos_ = 0;
    scrollRange_ = 0;
    NeedUpdate();
    Invalidate();
}

void CContainerUI::SetScrollPos(int pos) {
    // The position stays within 0..scrollRange_, and a negative range counts as 0. Laying out
    // again at the same rect moves the children by the new offset.
    pos = std::clamp(pos, 0, std::max(0, scrollRange_));
    if (pos == scrollPos_) return;
    scrollPos_ = pos;
    SetPos(GetPos(), true);
    Invalidate();
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    CControlUI::SetManager(manager, parent, init);
    for (auto& item : items_) item->SetManager(manager, this, init);
}

void CContainerUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    for (auto& item : items_) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    for (auto& item : items_) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    if (enabled || !manager_) return;
    // The focus may sit below: a disabled subtree takes no keys.
    for (CControlUI* c = manager_->GetFocus(); c; c = c->GetParent()) {
        if (c == this) {
            manager_->SetFocus(nullptr);
            break;
        }
    }
}

CControlUI* CContainerUI::FindControl(const std::function<bool(CControlUI*)>& match,
                                      unsigned flags) {
    // Rejecting a hidden or disabled container also skips its whole subtree.
    if ((flags & find::kVisible) && !IsVisible()) return nullptr;
    if ((flags & find::kEnabled) && !IsEnabled()) return nullptr;
    const bool topFirst = (flags & find::kTopFirst) != 0;
    auto searchChildren = [&](bool floats) -> CControlUI* {
        const int n = GetCount();
        for (int k = 0; k < n; ++k) {
            // With kTopFirst, children are tried last to first, the reverse of painting order.
            CControlUI* child = items_[static_cast<size_t>(topFirst ? n - 1 - k : k)].get();
            if (child->IsFloat() != floats) continue;
            if (CControlUI* found = child->FindControl(match, flags)) return found;
        }
        return nullptr;
    };
    if (flags & find::kHitTest) {
        // Children lie within this container (they are clipped to it), and
        // float children are painted over the others.
        if (!match(this)) return nullptr;
        if (CControlUI* found = searchChildren(true)) return found;
        if (CControlUI* found = searchChildren(false)) return found;
        return IsMouseEnabled() ? this : nullptr;
    }
    if (match(this)) return this;
    // Tree order, or painting order reversed.
    if (topFirst) {
        if (CControlUI* found = searchChildren(true)) return found;
        return searchChildren(false);
    }
    // Without kTopFirst, the search is pre-order, in list order, with floats and others mixed.
    for (auto& item : items_) {
        if (CControlUI* found = item->FindControl(match, flags)) return found;
    }
    return nullptr;
}

Rect CContainerUI::InnerRect() const { return GetPos().Deflated(Scaled(inset_)); }

void CContainerUI::SetFloatPos(CControlUI* child) const {
    const Rect& fp = child->GetFloatPos();
    const Rect& pos = GetPos();
    // A fixed size wins over the float rect's size, and both offset and size are scaled. For
    // example, float pos {10,20,60,40} in a container at left 100, top 50, at a UI scale of 2,
    // gives {120,90,220,130}.
    const int width = child->GetFixedWidth() > 0 ? child->GetFixedWidth() : fp.right - fp.left;
    const int height = child->GetFixedHeight() > 0 ? child->GetFixedHeight() : fp.bottom - fp.top;
    const int left = pos.left + Scaled(fp.left);
    const int top = pos.top + Scaled(fp.top);
    child->SetPos({left, top, left + Scaled(width), top + Scaled(height)});
}

void CContainerUI::SetPos(const Rect& rect, bool needInvalidate) {
    CControlUI::SetPos(rect, needInvalidate);
    const Rect inner = InnerRect();
    for (auto& item : items_) {
        CControlUI* child = item.get();
        // A hidden child keeps its old position until it is shown and laid out again.
        if (!child->IsVisible()) continue;
        if (child->IsFloat()) {
            SetFloatPos(child);
            continue;
        }
        // Each visible non-float child gets the whole inner rect less its own padding, moved up by
        // scrollPos_.
        Rect r = inner.Deflated(Scaled(child->GetPadding()));
        r.top -= scrollPos_;
        r.bottom -= scrollPos_;
        child->SetPos(r, needInvalidate);
    }
}

void CContainerUI::SetAttribute(std::string_view name, std::string_view value) {
    CControlUI::SetAttribute(name, value);
    const std::string key = AsciiLower(name);
    if (key == "inset") {
        SetInset(ParseRect(value));
    } else if (key == "childpadding") {
        SetChildPadding(ParseInt(value));
    }
}

void CContainerUI::DoEvent(UIEvent& event) {
    if (event.type == UIEventType::ScrollWheel && scrollRange_ > 0) {
        // One notch (delta 120) moves by kWheelStep scaled pixels, and a negative delta scrolls
        // down. At scale 1, a delta of -120 adds 40. Wheel events arriving while there is no range
        // go to the base handling.
        SetScrollPos(scrollPos_ - event.wheelDelta * Scaled(kWheelStep) / 120);
        return;
    }
    CControlUI::DoEvent(event);
}

bool CContainerUI::PaintsOpaque(Canvas& canvas, const Rect& rect) {
    for (auto& item : items_) {
        CControlUI* child = item.get();
        // A child counts only when it covers the whole rect, that is, when the rect equals its
        // intersection with the child, and it paints that rect opaquely itself.
        if (!child->IsVisible() || child->GetPos().Intersected(rect) != rect) continue;
        if (child->PaintsOpaque(canvas, rect)) return true;
    }
    return false;
}

void CContainerUI::DoPaint(Canvas& canvas, const Rect& dirty) {
    const Rect area = GetPos().Intersected(dirty);
    if (area.Empty()) return;
    canvas.PushClip(area);
    // A child that replaces all of it (a kept picture) makes painting
    // under it a waste.
    if (!PaintsOpaque(canvas, area)) CControlUI::DoPaint(canvas, dirty);
    // Children that lie outside the dirty area are skipped.
    auto paintChildren = [&](bool floats) {
        for (auto& item : items_) {
            CControlUI* child = item.get();
            if (child->IsFloat() != floats || !child->IsVisible()) continue;
            if (child->GetPos().Intersected(dirty).Empty()) continue;
            child->DoPaint(canvas, dirty);
        }
    };
    // The others stay inside the inset (scrolled content too); floats may
    // use the whole container.
    const Rect inner = InnerRect().Intersected(area);
    if (!inner.Empty()) {
        canvas.PushClip(inner);
        paintChildren(false);
        canvas.PopClip();
    }
    paintChildren(true);
    canvas.PopClip();
}

}  // namespace halvorn::ui
