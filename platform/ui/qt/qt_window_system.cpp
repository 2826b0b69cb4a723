/*
 * Connects the window tree to Qt. It makes a QtWindowFrame for each window, answers screen and
 * cursor queries, and opens menus, tray icons and combo drop-down lists. At most one QtComboPopup
 * exists at a time: it is held in popup_, and popupFrame_ names the frame it belongs to. Opening
 * another list replaces it, and a frame that goes away closes its own. The popup's callbacks hold
 * the combo only as a raw pointer, so they first check that it is still in its window's tree
 * before calling it.
 */
#include "platform/ui/qt/qt_window_system.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/controls/combo.h"
#include "platform/ui/menu.h"
#include "platform/ui/qt/qt_combo_popup.h"
#include "platform/ui/qt/qt_menu.h"
#include "platform/ui/qt/qt_theme.h"
#include "platform/ui/qt/qt_tray_icon.h"
#include "platform/ui/qt/qt_window_frame.h"

namespace halvorn::ui {

QtWindowSystem::QtWindowSystem() {
    // The program ends by its loop's Quit, not when its last window hides
    // (the main window lives on in the tray).
    QGuiApplication::setQuitOnLastWindowClosed(false);
    UseDarkTheme();
}

QtWindowSystem::~QtWindowSystem() = default;

std::unique_ptr<IWindowFrame> QtWindowSystem::CreateFrame(WindowImplBase& window,
                                                          IWindowFrame* owner) {
    // An owner that is null or not a Qt frame is passed on as a null owner, so the new frame gets
    // no owner.
    return std::make_unique<QtWindowFrame>(*this, window, dynamic_cast<QtWindowFrame*>(owner));
}

Size QtWindowSystem::ScreenSize(const IWindowFrame* frame) const {
    // Looks for the screen the frame's widget is on, then the primary screen. When Qt has no
    // screen at all the result is an empty size.
    QScreen* screen = nullptr;
    if (const auto* qtFrame = dynamic_cast<const QtWindowFrame*>(frame)) {
        if (QWidget* widget = qtFrame->Widget()) screen = widget->screen();
    }
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    const QRect geometry = screen->geometry();
    return {geometry.width(), geometry.height()};
}

Point QtWindowSystem::CursorPos() const {
    const QPoint pos = QCursor::pos();
    return {pos.x(), pos.y()};
}

std::unique_ptr<IMenuView> QtWindowSystem::ShowMenu(CMenuWnd& menu, IWindowFrame* owner, Point at,
                                                    unsigned align) {
    // A menu whose owner is not a Qt frame, or whose widget Qt already deleted, opens with no
    // parent widget.
    QWidget* parent = nullptr;
    if (auto* qtFrame = dynamic_cast<QtWindowFrame*>(owner)) parent = qtFrame->Widget();
    return std::make_unique<QtMenuView>(menu, parent, at, align);
}

std::unique_ptr<ITrayIcon> QtWindowSystem::CreateTrayIcon(loop::MessageLoop& loop,
                                                          loop::TargetId owner,
                                                          const TrayIconSpec& trayIcon) {
    return std::make_unique<QtTrayIcon>(loop, owner, trayIcon);
}

void QtWindowSystem::ClosePopupsOf(const QtWindowFrame& frame) {
    // Only this frame's popup is closed; a popup that belongs to another frame stays open.
    if (popup_ && popupFrame_ == &frame) {
        popup_.reset();
        popupFrame_ = nullptr;
    }
}

void QtWindowSystem::FrameGone(const QtWindowFrame& frame) { ClosePopupsOf(frame); }

}  // namespace halvorn::ui

