/*
 * Owns a control tree and handles everything around it for a host frame and a loop target: names,
 * focus, hot and pushed controls, timers, tooltips, notifications, layout and invalidation.
 * Re-entrancy is handled by a dispatch depth: while any DispatchScope is open, detached controls
 * wait in delayedCleanup_ and are destroyed only when the outermost scope closes. A Watch
 * registers a pointer that ReapObjects nulls when its control is reaped, so a caller can tell that
 * a control vanished during a handler. Asynchronous notifications and control timers travel
 * through the loop and come back through HandleMessage, which finds them by sequence number or
 * loop timer id.
 */
#include "platform/ui/paint_manager.h"

#include <algorithm>

#include "platform/ui/ui_text.h"

namespace halvorn::ui {

namespace {

// Loop timer id of the tooltip delay; control timers get ids below it.
constexpr int kToolTipTimer = 0x7FFF0000;

// Layout passes per Layout call: a pass may ask for another (an
// auto-sized label growing), but never forever.
constexpr int kMaxLayoutPasses = 4;

}  // namespace

CPaintManagerUI::DispatchScope::DispatchScope(CPaintManagerUI& manager) : manager_(manager) {
    ++manager_.dispatchDepth_;
}

CPaintManagerUI::DispatchScope::~DispatchScope() {
    // Only the outermost scope frees anything; inner scopes may still be using the held-back
    // controls.
    if (--manager_.dispatchDepth_ > 0) return;
    // Destroying may remove more (a destructor taking its own children out).
    while (!manager_.delayedCleanup_.empty()) {
        // Moving the list out first lets destructors that call DelayedCleanup append to a fresh
        // list, which the loop then frees as well.
        std::vector<std::unique_ptr<CControlUI>> doomed = std::move(manager_.delayedCleanup_);
        manager_.delayedCleanup_.clear();
        doomed.clear();
    }
}

CPaintManagerUI::Watch::Watch(CPaintManagerUI& manager, CControlUI* control)
    : manager_(manager), control_(control) {
    // The address of its own pointer is stored, so ReapObjects can null it in place.
    manager_.watches_.push_back(&control_);
}

CPaintManagerUI::Watch::~Watch() { std::erase(manager_.watches_, &control_); }

// ---------------------------------------------------------------------------

CPaintManagerUI::CPaintManagerUI(UiContext& context, loop::MessageLoop& loop)
    : context_(context), loop_(loop) {
    id_ = loop_.AddTarget(this);
    context_.AddManager(this);
}

CPaintManagerUI::~CPaintManagerUI() {
    host_ = nullptr;  // the window may be half gone
    // The tree is detached and destroyed before the loop timers and the loop target are released.
    if (root_) root_->SetManager(nullptr, nullptr, false);
    root_.reset();
    delayedCleanup_.clear();
    for (const auto& [loopId, entry] : timers_) loop_.KillTimer(id_, loopId);
    loop_.KillTimer(id_, kToolTipTimer);
    loop_.RemoveTarget(id_);
    context_.RemoveManager(this);
}

bool CPaintManagerUI::InTree(const CControlUI* control) const {
    // Membership is judged by the control's manager pointer, so a detached but still living
    // control counts as outside the tree.
    return control != nullptr && control->GetManager() == this;
}

// ---------------------------------------------------------------------------
// The tree and its names.

void CPaintManagerUI::AttachDialog(std::unique_ptr<CControlUI> root) {
    // The scope keeps the old root alive until this call ends, because DelayedCleanup holds it
    // back while the depth is above zero.
    DispatchScope scope(*this);
    if (root_) {
        root_->SetManager(nullptr, nullptr, false);
        DelayedCleanup(std::move(root_));
    }
    root_ = std::move(root);
    // Clearing the flag makes the next Layout send windowinit for the new tree.
    initSent_ = false;
    needUpdate_ = true;
    if (root_) {
        InitControls(root_.get(), nullptr);
        root_->NeedUpdate();
    }
}

void CPaintManagerUI::InitControls(CControlUI* control, CControlUI* parent) {
    if (!control) return;
    DispatchScope scope(*this);
    control->SetManager(this, parent, true);
    std::vector<CControlUI*> subtree;
    // The whole subtree is collected first (the predicate never matches), so the Init calls below
    // cannot disturb the walk.
    control->FindControl([&](CControlUI* c) {
        subtree.push_back(c);
        return false;
    });
    // Every name is registered before any Init runs, so an Init can find any control of the
    // subtree by name.
    for (CControlUI* c : subtree) RegisterName(c);
    // DoInit may add or remove controls: removed ones stay alive (scope)
    // but are no longer in the tree.
    for (CControlUI* c : subtree) {
        if (InTree(c)) c->Init();
    }
}

void CPaintManagerUI::RegisterName(CControlUI* control) {
    const std::string& name = control->GetName();
    // Unnamed controls are not indexed; one control is never added twice under a name, but
    // different controls may share a name.
    if (name.empty()) return;
    auto [first, last] = names_.equal_range(name);
    for (auto it = first; it != last; ++it) {
        if (it->second == control) return;
    }
    names_.emplace(name, control);
}

void CPaintManagerUI::NameChanged(CControlUI* control, std::string_view oldName) {
    auto [first, last] = names_.equal_range(oldName);
    for (auto it = first; it != last; ++it) {
        if (it->second == control) {
            names_.erase(it);
            break;
        }
    }
    // The entry under the old name is removed; the current name is indexed only if the control is
    // still in the tree.
    if (InTree(control)) RegisterName(control);
}

void CPaintManagerUI::ReapObjects(CControlUI* control) {
    if (!control) return;
    if (focus_ == control) focus_ = nullptr;
    if (hot_ == control) {
        // Losing the hot control also stops a pending or shown tooltip.
        hot_ = nullptr;
        CancelToolTip();
    }
    if (pushed_ == control) {
        pushed_ = nullptr;
        // The host's mouse capture is released along with the pushed control.
        if (host_) host_->SetCapture(false);
    }
    KillTimers(control);
    auto [first, last] = names_.equal_range(control->GetName());
    for (auto it = first; it != last; ++it) {
        if (it->second == control) {
            names_.erase(it);
            break;
        }
    }
    // Its queued notifications are dropped, so HandleMessage later finds their sequence numbers
    // missing and skips them.
    std::erase_if(pendingNotifies_,
                  [control](const auto& p) { return p.second.sender == control; });
    for (CControlUI** watched : watches_) {
        if (*watched == control) *watched = nullptr;
    }
}

void CPaintManagerUI::DelayedCleanup(std::unique_ptr<CControlUI> control) {
    if (!control) return;
    if (control->GetManager()) control->SetManager(nullptr, nullptr, false);
    // Outside any dispatch the control is destroyed when this call returns; inside one it is held
    // until the outermost scope closes.
    if (dispatchDepth_ > 0) {
        delayedCleanup_.push_back(std::move(control));
    }
}

CControlUI* CPaintManagerUI::FindControl(std::string_view name) const {
    if (name.empty()) return nullptr;
    const auto it = names_.lower_bound(name);
    // When several controls share the name, the first entry of that name is returned.
    return it != names_.end() && it->first == name ? it->second : nullptr;
}

CControlUI* CPaintManagerUI::FindControl(Point point) const {
    if (!root_) return nullptr;
    // Only visible, enabled, hit-testable controls are asked, topmost first, so an overlapping
    // control wins over what lies beneath it.
    return root_->FindControl([point](CControlUI* c) { return c->GetPos().Contains(point); },
                              find::kVisible | find::kEnabled | find::kHitTest | find::kTopFirst);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, std::string_view name) const {
    CControlUI* from = parent ? parent : root_.get();
    return from ? from->FindSubControl(name) : nullptr;
}

std::vector<CControlUI*> CPaintManagerUI::FindSubControlsByClass(CControlUI* parent,
                                                                 std::string_view className) const {
    std::vector<CControlUI*> found;
    CControlUI* from = parent ? parent : root_.get();
    if (!from) return found;
    from->FindControl([&](CControlUI* c) {
        // The class comparison ignores ASCII case.
        if (EqualsIgnoreCase(c->GetClass(), className)) found.push_back(c);
        return false;
    });
    return found;
}

// ---------------------------------------------------------------------------
// Notifications.

void CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
    // Null and duplicate notifiers are ignored.
    if (notifier && std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end()) {
        notifiers_.push_back(notifier);
    }
}

void CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) { std::erase(notifiers_, notifier); }

void CPaintManagerUI::SendNotify(CControlUI* sender, std::string_view type, intptr_t wParam,
                                 intptr_t lParam, bool async) {
    // The time and the last mouse position are taken now, not when the message is dispatched.
    TNotifyUI msg{std::string(type), sender, NowMs(), mouse_, wParam, lParam};
    if (!async) {
        Dispatch(msg);
        return;
    }
    // Only a sender of this tree can be forgotten when it leaves it.
    if (sender && !InTree(sender)) return;
    // Only the sequence number travels through the loop, so ReapObjects can drop the message
    // without touching the loop's queue.
    const uint64_t seq = nextNotify_++;
    pendingNotifies_.emplace(seq, std::move(msg));
    if (!loop_.Post(id_, kNotifyMessage, static_cast<uintptr_t>(seq), 0)) {
        // If the loop refuses the post, the entry is removed so that it does not linger.
        pendingNotifies_.erase(seq);
    }
}

void CPaintManagerUI::Dispatch(TNotifyUI& msg) {
    DispatchScope scope(*this);
    // The sender is watched so that, if a notifier removes it from the tree, it no longer receives
    // OnNotify.
    Watch sender(*this, InTree(msg.sender) ? msg.sender : nullptr);
    if (record_) recorded_.push_back(msg);
    // A copy: a notifier may add or remove notifiers.
    const std::vector<INotifyUI*> notifiers = notifiers_;
    for (INotifyUI* notifier : notifiers) {
        // A notifier removed by an earlier one during this round is skipped.
        if (std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end()) continue;
        notifier->Notify(msg);
    }
    if (CControlUI* own = sender.get()) {
        msg.sender = own;
        own->OnNotify(msg);
    }
}

