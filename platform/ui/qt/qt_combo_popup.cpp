/*
 * Builds a combo's drop-down as a Qt::Popup list widget, styles it from the given colours, sizes
 * it to fit the rows up to a maximum height, and keeps it on the screen. A click or activation on
 * a row, and the DismissWatch filter on hide, Escape or an outside press, all lead into Report.
 * Report answers only once: `pick` with the row, or `closed` for -1. The destructor sets the
 * reported flag first, so the hide it causes reports nothing, and it leaves the list to be deleted
 * later.
 */
#include "platform/ui/qt/qt_combo_popup.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>
#include <utility>

namespace halvorn::ui {

// Ends the list without a pick: when it goes away, on Escape, and on a
// press outside it. A list view takes keys and presses for itself, so Qt's
// own popup handling of these never runs for it.
class QtComboPopup::DismissWatch : public QObject {
public:
    explicit DismissWatch(QtComboPopup& popup) : popup_(popup) {}
    // Installed on both the list and its viewport, so key and mouse events reach it wherever they
    // land. The key and mouse events it ends return true, so the list does not also act on them.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Hide:
                // Only the list's own hide reports; its viewport hides along with it.
                if (watched == popup_.list_.data()) popup_.Report(-1);
                break;
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                    popup_.Report(-1);
                    return true;
                }
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                // Outside the list the popup's grab still brings the press here.
                const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
                // A popup's frameGeometry is in screen coordinates, the same as the press's global
                // position.
                if (popup_.list_ && !popup_.list_->frameGeometry().contains(at)) {
                    popup_.Report(-1);
                    return true;
                }
                break;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QtComboPopup& popup_;
};

namespace {

// ARGB to a style-sheet colour with alpha 0–255, e.g. 0x80FF0000 gives "rgba(255, 0, 0, 128)".
QString Css(uint32_t argb) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg((argb >> 16) & 0xFF)
        .arg((argb >> 8) & 0xFF)
        .arg(argb & 0xFF)
        .arg((argb >> 24) & 0xFF);
}

// A rule "property: colour;" when the colour was given.
QString Rule(const char* property, uint32_t argb) {
    // An empty rule leaves Qt's default in place, so a colour of 0 can never be asked for as
    // transparent black.
    return argb == 0 ? QString() : QStringLiteral("%1: %2;").arg(property, Css(argb));
}

QString StyleSheet(const QtComboPopup::Style& style) {
    // The scroll bar takes the border colour, else the hot background. When both are 0, the frame
    // uses palette(mid) and the handle gets no background.
    const uint32_t scrollBar = style.border != 0 ? style.border : style.hotBackground;
    return QStringLiteral(
               "QListWidget#combo_popup { %1 %2 border: 1px solid %3; outline: 0; }"
               "QListWidget#combo_popup::item { %2 padding-left: %4px; }"
               "QListWidget#combo_popup::item:hover { %5 %6 }"
               "QListWidget#combo_popup::item:selected { %7 %8 }"
               "QListWidget#combo_popup QScrollBar:vertical { %2 width: 8px; margin: 0; }"
               "QListWidget#combo_popup QScrollBar::handle:vertical { %9 border-radius: 4px;"
               " min-height: 24px; }"
               "QListWidget#combo_popup QScrollBar::add-line:vertical,"
               "QListWidget#combo_popup QScrollBar::sub-line:vertical { height: 0; }"
               "QListWidget#combo_popup QScrollBar::add-page:vertical,"
               "QListWidget#combo_popup QScrollBar::sub-page:vertical { background: none; }")
        .arg(Rule("color", style.text), Rule("background", style.background),
             scrollBar != 0 ? Css(scrollBar) : QStringLiteral("palette(mid)"))
        .arg(style.textPadding)
        .arg(Rule("color", style.hotText), Rule("background", style.hotBackground),
             Rule("color", style.selectedText), Rule("background", style.selectedBackground),
             Rule("background", scrollBar));
}

}  // namespace

