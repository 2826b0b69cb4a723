/*
 * Puts a skinned window on a Qt widget. QtFrameWidget turns Qt's mouse, key, focus and window
 * events into HostInput for the window's paint manager or into window messages, drags a frameless
 * window by its caption, gathers the rectangles asked to be repainted, and paints through a
 * QtCanvas that shares the image cache and the widget's kept pictures. QtWindowFrame creates that
 * widget and carries out the window's requests on it: showing, sizing, centring, staying on top,
 * modal loops, tooltips and combo pop-ups opened from paint manager notifications. Its destructor
 * detaches the widget from the window before deleting it later, which is why the widget's handlers
 * check for a null window.
 */
#include "platform/ui/qt/qt_window_frame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWindow>
#include <array>
#include <string_view>

#include "platform/ui/qt/qt_canvas.h"
#include "platform/ui/qt/qt_input.h"
#include "platform/ui/qt/qt_window_system.h"
#include "platform/ui/qt/x11_window_state.h"

namespace halvorn::ui {

namespace {

// Rect edges run left, top, right, bottom with right and bottom exclusive: Rect{10, 20, 110, 70}
// is QRect(10, 20, 100, 50).
QRect ToQRect(const Rect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }
Rect ToRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// Controls the user works with; a press on anything else in the caption
// area drags the window.
bool TakesClicks(const CControlUI* control) {
    if (control == nullptr) return false;
    // Exact class names, plus any ending in Button or Option (a "MenuButton" takes clicks); a
    // press on a container or label in the caption drags instead.
    static constexpr std::array<std::string_view, 9> kClasses = {
        "Button", "Option", "CheckBox", "Edit", "RichEdit", "Combo", "Slider", "ScrollBar", "Text"};
    const std::string_view cls = control->GetClass();
    for (std::string_view known : kClasses) {
        if (cls == known) return true;
    }
    return cls.ends_with("Button") || cls.ends_with("Option");
}

// Whether the root's own opaque background covers `dirty`: the window's
// colour under it would never show.
bool RootCovers(const CPaintManagerUI& manager, const Rect& dirty) {
    const CControlUI* root = manager.GetRoot();
    // Only a solid, opaque, unrounded background hides the window colour; an alpha below FF, a
    // second gradient colour or rounded corners let it show through.
    if (root == nullptr || !root->IsVisible() || root->GetBkColor() >> 24 != 0xFF ||
        root->GetBkColor2() != 0 || root->GetBorderRound() != Size{}) {
        return false;
    }
    return root->GetPos().Intersected(dirty) == dirty;
}

}  // namespace

QtFrameWidget::QtFrameWidget(WindowImplBase& window, QtImageCache& images, QWidget* parent)
    : QWidget(parent, Qt::Window), window_(&window), images_(images) {
    // Mouse tracking lets moves without a pressed button reach the paint manager, for hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // paintEvent fills what it repaints itself.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setObjectName(QString::fromStdString(window.GetWindowClassName()));
}

void QtFrameWidget::Feed(const HostInput& input) {
    // Input arriving after the frame has detached the widget is dropped.
    if (window_ != nullptr) window_->PaintManager().HandleInput(input);
}

bool QtFrameWidget::InCaption(QPoint point) const {
    // Only frameless windows drag themselves; others have the desktop's title bar.
    if (window_ == nullptr || !window_->IsFrameless()) return false;
    const CPaintManagerUI& manager = window_->PaintManager();
    const Rect caption = manager.GetCaptionRect();
    // The caption's right edge counts from the window's right edge, as the
    // skin writes it ("0,0,0,36": a strip over the whole width).
    const int left = manager.Scale(caption.left);
    // For a 400-pixel-wide window and a caption of "0,0,0,36" at scale 1.5, the strip covers x
    // from 0 to 399 and y from 0 to 53.
    const int right = width() - manager.Scale(caption.right);
    const int top = manager.Scale(caption.top);
    const int bottom = manager.Scale(caption.bottom);
    if (point.x() < left || point.x() >= right || point.y() < top || point.y() >= bottom) {
        return false;
    }
    // A control that takes clicks keeps its press even inside the caption.
    return !TakesClicks(manager.FindControl(Point{point.x(), point.y()}));
}

void QtFrameWidget::MarkDirty(const QRect& rect) {
    // Once the rectangles have been merged into one, later ones only grow it.
    if (!around_.isNull()) {
        if (around_.contains(rect)) return;  // asked already
        around_ |= rect;
        update(around_);
        return;
    }
    dirty_ += rect;
    // Up to kMaxDirtyRects rectangles are each asked for on their own; past that they are merged
    // into their bounding rectangle, and later ones grow it.
    if (dirty_.rectCount() <= kMaxDirtyRects) {
        update(rect);
        return;
    }
    around_ = dirty_.boundingRect();
    dirty_ = QRegion();
    update(around_);
}

void QtFrameWidget::paintEvent(QPaintEvent* event) {
    // Qt's own repaints (exposed, resized) come with more than was asked.
    const QRegion asked = around_.isNull() ? dirty_ : QRegion(around_);
    // A translucent window's backing store is cleared before each paint.
    const bool translucent = testAttribute(Qt::WA_TranslucentBackground) ||
                             (windowHandle() != nullptr && windowHandle()->format().hasAlpha());
    // The device counts as retained only when the paint covers exactly what MarkDirty asked for,
    // it is not the first paint after a show or resize, and the window is not translucent; a
    // repaint Qt starts itself (exposed, resized) covers more than was asked and so is not
    // retained.
    const bool retained = retained_ && !translucent &&
                          asked.subtracted(event->region()).isEmpty() &&
                          event->region().subtracted(asked).isEmpty();
    // The flag stays set until a show or resize clears it again.
    retained_ = true;
    // Cleared before painting, so a MarkDirty during the paint starts a fresh request.
    dirty_ = QRegion();
    around_ = QRect();
    QPainter painter(this);
    const Rect dirty = ToRect(event->rect());
    // With WA_OpaquePaintEvent nothing else clears the area, so it is filled unless the root's own
    // background covers it.
    if (window_ == nullptr || !RootCovers(window_->PaintManager(), dirty)) {
        painter.fillRect(event->rect(), palette().window());
    }
    if (window_ == nullptr) return;
    UiContext& context = window_->Context();
    // At 144 DPI the canvas scale is 1.5.
    QtCanvas canvas(painter, images_, context, context.Dpi() / 96.0, &kept_);
    canvas.SetDeviceRetained(retained);
    window_->PaintManager().Paint(canvas, dirty);
}

void QtFrameWidget::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        // The window follows the pointer at the offset taken at the press, from the frame's top
        // left.
        move(event->globalPosition().toPoint() - dragOffset_);
        return;
    }
    Feed(MouseMoveInput(*event));
}

void QtFrameWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && InCaption(event->position().toPoint())) {
        // The desktop moves the window when it can; without a window manager
        // the widget follows the pointer itself.
        if (windowHandle() == nullptr || !windowHandle()->startSystemMove()) {
            dragging_ = true;
            dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        }
        // A press in the caption never reaches the controls.
        return;
    }
    for (const HostInput& input : MousePressInput(*event)) Feed(input);
}

void QtFrameWidget::mouseReleaseEvent(QMouseEvent* event) {
    // The release ending the widget's own drag is not passed on either.
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        return;
    }
    for (const HostInput& input : MouseReleaseInput(*event)) Feed(input);
}

void QtFrameWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click in the caption is swallowed: it neither reaches the controls nor maximises
    // the window.
    if (event->button() == Qt::LeftButton && InCaption(event->position().toPoint())) return;
    for (const HostInput& input : MouseDoubleClickInput(*event)) Feed(input);
}

void QtFrameWidget::wheelEvent(QWheelEvent* event) {
    for (const HostInput& input : WheelInput(*event)) Feed(input);
}

void QtFrameWidget::keyPressEvent(QKeyEvent* event) {
    for (const HostInput& input : KeyPressInput(*event)) Feed(input);
}

void QtFrameWidget::enterEvent(QEnterEvent* event) {
    (void)event;
    if (window_ != nullptr) window_->HandleMessage(window_message::kMouseHover, 0, 0);
}

void QtFrameWidget::leaveEvent(QEvent* event) {
    (void)event;
    HostInput input;
    // Leaving reaches the paint manager as input and the window as a message.
    input.kind = HostInput::Kind::MouseLeaveWindow;
    Feed(input);
    if (window_ != nullptr) window_->HandleMessage(window_message::kMouseLeave, 0, 0);
}

void QtFrameWidget::showEvent(QShowEvent* event) {
    // A shown or resized widget's device pixels are not taken as kept from the last paint.
    retained_ = false;
    QWidget::showEvent(event);
}

void QtFrameWidget::resizeEvent(QResizeEvent* event) {
    retained_ = false;
    QWidget::resizeEvent(event);
    // After Qt's handling, so width() and height() are the new size.
    if (window_ != nullptr) window_->OnFrameResized({width(), height()});
}