// ---------------------------------------------------------------------------
// Focus.

void CPaintManagerUI::SetFocus(CControlUI* control) {
    if (control == focus_) return;
    // Invisible, disabled or foreign controls are refused; null clears the focus.
    if (control && (!InTree(control) || !control->IsVisible() || !control->IsEnabled())) return;
    DispatchScope scope(*this);
    // Both controls are watched, because the old control's kill-focus handlers may remove either
    // of them.
    Watch target(*this, control);
    if (CControlUI* old = focus_) {
        Watch leaving(*this, old);
        focus_ = nullptr;
        old->SetFocusedState(false);
        UIEvent event{.type = UIEventType::KillFocus, .sender = old, .point = mouse_};
        old->DoEvent(event);
        if (leaving.get()) SendNotify(old, notify_type::kKillFocus);
        if (focus_ != nullptr) return;  // a handler moved the focus itself
    }
    control = target.get();
    // Checked again because the handlers above may have removed, hidden or disabled the target.
    if (!control || !control->IsVisible() || !control->IsEnabled()) return;
    focus_ = control;
    control->SetFocusedState(true);
    UIEvent event{.type = UIEventType::SetFocus, .sender = control, .point = mouse_};
    control->DoEvent(event);
    // The notification is skipped if the control left the tree or the focus moved during its
    // SetFocus event.
    if (target.get() && focus_ == control) SendNotify(control, notify_type::kSetFocus);
}

bool CPaintManagerUI::MoveFocus(bool forward) {
    if (root_ == nullptr) return false;
    std::vector<CControlUI*> stops;
    root_->FindControl(
        [&stops](CControlUI* c) {
            if (c->IsTabStop() && c->IsKeyboardEnabled()) stops.push_back(c);
            return false;  // visit the whole tree
        },
        find::kVisible | find::kEnabled);
    if (stops.empty()) return false;
    // With stops A, B, C and the focus on A, backward gives (0 + 3 - 1) % 3 = 2, that is C; with
    // the focus outside the stops, forward starts at A and backward at C.
    const auto at = std::find(stops.begin(), stops.end(), focus_);
    size_t next = 0;
    if (at == stops.end()) {
        next = forward ? 0 : stops.size() - 1;
    } else {
        const size_t here = static_cast<size_t>(at - stops.begin());
        next = forward ? (here + 1) % stops.size() : (here + stops.size() - 1) % stops.size();
    }
    SetFocus(stops[next]);
    return true;
}

// ---------------------------------------------------------------------------
// Size, layout and paint.

Size CPaintManagerUI::GetInitSize() const { return {Scale(initSize_.cx), Scale(initSize_.cy)}; }

// Stored sizes are unscaled; Scale is applied on every read.
Size CPaintManagerUI::GetMinInfo() const { return {Scale(minInfo_.cx), Scale(minInfo_.cy)}; }

Rect CPaintManagerUI::GetCaptionRect() const {
    return {Scale(caption_.left), Scale(caption_.top), Scale(caption_.right),
            Scale(caption_.bottom)};
}

std::string CPaintManagerUI::GetWindowAttribute(std::string_view name) const {
    // Names are ASCII-lowercased on both store and lookup; an unknown name reads as empty.
    const auto it = windowAttributes_.find(AsciiLower(name));
    return it == windowAttributes_.end() ? std::string() : it->second;
}

void CPaintManagerUI::SetWindowAttribute(std::string_view name, std::string_view value) {
    windowAttributes_[AsciiLower(name)] = std::string(value);
}