namespace halvorn::ui {

QtComboPopup* QtWindowSystem::ActivePopup() const {
    // The popup object may outlive its list being closed; callers only see it while it is open.
    return popup_ && popup_->IsOpen() ? popup_.get() : nullptr;
}

namespace {

// Whether `control` is still in the window's tree (compared, never touched).
bool InTree(WindowImplBase& window, const CControlUI* control) {
    CControlUI* root = window.PaintManager().GetRoot();
    return root != nullptr &&
           root->FindControl([control](CControlUI* c) { return c == control; }) != nullptr;
}

}  // namespace

void QtWindowSystem::ShowComboPopup(QtWindowFrame& frame, CControlUI& control) {
    auto* combo = dynamic_cast<CComboUI*>(&control);
    QtFrameWidget* widget = frame.Widget();
    if (combo == nullptr || widget == nullptr || widget->Window() == nullptr) return;
    WindowImplBase& window = *widget->Window();
    CPaintManagerUI& manager = window.PaintManager();
    // Past the early return for a non-combo control or a widget without a window, any earlier
    // popup is closed before the new one is built, whichever frame it belonged to.
    popup_.reset();
    popupFrame_ = nullptr;

    // Hidden items are not offered; rows map back to the combo's indexes.
    std::vector<std::string> texts;
    std::vector<int> indexes;
    // The row of the current item among the visible ones. With items 0 to 3, item 1 hidden and
    // selection 2, the row is 1. It stays -1 when the current item is hidden or nothing is
    // selected.
    int selectedRow = -1;
    int rowHeight = 0;
    for (int i = 0; i < combo->GetCount(); ++i) {
        CControlUI* item = combo->GetItemAt(i);
        if (item == nullptr || !item->IsVisible()) continue;
        if (i == combo->GetCurSel()) selectedRow = static_cast<int>(indexes.size());
        texts.push_back(item->GetText());
        indexes.push_back(i);
        // The first visible item with a fixed height sets the height of every row. Without one,
        // rows are 30 unscaled pixels tall.
        if (rowHeight == 0 && item->GetFixedHeight() > 0) rowHeight = item->GetFixedHeight();
    }
    if (rowHeight == 0) rowHeight = 30;
    const Rect pos = combo->GetPos();
    const Size box = combo->GetDropBoxSize();
    // Drop box sizes are unscaled and go through Scale. Without them, the list is as wide as the
    // combo (already in window pixels) and at most 150 scaled pixels tall.
    const int width = box.cx > 0 ? manager.Scale(box.cx) : pos.Width();
    const int maxHeight = box.cy > 0 ? manager.Scale(box.cy) : manager.Scale(150);
    // The list opens at the combo's bottom-left corner, converted to screen coordinates.
    const Point at = frame.ClientToScreen({pos.left, pos.bottom});

    // indexes is copied into the callback, so the row-to-item mapping still holds after this
    // function returns. A row out of range, or a combo that has left its window, is ignored.
    auto pick = [&window, combo, indexes](int row) {
        if (row < 0 || row >= static_cast<int>(indexes.size()) || !InTree(window, combo)) return;
        combo->PickFromDropDown(indexes[static_cast<size_t>(row)]);
    };
    auto closed = [&window, combo] {
        if (InTree(window, combo)) combo->CloseDropDown();
    };
    const ListInfo& items = combo->GetListInfo();
    // Colors come from the combo's list settings; only the left text padding is used.
    const QtComboPopup::Style style{.text = items.textColor,
                                    .background = items.bkColor,
                                    .hotText = items.hotTextColor,
                                    .hotBackground = items.hotBkColor,
                                    .selectedText = items.selectedTextColor,
                                    .selectedBackground = items.selectedBkColor,
                                    .border = combo->GetBorderColor(),
                                    .textPadding = manager.Scale(items.textPadding.left)};
    popup_ =
        std::make_unique<QtComboPopup>(widget, texts, selectedRow, QPoint(at.x, at.y), width,
                                       manager.Scale(rowHeight), maxHeight, style, pick, closed);
    // Recorded so that ClosePopupsOf can tell whose popup this is.
    popupFrame_ = &frame;
}

}  // namespace halvorn::ui