void QtFrameWidget::closeEvent(QCloseEvent* event) {
    // The window decides: the main window only hides itself, others close.
    event->ignore();
    if (window_ != nullptr) window_->HandleMessage(window_message::kClose, 0, 0);
}

void QtFrameWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only activation changes go on: 1 in `key` for active, 0 for inactive.
    if (event->type() != QEvent::ActivationChange || window_ == nullptr) return;
    const bool active = isActiveWindow();
    HostInput input;
    input.kind = HostInput::Kind::Activate;
    input.key = active ? 1 : 0;
    Feed(input);
    if (window_ != nullptr) window_->HandleMessage(window_message::kActivate, active ? 1 : 0, 0);
}

bool QtFrameWidget::focusNextPrevChild(bool next) {
    (void)next;
    // Returning false keeps Tab from moving Qt's focus between widgets; the key then goes to
    // keyPressEvent and on to the paint manager.
    return false;
}

QtWindowFrame::QtWindowFrame(QtWindowSystem& system, WindowImplBase& window, QtWindowFrame* owner)
    : system_(system), window_(window) {
    // With the owner's widget as parent, the new window belongs to the owner's.
    QWidget* parent = owner != nullptr ? owner->Widget() : nullptr;
    // Qt owns the widget through its parent, or this frame does (deleteLater
    // in the destructor).
    widget_ = new QtFrameWidget(window, system.Images(), parent);
    // Set before the widget is first shown.
    if (window.IsFrameless()) widget_->setWindowFlag(Qt::FramelessWindowHint, true);
    ApplyMinimumSize();
    // Registered so Notify sees drop-down requests; the destructor removes it.
    window.PaintManager().AddNotifier(this);
}

void QtWindowFrame::ApplyMinimumSize() {
    const Size minimum = window_.PaintManager().GetMinInfo();
    // Applied when either side is positive, with the other side as given (possibly 0).
    if (minimum.cx > 0 || minimum.cy > 0) widget_->setMinimumSize(minimum.cx, minimum.cy);
}

QtWindowFrame::~QtWindowFrame() {
    // The notifier is removed and the system told first; a running modal loop is quit so RunModal
    // can return; the widget is detached so its handlers stop reaching the window, and deleteLater
    // defers its deletion to the event loop.
    window_.PaintManager().RemoveNotifier(this);
    system_.FrameGone(*this);
    if (modalLoop_) modalLoop_->quit();
    if (widget_) {
        widget_->Detach();
        widget_->hide();
        widget_->deleteLater();
    }
}

void QtWindowFrame::Show(bool show, bool activate) {
    // A destroyed frame is never shown again, nor maximised or restored.
    if (!widget_ || destroyed_) return;
    if (!show) {
        widget_->hide();
        return;
    }
    // Set on every call, so each show activates or not as asked.
    widget_->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    if (widget_->isMinimized()) {
        widget_->showNormal();
    } else {
        widget_->show();
    }
    if (activate) {
        widget_->raise();
        widget_->activateWindow();
    }
}

bool QtWindowFrame::IsShown() const { return widget_ && !destroyed_ && widget_->isVisible(); }

void QtWindowFrame::SetTitle(std::string_view title) {
    if (widget_) {
        widget_->setWindowTitle(
            QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    }
}

void QtWindowFrame::Resize(Size size) {
    // Kept so that ClientSize still answers without a widget.
    size_ = size;
    if (!widget_) return;
    // The smallest size follows the UI scale as the size does: a window
    // scaled down for a small screen must be allowed its smaller size.
    ApplyMinimumSize();
    widget_->resize(size.cx, size.cy);
}

Size QtWindowFrame::ClientSize() const {
    if (!widget_) return size_;
    return {widget_->width(), widget_->height()};
}

void QtWindowFrame::MoveTo(Point topLeft) {
    if (widget_) widget_->move(topLeft.x, topLeft.y);
}

void QtWindowFrame::Center() {
    if (!widget_) return;
    QRect around;
    QWidget* owner = widget_->parentWidget();
    if (owner != nullptr && owner->isVisible()) {
        around = owner->frameGeometry();
    } else {
        QScreen* screen = owner != nullptr ? owner->screen() : widget_->screen();
        if (screen == nullptr) screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) return;
        around = screen->availableGeometry();
    }
    // Each side is the larger of the frame's and the client area's. Over an owner frame at (100,
    // 100) sized 800 by 600, whose centre is (499, 399), a 400 by 300 window moves to (299, 249).
    const QSize size = widget_->frameGeometry().size().expandedTo(widget_->size());
    widget_->move(around.center().x() - size.width() / 2, around.center().y() - size.height() / 2);
}

