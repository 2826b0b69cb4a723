/*
 * Draws the canvas calls with a QPainter: fills, borders, lines, pies, nine-patch skin images,
 * text and a clip stack. When the painter's device is at scale 1 and moved by whole pixels, shapes
 * and texts come from the image cache as ready-made images. When it also paints straight into a
 * QImage, PaintKeptPicture keeps a picture by painting its layers in turn (under, lights, over)
 * and copying the image after each, noting every shape drawn in the lights layer. ShowKeptPicture
 * later runs the lights layer alone and, if the same shapes come in the same order, recolours only
 * the lights. The layer, composing_, recording_ and lightFailed_ tie these calls together, so any
 * other drawing in the lights layer either spoils the kept picture or is skipped.
 */
#include "platform/ui/qt/qt_canvas.h"

#include <QColor>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPen>
#include <QRectF>
#include <QString>
#include <algorithm>
#include <cmath>

#include "platform/ui/ui_context.h"

namespace halvorn::ui {

namespace {

// Built from origin and size, so QRect's inclusive right() is one less than rect.left + Width().
QRect ToQRect(const Rect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }

// The alpha sits in the top byte (the 0xAARRGGBB layout QColor::fromRgba reads); zero alpha paints
// nothing, so callers skip the work.
bool Invisible(Color color) { return (color >> 24) == 0; }

QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The three spans [a, a+lead), [a+lead, b-trail), [b-trail, b) of an axis.
struct Spans {
    int edge[4];
};

// The lead is clamped first and the trail gets only what is left, so the spans never overlap: from
// 0 to 10 with lead 6 and trail 8 gives edges 0, 6, 6, 10 and an empty middle.
Spans SplitAxis(int from, int to, int lead, int trail) {
    const int length = to - from;
    lead = std::clamp(lead, 0, length);
    trail = std::clamp(trail, 0, length - lead);
    return {{from, from + lead, to - trail, to}};
}

}  // namespace

// Qt rejects pixel sizes below 1, hence the floor; an empty face keeps Qt's default family.
QFont ToQFont(const FontSpec& font) {
    QFont result;
    if (!font.face.empty()) result.setFamily(QString::fromStdString(font.face));
    result.setPixelSize(std::max(1, font.size));
    result.setBold(font.bold);
    result.setUnderline(font.underline);
    result.setItalic(font.italic);
    return result;
}

// On each axis one flag wins: centre over right over left, vcenter over bottom over top; single
// line wins over word wrap.
int ToQtAlignment(unsigned align) {
    int flags = 0;
    if (align & text_align::kCenter) {
        flags |= Qt::AlignHCenter;
    } else if (align & text_align::kRight) {
        flags |= Qt::AlignRight;
    } else {
        flags |= Qt::AlignLeft;
    }
    if (align & text_align::kVCenter) {
        flags |= Qt::AlignVCenter;
    } else if (align & text_align::kBottom) {
        flags |= Qt::AlignBottom;
    } else {
        flags |= Qt::AlignTop;
    }
    if (align & text_align::kSingleLine) {
        flags |= Qt::TextSingleLine;
    } else if (align & text_align::kWordBreak) {
        flags |= Qt::TextWordWrap;
    }
    return flags;
}

namespace {

// A move by whole pixels, or nothing.
bool WholePixelMove(const QTransform& transform) {
    // Types up to TxTranslate are none or a pure translation; integer offsets keep cached images
    // on whole pixels.
    return transform.type() <= QTransform::TxTranslate &&
           transform.dx() == std::floor(transform.dx()) &&
           transform.dy() == std::floor(transform.dy());
}

}  // namespace

// devicePixels_ allows cached shape and text images, which are made in device pixels and would be
// blurred or misplaced under scaling or fractional offsets.
QtCanvas::QtCanvas(QPainter& painter, QtImageCache& images, const UiContext& context, double scale,
                   QtKeptPictures* kept)
    : painter_(painter),
      images_(images),
      context_(context),
      scale_(scale),
      devicePixels_(painter.device() != nullptr && painter.device()->devicePixelRatioF() == 1.0 &&
                    WholePixelMove(painter.transform())),
      kept_(kept) {
    // The engine's device is where pixels actually land, which with redirected painting is not
    // painter.device(); only a QImage there can be read back, and deviceOrigin_ maps painter
    // coordinates to its pixels.
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    if (device != nullptr && device->devType() == QInternal::Image &&
        WholePixelMove(painter.deviceTransform())) {
        device_ = static_cast<QImage*>(device);
        deviceOrigin_ = QPoint(static_cast<int>(painter.deviceTransform().dx()),
                               static_cast<int>(painter.deviceTransform().dy()));
    }
}

// For drawing that cannot be kept as a light: outside the lights layer of a kept picture it does
// nothing. While recording it marks the picture unkeepable but lets the drawing go ahead; while
// composing it also returns true so the caller skips it.
bool QtCanvas::LightUnkept() {
    if (Layer() != LightLayer::kLights || (composing_ == nullptr && recording_ == nullptr)) {
        return false;
    }
    lightFailed_ = true;
    return composing_ != nullptr;
}

// Copies from the device hold what was just painted only inside the image, the painter's clip and
// the paint event's area; elsewhere they would hold stale pixels.
bool QtCanvas::ReadsBack(const QRect& rect) const {
    if (device_ == nullptr || !device_->rect().contains(rect.translated(deviceOrigin_))) {
        return false;
    }
    if (painter_.hasClipping() && !painter_.clipBoundingRect().contains(QRectF(rect))) {
        return false;
    }
    // The paint event's own area.
    const QRegion system = painter_.paintEngine()->systemClip();
    return system.isEmpty() || QRegion(rect.translated(deviceOrigin_)).subtracted(system).isEmpty();
}

// The same tests ShowKeptPicture makes before composing, without painting anything.
bool QtCanvas::HasKeptPicture(const void* owner, const Rect& area, uint64_t version) {
    return kept_ != nullptr && devicePixels_ && Layer() == LightLayer::kAll &&
           kept_->Find(owner, version, ToQRect(area)) != nullptr;
}

bool QtCanvas::ShowKeptPicture(const void* owner, const Rect& area, uint64_t version,
                               const std::function<void(Canvas&)>& paintLights) {
    if (kept_ == nullptr || !devicePixels_ || Layer() != LightLayer::kAll) return false;
    QtKeptPictures::Picture* picture = kept_->Find(owner, version, ToQRect(area));
    if (picture == nullptr) return false;
    // Painted only inside the picture, over what the last paint left: that
    // is the picture as it was, and only its lights change. (Nothing under
    // it was painted: the picture covers it.)
    const QRect onDevice = picture->area.translated(deviceOrigin_);
    const QRegion system = painter_.paintEngine()->systemClip();
    // In place only when the device still holds the last paint, the paint event lies wholly inside
    // the picture, and the image is 32-bit and unshared, so Compose can write into its pixels.
    const bool inPlace = deviceRetained_ && device_ != nullptr && !system.isEmpty() &&
                         onDevice.contains(system.boundingRect()) &&
                         device_->rect().contains(onDevice) && device_->depth() == 32 &&
                         device_->isDetached();  // written to, not copied first
    composeDevice_ = inPlace ? device_ : nullptr;
    composing_ = picture;
    nextLight_ = 0;
    lightFailed_ = false;
    // Every light the owner draws now reaches DrawShape, which hands it to ComposeLight to match
    // against the recorded lights in order.
    SetLayer(LightLayer::kLights);
    paintLights(*this);
    SetLayer(LightLayer::kAll);
    composing_ = nullptr;
    composeDevice_ = nullptr;
    // A mismatch, a non-shape drawing or fewer lights than recorded: the picture is dropped and
    // false makes the caller repaint it in full.
    if (lightFailed_ || nextLight_ != picture->lights.size()) {
        // What lay behind it, as it is when nothing under it was painted:
        // the picture is painted anew over it.
        painter_.save();
        // Source mode replaces the pixels rather than blending, undoing any light already composed
        // in place.
        painter_.setCompositionMode(QPainter::CompositionMode_Source);
        painter_.drawImage(picture->area.topLeft(), picture->behind);
        painter_.restore();
        kept_->Drop(owner);
        return false;
    }
    // Composed straight into the device; otherwise the stored shown image is copied over in Source
    // mode.
    if (inPlace) return true;
    painter_.save();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(picture->area.topLeft(), picture->shown);
    painter_.restore();
    return true;
}

bool QtCanvas::PaintKeptPicture(const void* owner, const Rect& area, uint64_t version,
                                const std::function<void(Canvas&)>& paintLayer) {
    const QRect where = ToQRect(area);
    // Without a readable device there is nothing to copy, so the base class paints the layers
    // normally.
    if (kept_ == nullptr || !devicePixels_ || Layer() != LightLayer::kAll || !ReadsBack(where)) {
        return Canvas::PaintKeptPicture(owner, area, version, paintLayer);
    }
    // Each copy is taken between layers: behind before anything, under after the under layer,
    // shown after all three; the order of SetLayer calls fixes what each image holds.
    QtKeptPictures::Picture& picture = kept_->Add(owner);
    picture.version = version;
    picture.area = where;
    const QRect onDevice = where.translated(deviceOrigin_);
    picture.behind = device_->copy(onDevice);
    SetLayer(LightLayer::kUnder);
    paintLayer(*this);
    picture.under = device_->copy(onDevice);
    recording_ = &picture;
    lightFailed_ = false;
    SetLayer(LightLayer::kLights);
    paintLayer(*this);
    recording_ = nullptr;
    SetLayer(LightLayer::kOver);
    paintLayer(*this);
    SetLayer(LightLayer::kAll);
    picture.shown = device_->copy(onDevice);
    // The over layer alone on a transparent image, through a second canvas translated so the
    // area's top-left is at 0,0.
    picture.over = QImage(where.size(), QImage::Format_ARGB32_Premultiplied);
    picture.over.fill(Qt::transparent);
    {
        QPainter overPainter(&picture.over);
        overPainter.translate(-where.topLeft());
        QtCanvas over(overPainter, images_, context_, scale_);
        over.SetLayer(LightLayer::kOver);
        paintLayer(over);
    }
    // One pixel offset serves all three images.
    auto packed = [&](const QImage& image) {
        return image.depth() == 32 && image.size() == where.size() &&
               image.bytesPerLine() == 4 * static_cast<qsizetype>(where.width());
    };
    const bool sameFormats = picture.under.format() == picture.shown.format() &&
                             packed(picture.under) && packed(picture.shown) && packed(picture.over);
    bool kept = !lightFailed_ && sameFormats;
    for (QtKeptPictures::Light& light : picture.lights) {
        // Each light needs its shape's coverage image to find its pixels; any missing one drops
        // the whole picture.
        const QImage* coverage = kept ? images_.Shape(light.shape) : nullptr;
        if (coverage == nullptr) {
            kept = false;
            break;
        }
        QtKeptPictures::FindPixels(picture, *coverage, light);
    }
    if (!kept) kept_->Drop(owner);
    return kept;
}

// Lights must repeat in the recorded order, at the same offset from the area and with the same
// shape key: with the area at (100,50) and a light recorded at (10,5), only a rect at (110,55)
// matches. An unchanged colour needs no work.
void QtCanvas::ComposeLight(const Rect& rect, const QtImageCache::ShapeKey& key, Color color) {
    QtKeptPictures::Picture& picture = *composing_;
    if (lightFailed_ || nextLight_ >= picture.lights.size()) {
        lightFailed_ = true;
        return;
    }
    QtKeptPictures::Light& light = picture.lights[nextLight_++];
    if (light.at != QPoint(rect.left, rect.top) - picture.area.topLeft() || light.shape != key) {
        lightFailed_ = true;
        return;
    }
    if (light.color == color) return;
    light.color = color;
    kept_->Compose(picture, light, color, composeDevice_, picture.area.topLeft() + deviceOrigin_);
}

void QtCanvas::FillRect(const Rect& rect, Color color) {
    // When recording, LightUnkept returns false, so the fill is still drawn but the picture will
    // not be kept.
    if (rect.Empty() || Invisible(color) || LightUnkept()) return;
    painter_.fillRect(ToQRect(rect), QColor::fromRgba(color));
}

void QtCanvas::FillRoundRect(const Rect& rect, Size round, Color color) {
    // A zero or negative corner size is a plain rectangle.
    if (round.cx <= 0 || round.cy <= 0) return FillRect(rect, color);
    if (rect.Empty() || Invisible(color)) return;
    // The cached shape is tried before LightUnkept, so a filled rounded rectangle can itself be a
    // light.
    if (DrawShape(rect, {rect.Width(), rect.Height(), round.cx, round.cy, 0}, color)) return;
    if (LightUnkept()) return;
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(QColor::fromRgba(color));
    painter_.drawRoundedRect(QRectF(ToQRect(rect)), round.cx / 2.0, round.cy / 2.0);
    painter_.restore();
}

// Only at scale 1 of the painter's device: the cached shapes are in device
// pixels.
bool QtCanvas::DrawShape(const Rect& rect, const QtImageCache::ShapeKey& key, Color color) {
    // Returning false sends callers to their painter fallback.
    if (!devicePixels_) return false;
    if (composing_ != nullptr && Layer() == LightLayer::kLights) {
        ComposeLight(rect, key, color);
        return true;
    }
    const QImage* coloured = images_.TintedShape(key, color);
    if (coloured == nullptr) return false;
    painter_.drawImage(QPoint(rect.left, rect.top), *coloured);
    // Only shapes drawn in the lights layer while recording become lights; the offset is stored
    // relative to the picture's area.
    if (recording_ != nullptr && Layer() == LightLayer::kLights) {
        QtKeptPictures::Light& light = recording_->lights.emplace_back();
        light.at = QPoint(rect.left, rect.top) - recording_->area.topLeft();
        light.shape = key;
        light.color = color;
    }
    return true;
}

void QtCanvas::FillGradient(const Rect& rect, Color top, Color bottom) {
    if (rect.Empty() || (Invisible(top) && Invisible(bottom)) || LightUnkept()) return;
    // A vertical gradient, top colour at rect.top and bottom colour at rect.bottom, in painter
    // coordinates.
    QLinearGradient gradient(0, rect.top, 0, rect.bottom);
    gradient.setColorAt(0, QColor::fromRgba(top));
    gradient.setColorAt(1, QColor::fromRgba(bottom));
    painter_.fillRect(ToQRect(rect), gradient);
}

void QtCanvas::DrawBorder(const Rect& rect, int width, Color color, Size round) {
    if (rect.Empty() || width <= 0 || Invisible(color)) return;
    if (round.cx > 0 && round.cy > 0 &&
        DrawShape(rect, {rect.Width(), rect.Height(), round.cx, round.cy, width}, color)) {
        return;
    }
    if (LightUnkept()) return;
    // The pen is centred on the path: inset by half the width so that the
    // border stays inside the rectangle, as the skin expects.
    const double half = width / 2.0;
    // A width of 2 on a rect at 0,0 sized 10 by 10 gives a path at (1,1) sized 8 by 8, and the pen
    // covers 0 to 10.
    QRectF inner(rect.left + half, rect.top + half, rect.Width() - width, rect.Height() - width);
    painter_.save();
    QPen pen(QColor::fromRgba(color));
    pen.setWidth(width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(pen);
    painter_.setBrush(Qt::NoBrush);
    if (round.cx > 0 && round.cy > 0) {
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.drawRoundedRect(inner, round.cx / 2.0, round.cy / 2.0);
    } else {
        painter_.drawRect(inner);
    }
    painter_.restore();
}

// Rim and bar as one kept shape: one colouring and one copy per key
// instead of two.
void QtCanvas::DrawKeyLight(const Rect& key, int bar, Size round, Color color) {
    // The key must be wider and taller than two bars; otherwise, or when no shape image is made,
    // the base class draws it.
    if (!key.Empty() && bar > 0 && round.cx > 0 && round.cy > 0 && !Invisible(color) &&
        key.Width() > 2 * bar && key.Height() > 2 * bar &&
        DrawShape(key, {key.Width(), key.Height(), round.cx, round.cy, -bar}, color)) {
        return;
    }
    Canvas::DrawKeyLight(key, bar, round, color);
}

void QtCanvas::DrawLine(Point from, Point to, int width, Color color) {
    if (width <= 0 || Invisible(color) || LightUnkept()) return;
    painter_.save();
    QPen pen(QColor::fromRgba(color));
    pen.setWidth(width);
    painter_.setPen(pen);
    painter_.drawLine(from.x, from.y, to.x, to.y);
    painter_.restore();
}

void QtCanvas::FillPie(const Rect& rect, double startDeg, double sweepDeg, Color color,
                       bool antialias) {
    // A zero sweep draws nothing; a sweep of 360 or more is a full ellipse.
    if (rect.Empty() || Invisible(color) || sweepDeg == 0) return;
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, antialias);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(QColor::fromRgba(color));
    if (std::abs(sweepDeg) >= 360) {
        painter_.drawEllipse(ToQRect(rect));
    } else {
        // Qt counts anticlockwise in sixteenths of a degree.
        painter_.drawPie(ToQRect(rect), static_cast<int>(std::lround(-startDeg * 16)),
                         static_cast<int>(std::lround(-sweepDeg * 16)));
    }
    painter_.restore();
}

bool QtCanvas::DrawImage(const Rect& rect, const ImageSpec& imageSpec) {
    if (imageSpec.file.empty()) return false;
    // While composing, an image counts as drawn but is skipped; while recording it is drawn and
    // spoils the picture.
    if (LightUnkept()) return true;
    const std::filesystem::path file = context_.SkinPath(imageSpec.file);
    const QImage* image = images_.Get(file, imageSpec.mask);
    if (!image) return false;
    QRect source = image->rect();
    // source='0,0,0,0' means the whole image, as everywhere in the skin.
    if (imageSpec.source && *imageSpec.source != Rect{}) {
        source = source.intersected(ToQRect(*imageSpec.source));
    }
    if (source.isEmpty() || rect.Empty()) return true;  // nothing to show, nothing wrong
    const QRect dest = ToQRect(rect);

    painter_.save();
    // The fade multiplies any opacity already set: fade 128 at opacity 1 gives about 0.502.
    const double opacity = painter_.opacity() * std::clamp(imageSpec.fade, 0, 255) / 255.0;
    painter_.setOpacity(opacity);
    DrawNinePatch(*image, source, dest, imageSpec);
    // A lit image gets its tinted copy drawn over it at the tint opacity, through the same nine
    // patches.
    if (imageSpec.lit) {
        if (const QImage* tinted = images_.Tinted(file, imageSpec.mask, imageSpec.tint)) {
            painter_.setOpacity(opacity * std::clamp(imageSpec.tintOpacity, 0, 255) / 255.0);
            DrawNinePatch(*tinted, source, dest, imageSpec);
        }
    }
    painter_.restore();
    return true;
}

void QtCanvas::DrawNinePatch(const QImage& image, const QRect& source, const QRect& dest,
                             const ImageSpec& imageSpec) {
    const Rect& corner = imageSpec.corner;
    // With no corners the whole image is the centre piece, so a hole leaves nothing to draw.
    if (corner == Rect{}) {
        if (!imageSpec.hole) DrawPiece(image, source, dest, imageSpec.xtiled, imageSpec.ytiled);
        return;
    }
    // Corners are measured in source pixels and scaled for the destination: source width 30 with
    // corners 5 and 5 at scale 1.5 gives destination corners of 8 and 8.
    auto scaled = [this](int v) { return static_cast<int>(std::lround(v * scale_)); };
    const Spans sx =
        SplitAxis(source.left(), source.left() + source.width(), corner.left, corner.right);
    const Spans sy =
        SplitAxis(source.top(), source.top() + source.height(), corner.top, corner.bottom);
    const Spans dx = SplitAxis(dest.left(), dest.left() + dest.width(),
                               scaled(sx.edge[1] - sx.edge[0]), scaled(sx.edge[3] - sx.edge[2]));
    const Spans dy = SplitAxis(dest.top(), dest.top() + dest.height(),
                               scaled(sy.edge[1] - sy.edge[0]), scaled(sy.edge[3] - sy.edge[2]));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const bool centre = row == 1 && column == 1;
            if (centre && imageSpec.hole) continue;
            // QRect's two-point form is inclusive, hence the minus one on the far edges.
            const QRect from(QPoint(sx.edge[column], sy.edge[row]),
                             QPoint(sx.edge[column + 1] - 1, sy.edge[row + 1] - 1));
            const QRect to(QPoint(dx.edge[column], dy.edge[row]),
                           QPoint(dx.edge[column + 1] - 1, dy.edge[row + 1] - 1));
            // Corners clamped to the size or a zero-wide middle leave empty pieces, which are
            // skipped.
            if (from.isEmpty() || to.isEmpty()) continue;
            DrawPiece(image, from, to, centre && imageSpec.xtiled, centre && imageSpec.ytiled);
        }
    }
}

