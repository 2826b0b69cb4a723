/*
 * Draws texts with Qt's painter and keeps each drawn text as an image trimmed to its ink. Get keys
 * a text by its string, font, rectangle size, colour and alignment; on a miss it draws the text
 * into a transparent image with a margin round the rectangle, then keeps either the inked part
 * with its offset or a null image when the glyphs reached too far. A kept null image makes the
 * caller draw in place and spares drawing that text again on the next look-up. PaintText and Get
 * both go through Paint, so a copied image and a text drawn in place start from the same drawing.
 */
#include "platform/ui/qt/qt_text_cache.h"

#include <QColor>
#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <functional>

#include "platform/ui/qt/qt_canvas.h"

namespace halvorn::ui {

namespace {

// Draws the text and gives the rectangle its lines take.
QRect Paint(QPainter& painter, const QRect& rect, std::string_view utf8, const FontSpec& font,
            Color color, unsigned align) {
    // A control without a text colour of its own shows black text, not none.
    if (color == 0) color = 0xFF000000u;
    const QFont qfont = ToQFont(font);
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // Only single-line text is elided here; with word breaking, the text wraps instead.
    if ((align & text_align::kEndEllipsis) && !(align & text_align::kWordBreak)) {
        text = QFontMetrics(qfont).elidedText(text, Qt::ElideRight, rect.width());
    }
    QRect bounds;
    // Saved and restored so the font and pen do not stay on the caller's painter.
    painter.save();
    painter.setFont(qfont);
    painter.setPen(QColor::fromRgba(color));
    painter.drawText(rect, ToQtAlignment(align), text, &bounds);
    painter.restore();
    return bounds;
}

// The part of `image` with any ink (one transparent pixel when none), its
// offset() set from `origin` in `image`: only that part is copied each time.
QImage Inked(const QImage& image, QPoint origin) {
    // `right` stays -1 until an inked pixel is found, marking an image without ink.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            // Rows are scanned from the top, so the last inked row seen is the bottom.
            bottom = y;
        }
    }
    // Without ink, one pixel at (0, 0) is copied and cleared, so the kept image is not null: a
    // null one would mean "draw in place".
    if (right < 0) left = top = right = bottom = 0;
    QImage inked = image.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
    if (right < 0) inked.fill(Qt::transparent);
    // With ink starting at (5, 6) and the rectangle at (4, 4), the offset is (1, 2).
    inked.setOffset(QPoint(left, top) - origin);
    return inked;
}

}  // namespace

void PaintText(QPainter& painter, const QRect& rect, std::string_view utf8, const FontSpec& font,
               Color color, unsigned align) {
    Paint(painter, rect, utf8, font, color, align);
}

std::size_t QtTextCache::Hash::operator()(const Key& key) const {
    // The face and the style flags are not hashed; keys differing only there share a bucket and
    // are told apart by comparison.
    std::size_t hash = std::hash<std::string>()(key.text);
    for (std::size_t v :
         {static_cast<std::size_t>(key.fontSize), static_cast<std::size_t>(key.width),
          static_cast<std::size_t>(key.height), static_cast<std::size_t>(key.color),
          static_cast<std::size_t>(key.align)}) {
        hash = hash * 1000003u ^ v;
    }
    return hash;
}

const QImage* QtTextCache::Get(std::string_view utf8, const FontSpec& font, Color color,
                               unsigned align, QSize size) {
    // Nothing is kept for such rectangles: 200 by 100 is 20000 pixels, more than 256 * 64 = 16384.
    if (size.isEmpty() || size.width() * size.height() > kLargestArea) return nullptr;
    Key key{std::string(utf8), font.face,      font.size,   size.width(), size.height(),
            font.bold,         font.underline, font.italic, color,        align};
    if (const QImage* kept = kept_.Find(key)) return kept->isNull() ? nullptr : kept;
    // kMargin pixels on every side give room to glyphs that reach past the rectangle.
    QImage image(size.grownBy({kMargin, kMargin, kMargin, kMargin}),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QRect bounds;
    {
        // The painter is scoped so that it has finished before the image is checked or replaced.
        QPainter painter(&image);
        bounds = Paint(painter, QRect(QPoint(kMargin, kMargin), size), utf8, font, color, align);
    }
    // Glyphs may reach a pixel or two past their lines' rectangle.
    const int slack = kMargin / 2;
    // Glyphs may reach kMargin - slack = 2 pixels past the rectangle: bounds starting 3 pixels
    // left of it begin at x = 1, outside the shrunk image rect, and the text is kept as null.
    if (!image.rect().adjusted(slack, slack, -slack, -slack).contains(bounds)) {
        image = QImage();
    } else {
        image = Inked(image, QPoint(kMargin, kMargin));
    }
    // A null image is kept as well, so the next look-up of this text gives null without drawing it
    // again.
    const QImage* kept = kept_.Keep(std::move(key), std::move(image));
    return kept->isNull() ? nullptr : kept;
}

}  // namespace halvorn::ui
