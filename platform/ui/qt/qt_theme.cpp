/*
 * Gives the application's own widgets the skin's dark colours: a palette built from fixed greys,
 * text and accent colours, the Fusion style that draws widgets from that palette, and a tooltip
 * style sheet in the same colours. UseDarkTheme does nothing unless the running application is a
 * QApplication, so it has to be called once one exists.
 */
#include "platform/ui/qt/qt_theme.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace halvorn::ui {

namespace {

// The skin's greys, text and accent.
constexpr QRgb kWindow = 0xFF1B1E24;
constexpr QRgb kBase = 0xFF14161A;
constexpr QRgb kAlternateBase = 0xFF22252C;
constexpr QRgb kButton = 0xFF2A2E36;
constexpr QRgb kText = 0xFFE4E7EC;
constexpr QRgb kDimText = 0xFF8A919E;
constexpr QRgb kDisabledText = 0xFF5C636E;
// The border grey serves as both the Light and the Mid role, so edges that a style draws from
// those roles come out in the skin's border colour.
constexpr QRgb kBorder = 0xFF3A3F4A;
constexpr QRgb kAccent = 0xFF2D5E8C;
constexpr QRgb kLink = 0xFF5CB4FF;

// Colours set without a group apply to every group; only the text roles below get a colour of
// their own for disabled widgets.
QPalette DarkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor::fromRgba(kWindow));
    p.setColor(QPalette::WindowText, QColor::fromRgba(kText));
    p.setColor(QPalette::Base, QColor::fromRgba(kBase));
    p.setColor(QPalette::AlternateBase, QColor::fromRgba(kAlternateBase));
    p.setColor(QPalette::ToolTipBase, QColor::fromRgba(kAlternateBase));
    p.setColor(QPalette::ToolTipText, QColor::fromRgba(kText));
    p.setColor(QPalette::PlaceholderText, QColor::fromRgba(kDimText));
    p.setColor(QPalette::Text, QColor::fromRgba(kText));
    p.setColor(QPalette::Button, QColor::fromRgba(kButton));
    p.setColor(QPalette::ButtonText, QColor::fromRgba(kText));
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, QColor::fromRgba(kAccent));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor::fromRgba(kLink));
    p.setColor(QPalette::Light, QColor::fromRgba(kBorder));
    p.setColor(QPalette::Midlight, QColor::fromRgba(kButton));
    p.setColor(QPalette::Mid, QColor::fromRgba(kBorder));
    p.setColor(QPalette::Dark, QColor::fromRgba(kBase));
    p.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor::fromRgba(kDisabledText));
    }
    return p;
}

}  // namespace

void UseDarkTheme() {
    // qobject_cast gives null for a QCoreApplication or QGuiApplication, which have no widgets to
    // colour.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) return;
    // Fusion draws every widget from the palette; the desktop's own style
    // may ignore it and stay light.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // QApplication takes ownership of the style object.
        QApplication::setStyle(fusion);
    }
    // Set after the style, since switching styles puts the palette back to its initial or system
    // colours.
    QApplication::setPalette(DarkPalette());
    // The hex colours repeat kText, kAlternateBase and kBorder, so tooltips match the palette; a
    // change to one must be made to the other.
    app->setStyleSheet(
        QStringLiteral("QToolTip { color: #E4E7EC; background-color: #22252C;"
                       " border: 1px solid #3A3F4A; padding: 4px; }"));
}

}  // namespace halvorn::ui