void QtCanvas::DrawPiece(const QImage& image, const QRect& source, const QRect& dest, bool xtiled,
                         bool ytiled) {
    if (!xtiled && !ytiled) {
        painter_.drawImage(QRectF(dest), image, QRectF(source));
        return;
    }
    // A tiled axis repeats the source size; an untiled one stretches to the destination. The clip
    // cuts the last tile: width 25 with 10-pixel tiles draws at 0, 10 and 20.
    const int tileWidth = xtiled ? source.width() : dest.width();
    const int tileHeight = ytiled ? source.height() : dest.height();
    painter_.save();
    painter_.setClipRect(dest, Qt::IntersectClip);
    for (int y = dest.top(); y <= dest.bottom(); y += tileHeight) {
        for (int x = dest.left(); x <= dest.right(); x += tileWidth) {
            painter_.drawImage(QRectF(x, y, tileWidth, tileHeight), image, QRectF(source));
        }
    }
    painter_.restore();
}

void QtCanvas::DrawText(const Rect& rect, std::string_view utf8, const FontSpec& font, Color color,
                        unsigned align) {
    if (utf8.empty() || rect.Empty() || LightUnkept()) return;
    const QRect where = ToQRect(rect);
    // The text cache holds device-pixel images, so it is only used when devicePixels_ holds; the
    // image's own offset places it in the rect.
    if (devicePixels_) {
        if (const QImage* text = images_.Texts().Get(utf8, font, color, align, where.size())) {
            painter_.drawImage(where.topLeft() + text->offset(), *text);
            return;
        }
    }
    // A cache miss or a scaled device draws the text with the painter.
    PaintText(painter_, where, utf8, font, color, align);
}

Size QtCanvas::MeasureText(std::string_view utf8, const FontSpec& font) {
    // Width is the horizontal advance and height the font's line height, from the font alone, not
    // the painter.
    const QFontMetrics metrics(ToQFont(font));
    return {metrics.horizontalAdvance(ToQString(utf8)), metrics.height()};
}

void QtCanvas::PushClip(const Rect& rect) {
    // Each push saves the painter so PopClip's restore undoes it; the first clip replaces and
    // later ones intersect.
    painter_.save();
    ++clipDepth_;
    painter_.setClipRect(ToQRect(rect),
                         painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void QtCanvas::PopClip() {
    // Pops beyond the pushes would restore state this canvas never saved.
    if (clipDepth_ == 0) return;  // unbalanced: keep the painter's own state
    --clipDepth_;
    painter_.restore();
}

}  // namespace halvorn::ui