QtComboPopup::QtComboPopup(QWidget* owner, const std::vector<std::string>& rows, int selected,
                           QPoint at, int width, int rowHeight, int maxHeight, const Style& style,
                           Pick pick, Closed closed)
    : watch_(std::make_unique<DismissWatch>(*this)),
      pick_(std::move(pick)),
      closed_(std::move(closed)) {
    // At least 8 pixels, so the row count below never divides by zero.
    rowHeight = std::max(rowHeight, 8);
    // Deleted by this object (later), or with its owner's widget.
    list_ = new QListWidget(owner);
    list_->setWindowFlags(Qt::Popup);
    // A click outside only closes the list (a click on the combo would open it again).
    list_->setAttribute(Qt::WA_NoMouseReplay);
    list_->setObjectName(QStringLiteral("combo_popup"));
    list_->setStyleSheet(StyleSheet(style));
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const std::string& text : rows) {
        auto* row = new QListWidgetItem(QString::fromStdString(text), list_.data());
        row->setSizeHint(QSize(width, rowHeight));
    }
    // A `selected` out of range leaves no current row.
    if (selected >= 0 && selected < list_->count()) list_->setCurrentRow(selected);

    QListWidget* list = list_.data();
    // The connections use the list as context, so they end when the list is deleted.
    auto choose = [this, list](QListWidgetItem* item) { Report(list->row(item)); };
    QObject::connect(list, &QListWidget::itemClicked, list, choose);
    QObject::connect(list, &QListWidget::itemActivated, list, choose);
    list->installEventFilter(watch_.get());
    list->viewport()->installEventFilter(watch_.get());

    const int frame = 2 * list_->frameWidth();
    // The rows that fit inside maxHeight after the frame, at least one. For example, frame 2,
    // maxHeight 200 and rowHeight 20 give (200 - 2) / 20 = 9. A maxHeight below one row still
    // counts as one row.
    const int fit = std::max(1, (std::max(maxHeight, rowHeight + frame) - frame) / rowHeight);
    // With 3 rows it shows 3; with 0 rows, 1; with 30 rows, 9, and the rest scroll.
    const int shown = std::clamp(static_cast<int>(rows.size()), 1, fit);
    const QSize size(std::max(width, 40), shown * rowHeight + frame);
    QPoint where = at;
    if (QScreen* screen = QGuiApplication::screenAt(at)) {
        // Above the combo when there is no room below it.
        const QRect area = screen->availableGeometry();
        // If the list would pass the usable bottom, its bottom edge goes to `at` instead. For
        // example, area bottom 1079, y 1000 and height 182 give y = 818.
        if (where.y() + size.height() > area.bottom()) where.ry() -= size.height();
        where.setX(
            std::clamp(where.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    }
    list_->setGeometry(QRect(where, size));
    list_->show();
    // Focus lets Return and Escape reach the list at once.
    list_->setFocus();
}

QtComboPopup::~QtComboPopup() {
    reported_ = true;  // going away is no user's answer
    if (list_) {
        // The list outlives this object until deleteLater, so the filter and the connections that
        // point at this object are removed first.
        list_->removeEventFilter(watch_.get());
        list_->viewport()->removeEventFilter(watch_.get());
        list_->disconnect();
        list_->hide();
        list_->deleteLater();
    }
}

void QtComboPopup::Report(int row) {
    // The filter's hide, an Escape and a click can each arrive for the same close; only the first
    // one counts.
    if (reported_) return;
    reported_ = true;
    // Copies: the answer may close (and destroy) this popup.
    Pick pick = pick_;
    Closed closed = closed_;
    // Hiding sends a Hide event back into Report, which now returns at once.
    if (list_ && list_->isVisible()) list_->hide();
    if (row >= 0) {
        if (pick) pick(row);
    } else if (closed) {
        closed();
    }
}

QRect QtComboPopup::RowRect(int index) const {
    // Maps the viewport-local item rectangle to screen coordinates.
    if (!list_ || index < 0 || index >= list_->count()) return {};
    const QRect local = list_->visualItemRect(list_->item(index));
    return QRect(list_->viewport()->mapToGlobal(local.topLeft()), local.size());
}

}  // namespace halvorn::ui