void CPaintManagerUI::SetClientSize(Size size) {
    // Negative sizes clamp to zero; an unchanged size still lays out and sends windowsize.
    size.cx = std::max(0, size.cx);
    size.cy = std::max(0, size.cy);
    if (size != clientSize_) {
        clientSize_ = size;
        needUpdate_ = true;
        if (root_) root_->NeedUpdate();
        Invalidate();
    }
    if (!root_) return;
    DispatchScope scope(*this);
    Layout();
    // Checked again because a handler during Layout may have removed the root.
    if (root_) SendNotify(root_.get(), notify_type::kWindowSize);
}

void CPaintManagerUI::Layout() {
    if (!root_) return;
    DispatchScope scope(*this);
    const Rect client{0, 0, clientSize_.cx, clientSize_.cy};
    // A pass runs only while something set needUpdate_ again, at most kMaxLayoutPasses times per
    // call.
    for (int pass = 0; pass < kMaxLayoutPasses && needUpdate_ && root_; ++pass) {
        needUpdate_ = false;
        // An empty client area lays nothing out, but windowinit below is still sent.
        if (client.Empty()) break;
        if (root_->IsUpdateNeeded() || root_->GetPos() != client) {
            root_->SetPos(client, true);
        }
        // Whatever is still marked below (a control whose own size is
        // unchanged but whose content moved): top-down, so that a parent's
        // layout settles its children before they are looked at.
        std::vector<CControlUI*> pending;
        root_->FindControl(
            [&](CControlUI* c) {
                if (c->IsUpdateNeeded()) pending.push_back(c);
                return false;
            },
            find::kVisible);
        for (CControlUI* c : pending) {
            // Each control is checked again because an earlier SetPos may have removed it or
            // already laid it out.
            if (InTree(c) && c->IsUpdateNeeded()) c->SetPos(c->GetPos(), true);
        }
    }
    if (!initSent_ && root_) {
        initSent_ = true;
        SendNotify(root_.get(), notify_type::kWindowInit);
    }
}

void CPaintManagerUI::Invalidate(const Rect& rect) {
    if (rect.Empty()) return;
    // A full list collapses into its union before the new rectangle is added, so pending
    // {0,0,10,10} and {20,20,30,30} become {0,0,30,30}.
    if (invalidated_.size() >= kMaxPending) {
        Rect around;
        for (const Rect& r : invalidated_) around = around.United(r);
        invalidated_.assign(1, around);
    }
    invalidated_.push_back(rect);
    if (host_) host_->Invalidate(rect);
}

void CPaintManagerUI::InvalidateLights(const Rect& rect) {
    if (rect.Empty()) return;
    // Light invalidations keep a single union rectangle instead of a list.
    lightsInvalidated_ = lightsInvalidated_.United(rect);
    if (host_) host_->Invalidate(rect);
}

bool CPaintManagerUI::Invalidated(const Rect& rect) const {
    // True if rect overlaps any pending rectangle; Paint clears them all.
    for (const Rect& r : invalidated_) {
        if (!r.Intersected(rect).Empty()) return true;
    }
    return false;
}

bool CPaintManagerUI::LightsInvalidated(const Rect& rect) const {
    return !lightsInvalidated_.Intersected(rect).Empty();
}

void CPaintManagerUI::Invalidate() { Invalidate(Rect{0, 0, clientSize_.cx, clientSize_.cy}); }

void CPaintManagerUI::Paint(Canvas& canvas, const Rect& dirty) {
    DispatchScope scope(*this);
    // Lays out first so that painting uses current positions; afterwards every pending
    // invalidation counts as painted, even outside dirty.
    Layout();
    if (root_ && root_->IsVisible()) root_->DoPaint(canvas, dirty);
    invalidated_.clear();
    lightsInvalidated_ = {};
}

void CPaintManagerUI::RelayoutAll() {
    // The tooltip is dropped and the whole tree is marked, laid out and repainted.
    CancelToolTip();
    if (!root_) return;
    needUpdate_ = true;
    root_->NeedUpdate();
    Layout();
    Invalidate();
}

void CPaintManagerUI::ReloadTexts() { RelayoutAll(); }

void CPaintManagerUI::ScaleChanged() { RelayoutAll(); }

// ---------------------------------------------------------------------------
// Timers and loop messages.

