/*
 * Implements screenless frames and tray icons that add themselves to the owning system's lists
 * when built and remove themselves when destroyed, so those lists hold only live objects. Each
 * frame request updates plain state and appends an entry to the frame's log; only Resize also
 * calls back into the window. RunModal shows the frame, runs the system's modal script once, then
 * pumps the test's loop until EndModal is called, the pump reports nothing ran, or kModalPumpLimit
 * rounds pass.
 */
#include "platform/ui/headless_window_system.h"

#include <algorithm>
#include <utility>

#include "platform/ui/menu.h"

namespace halvorn::ui {

namespace {

// For example {800, 600} gives "800x600" in the resize log entry.
std::string SizeText(Size size) { return std::to_string(size.cx) + "x" + std::to_string(size.cy); }

}  // namespace

HeadlessFrame::HeadlessFrame(HeadlessWindowSystem& system, WindowImplBase& window,
                             HeadlessFrame* owner)
    : system_(system), window_(window), owner_(owner) {
    system_.frames_.push_back(this);
}

HeadlessFrame::~HeadlessFrame() {
    std::erase(system_.frames_, this);
    // Every frame owned by the one going away loses its owner, so a later Center falls back to the
    // screen instead of reading a destroyed frame.
    for (HeadlessFrame* frame : system_.frames_) {
        if (frame->owner_ == this) frame->owner_ = nullptr;
    }
}

void HeadlessFrame::Show(bool show, bool activate) {
    // Ignored after Destroy; showing clears minimized, and the frame is active only when it is
    // shown and activation was asked for.
    if (destroyed_) return;
    shown_ = show;
    active_ = show && activate;
    if (show) minimized_ = false;
    log_.push_back(show ? "show" : "hide");
}

void HeadlessFrame::SetTitle(std::string_view title) {
    title_ = std::string(title);
    log_.push_back("title " + title_);
}

void HeadlessFrame::Resize(Size size) {
    if (destroyed_) return;
    size_ = size;
    log_.push_back("resize " + SizeText(size));
    window_.OnFrameResized(size);
}

void HeadlessFrame::MoveTo(Point topLeft) {
    position_ = topLeft;
    log_.push_back("move " + std::to_string(topLeft.x) + "," + std::to_string(topLeft.y));
}

void HeadlessFrame::Center() {
    // Centres within the owner's rectangle if there is one, else the screen: a 400x300 frame on
    // 1920x1080 goes to (760, 390); a frame larger than the area gets a negative offset.
    Rect around{0, 0, system_.screen_.cx, system_.screen_.cy};
    if (owner_ != nullptr) around = owner_->ScreenRect();
    position_ = {around.left + (around.Width() - size_.cx) / 2,
                 around.top + (around.Height() - size_.cy) / 2};
    log_.push_back("center");
}

Rect HeadlessFrame::ScreenRect() const {
    return {position_.x, position_.y, position_.x + size_.cx, position_.y + size_.cy};
}

void HeadlessFrame::Raise() { log_.push_back("raise"); }

void HeadlessFrame::SetTopmost(bool topmost) {
    topmost_ = topmost;
    log_.push_back(topmost ? "topmost 1" : "topmost 0");
}

void HeadlessFrame::Minimize() {
    minimized_ = true;
    active_ = false;
    log_.push_back("minimize");
}

void HeadlessFrame::Maximize() {
    if (destroyed_) return;
    maximized_ = true;
    minimized_ = false;
    shown_ = true;
    log_.push_back("maximize");
}

void HeadlessFrame::Restore() {
    minimized_ = false;
    maximized_ = false;
    // Restore shows the frame again unless it was destroyed.
    shown_ = !destroyed_;
    log_.push_back("restore");
}

Point HeadlessFrame::ClientToScreen(Point point) const {
    return {position_.x + point.x, position_.y + point.y};
}

int HeadlessFrame::RunModal() {
    log_.push_back("modal");
    // An EndModal that came before the run makes it return that result at once without showing the
    // frame; a destroyed frame returns -1.
    if (!modalEnded_ && !destroyed_) {
        inModal_ = true;
        Show(true, true);
        // A copy: the script may replace the system's script for inner runs.
        if (auto script = system_.modalScript_) script(*this);
        for (int round = 0; !modalEnded_ && round < HeadlessWindowSystem::kModalPumpLimit;
             ++round) {
            // Stops as soon as the pump has nothing left to run; a system without a pump counts as
            // nothing run.
            if (!system_.PumpOnce()) break;
        }
        inModal_ = false;
    }
    const int result = modalEnded_ ? modalResult_ : -1;  // -1: nothing could end it
    // Clearing the ended flag lets the same frame run modally again.
    modalEnded_ = false;
    return result;
}

void HeadlessFrame::EndModal(int result) {
    log_.push_back("endmodal " + std::to_string(result));
    modalEnded_ = true;
    modalResult_ = result;
}

void HeadlessFrame::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    shown_ = false;
    active_ = false;
    log_.push_back("destroy");
}

void HeadlessFrame::Invalidate(const Rect& rect) {
    (void)rect;
    // Only the count is kept, not the rectangle.
    ++invalidations_;
}

void HeadlessFrame::ShowToolTip(std::string_view text, Point at) {
    (void)at;
    toolTip_ = std::string(text);
}

HeadlessTrayIcon::HeadlessTrayIcon(HeadlessWindowSystem& system, loop::MessageLoop& loop,
                                   loop::TargetId owner, TrayIconSpec trayIcon)
    : system_(system),
      reporter_(loop, owner, std::move(trayIcon)),
      toolTip_(reporter_.Settings().toolTip) {
    system_.trayIcons_.push_back(this);
}

HeadlessTrayIcon::~HeadlessTrayIcon() { std::erase(system_.trayIcons_, this); }

HeadlessWindowSystem::HeadlessWindowSystem(Pump pump) : pump_(std::move(pump)) {}

HeadlessWindowSystem::HeadlessWindowSystem(loop::FakeLoop& loop)
    : pump_([&loop] { return loop.RunPending() > 0; }) {}

HeadlessWindowSystem::~HeadlessWindowSystem() = default;

HeadlessFrame* HeadlessWindowSystem::FrameOf(const WindowImplBase& window) const {
    // A linear search by window identity; null when that window has no live frame.
    auto found = std::find_if(frames_.begin(), frames_.end(),
                              [&window](HeadlessFrame* f) { return &f->Window() == &window; });
    return found == frames_.end() ? nullptr : *found;
}

std::unique_ptr<IWindowFrame> HeadlessWindowSystem::CreateFrame(WindowImplBase& window,
                                                                IWindowFrame* owner) {
    // An owner that is not a headless frame becomes no owner, so Center uses the screen.
    return std::make_unique<HeadlessFrame>(*this, window, dynamic_cast<HeadlessFrame*>(owner));
}

Size HeadlessWindowSystem::ScreenSize(const IWindowFrame* frame) const {
    (void)frame;
    return screen_;
}

std::unique_ptr<IMenuView> HeadlessWindowSystem::ShowMenu(CMenuWnd& menu, IWindowFrame* owner,
                                                          Point at, unsigned align) {
    (void)owner;
    // Only records the request; no view is returned, so the test drives the menu model directly.
    menus_.push_back({&menu, at, align});
    return nullptr;
}

std::unique_ptr<ITrayIcon> HeadlessWindowSystem::CreateTrayIcon(loop::MessageLoop& loop,
                                                                loop::TargetId owner,
                                                                const TrayIconSpec& trayIcon) {
    return std::make_unique<HeadlessTrayIcon>(*this, loop, owner, trayIcon);
}

}  // namespace halvorn::ui