Rect QtWindowFrame::ScreenRect() const {
    if (!widget_) return {};
    return ToRect(widget_->frameGeometry());
}

void QtWindowFrame::Maximize() {
    if (widget_ && !destroyed_) widget_->showMaximized();
}

bool QtWindowFrame::IsMaximized() const { return widget_ && widget_->isMaximized(); }

void QtWindowFrame::Raise() {
    if (!widget_) return;
    widget_->raise();
    widget_->activateWindow();
}

void QtWindowFrame::SetTopmost(bool topmost) {
    if (!widget_) return;
    // A shown window is first asked to stay on top through RequestKeepAbove; only when that fails
    // is the Qt flag changed.
    if (widget_->isVisible() && RequestKeepAbove(*widget_, topmost)) return;
    // Changing a flag hides a shown window: show it again where it was.
    const bool visible = widget_->isVisible();
    const QPoint where = widget_->pos();
    widget_->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (visible) {
        widget_->move(where);
        // Shown again without taking the focus from whichever window has it.
        widget_->setAttribute(Qt::WA_ShowWithoutActivating, true);
        widget_->show();
    }
}

void QtWindowFrame::Minimize() {
    if (widget_) widget_->showMinimized();
}

bool QtWindowFrame::IsMinimized() const { return widget_ && widget_->isMinimized(); }

void QtWindowFrame::Restore() {
    if (widget_ && !destroyed_) widget_->showNormal();
}

Point QtWindowFrame::ClientToScreen(Point point) const {
    if (!widget_) return point;
    const QPoint global = widget_->mapToGlobal(QPoint(point.x, point.y));
    return {global.x(), global.y()};
}

int QtWindowFrame::RunModal() {
    // A modal state ended by EndModal before this call skips the loop and returns that result at
    // once.
    if (!modalEnded_ && widget_ && !destroyed_) {
        const bool wasVisible = widget_->isVisible();
        // The modality must be set while hidden, so a shown window is hidden first.
        if (wasVisible) widget_->hide();  // modality is taken when shown
        widget_->setWindowModality(Qt::ApplicationModal);
        Show(true, true);
        QEventLoop loop;
        modalLoop_ = &loop;
        // Bounded by the user, the window going away, or the program's quit
        // (which ends every nested loop).
        if (!modalEnded_) loop.exec();
        modalLoop_ = nullptr;
        if (widget_) {
            // Qt lets go of a modal window only when it hides while still
            // modal; dropping the modality first would leave every other
            // window of the program blocked for good.
            widget_->hide();
            widget_->setWindowModality(Qt::NonModal);
        }
    }
    // 0 unless EndModal gave a result; the flag is reset so the next RunModal runs its loop.
    const int result = modalEnded_ ? modalResult_ : 0;
    modalEnded_ = false;
    return result;
}

void QtWindowFrame::EndModal(int result) {
    modalEnded_ = true;
    modalResult_ = result;
    if (modalLoop_) modalLoop_->quit();
}

void QtWindowFrame::Destroy() {
    // The widget is only hidden; it is deleted later by the destructor.
    destroyed_ = true;
    if (modalLoop_) modalLoop_->quit();
    system_.ClosePopupsOf(*this);
    if (widget_) widget_->hide();
}

void QtWindowFrame::Invalidate(const Rect& rect) {
    if (!widget_) return;
    // An empty rectangle repaints the whole widget without MarkDirty, so that paint is not taken
    // as retained.
    if (rect.Empty()) {
        widget_->update();
    } else {
        widget_->MarkDirty(ToQRect(rect));
    }
}

void QtWindowFrame::ShowToolTip(std::string_view text, Point at) {
    if (!widget_ || text.empty()) return;
    // The tooltip is anchored to the widget, at the point given in its coordinates.
    QToolTip::showText(widget_->mapToGlobal(QPoint(at.x, at.y)),
                       QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                       widget_.data());
}

void QtWindowFrame::HideToolTip() { QToolTip::hideText(); }

void QtWindowFrame::Notify(TNotifyUI& msg) {
    // Only drop-down notifications that name their sender open a combo pop-up; all others are
    // ignored.
    if (msg.type == notify_type::kDropDown && msg.sender != nullptr) {
        system_.ShowComboPopup(*this, *msg.sender);
    }
}

}  // namespace halvorn::ui