bool CPaintManagerUI::SetTimer(CControlUI* control, int id, int elapseMs) {
    if (!InTree(control)) return false;
    // Only controls in this tree can own timers; intervals below 1 ms become 1 ms.
    const auto elapse = std::chrono::milliseconds(std::max(1, elapseMs));
    for (const auto& [loopId, entry] : timers_) {
        // The same control and id restarts its existing loop timer instead of taking a new id.
        if (entry.first == control && entry.second == id) {
            return loop_.SetTimer(id_, loopId, elapse);  // restarts it
        }
    }
    int loopId = 0;
    // Loop ids cycle from 1 to kToolTipTimer - 1, skipping those in use, so they never meet the
    // tooltip timer; a loop id of 0 means none was free.
    for (int tries = 0; tries < kToolTipTimer; ++tries) {
        if (nextTimer_ <= 0 || nextTimer_ >= kToolTipTimer) nextTimer_ = 1;
        const int candidate = nextTimer_++;
        if (!timers_.contains(candidate)) {
            loopId = candidate;
            break;
        }
    }
    if (loopId == 0 || !loop_.SetTimer(id_, loopId, elapse)) return false;
    timers_[loopId] = {control, id};
    return true;
}

void CPaintManagerUI::KillTimer(CControlUI* control, int id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.first == control && it->second.second == id) {
            loop_.KillTimer(id_, it->first);
            timers_.erase(it);
            return;
        }
    }
}

void CPaintManagerUI::KillTimers(CControlUI* control) {
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->second.first == control) {
            loop_.KillTimer(id_, it->first);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

void CPaintManagerUI::OnTimer(int loopId) {
    if (loopId == kToolTipTimer) {
        // The tooltip timer fires once; on its tick the hot control's tooltip is shown at the last
        // mouse position if it has text.
        loop_.KillTimer(id_, kToolTipTimer);
        if (!host_ || !hot_) return;
        const std::string text = hot_->GetToolTip();
        if (text.empty()) return;
        host_->ShowToolTip(text, mouse_);
        toolTipShown_ = true;
        return;
    }
    const auto it = timers_.find(loopId);
    // A tick for a timer that was already killed is ignored.
    if (it == timers_.end()) return;
    CControlUI* control = it->second.first;
    UIEvent event{.type = UIEventType::Timer,
                  .sender = control,
                  .point = mouse_,
                  .timerId = it->second.second};
    control->DoEvent(event);
}

void CPaintManagerUI::StartToolTipTimer() {
    // A hot control without a tooltip stops the timer; otherwise the timer is set again, so moving
    // onto another control restarts the delay.
    if (!hot_ || hot_->GetToolTip().empty()) {
        loop_.KillTimer(id_, kToolTipTimer);
        return;
    }
    loop_.SetTimer(id_, kToolTipTimer, std::chrono::milliseconds(kToolTipDelayMs));
}

void CPaintManagerUI::CancelToolTip() {
    loop_.KillTimer(id_, kToolTipTimer);
    if (!toolTipShown_) return;
    toolTipShown_ = false;
    if (host_) host_->HideToolTip();
}

intptr_t CPaintManagerUI::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    (void)lParam;
    // The scope holds back any control removed by a timer or notify handler until this message is
    // done.
    DispatchScope scope(*this);
    if (message == loop::kTimerMessage) {
        OnTimer(static_cast<int>(wParam));
    } else if (message == kNotifyMessage) {
        const auto it = pendingNotifies_.find(static_cast<uint64_t>(wParam));
        if (it == pendingNotifies_.end()) return 0;  // its sender left the tree
        TNotifyUI msg = std::move(it->second);
        // Erased before dispatch, so a handler that re-enters here cannot deliver the message
        // twice.
        pendingNotifies_.erase(it);
        Dispatch(msg);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Fonts and default attributes.

void CPaintManagerUI::AddFont(int index, const FontSpec& font) { fonts_[index] = font; }

void CPaintManagerUI::RemoveAllFonts() { fonts_.clear(); }

FontSpec CPaintManagerUI::GetFont(int index) const {
    const auto it = fonts_.find(index);
    // An unknown index falls back to the default font; the size is scaled on each read.
    FontSpec font = it == fonts_.end() ? defaultFont_ : it->second;
    font.size = Scale(font.size);
    return font;
}

void CPaintManagerUI::AddDefaultAttributeList(std::string_view className, std::string_view list) {
    // Class names are lowercased, so lookups ignore ASCII case; a later list for a class replaces
    // the earlier one.
    defaults_[AsciiLower(className)] = std::string(list);
}

const std::string* CPaintManagerUI::GetDefaultAttributeList(std::string_view className) const {
    const auto it = defaults_.find(AsciiLower(className));
    return it == defaults_.end() ? nullptr : &it->second;
}

}  // namespace halvorn::ui
