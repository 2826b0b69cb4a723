#pragma once

// The control tree's Canvas over a QPainter: ARGB colours, skin images (dest
// and source rectangles, nine-patch corners, tiling, fade, mask colour,
// tint), text in the window's fonts, and nested clipping.

#include <QFont>
#include <QPainter>
#include <functional>
#include <string_view>

#include "platform/ui/canvas.h"
#include "platform/ui/qt/qt_image_cache.h"
#include "platform/ui/qt/qt_kept_pictures.h"

namespace halvorn::ui {

class UiContext;

// A FontSpec as a QFont: pixel size, bold, underline, italic; an empty face
// keeps the application's default family.
QFont ToQFont(const FontSpec& font);
// The skin's text alignment flags as Qt's.
int ToQtAlignment(unsigned align);

class QtCanvas : public Canvas {
public:
    // Skin-relative image names resolve through `context`; `scale` is the
    // UI scale (1.0 at 96 dpi), applied to nine-patch corners. Pictures are
    // kept in `kept` when given.
    QtCanvas(QPainter& painter, QtImageCache& images, const UiContext& context, double scale,
             QtKeptPictures* kept = nullptr);

    // The device still holds what the last paint left there wherever this
    // paint goes (the window asked for no more than its own repaints, and
    // is not translucent, which has its repaints cleared first): a kept
    // picture then writes only its changed lights to it.
    void SetDeviceRetained(bool retained) { deviceRetained_ = retained; }

    bool HasKeptPicture(const void* owner, const Rect& area, uint64_t version) override;
    bool ShowKeptPicture(const void* owner, const Rect& area, uint64_t version,
                         const std::function<void(Canvas&)>& paintLights) override;
    bool PaintKeptPicture(const void* owner, const Rect& area, uint64_t version,
                          const std::function<void(Canvas&)>& paintLayer) override;

    void FillRect(const Rect& rect, Color color) override;
    void FillRoundRect(const Rect& rect, Size round, Color color) override;
    void FillGradient(const Rect& rect, Color top, Color bottom) override;
    void DrawBorder(const Rect& rect, int width, Color color, Size round) override;
    void DrawKeyLight(const Rect& key, int bar, Size round, Color color) override;
    void DrawLine(Point from, Point to, int width, Color color) override;
    void FillPie(const Rect& rect, double startDeg, double sweepDeg, Color color,
                 bool antialias) override;
    bool DrawImage(const Rect& rect, const ImageSpec& image) override;
    void DrawText(const Rect& rect, std::string_view utf8, const FontSpec& font, Color color,
                  unsigned align) override;
    Size MeasureText(std::string_view utf8, const FontSpec& font) override;
    void PushClip(const Rect& rect) override;
    void PopClip() override;

private:
    // A rounded shape from the cache; false when it must be drawn directly.
    bool DrawShape(const Rect& rect, const QtImageCache::ShapeKey& key, Color color);
    // A light that a kept picture cannot take (not a kept shape): true when
    // nothing is to be drawn for it.
    bool LightUnkept();
    void ComposeLight(const Rect& rect, const QtImageCache::ShapeKey& key, Color color);
    // Whether the painter's whole `rect` is painted now and can be read back.
    bool ReadsBack(const QRect& rect) const;
    void DrawPiece(const QImage& image, const QRect& source, const QRect& dest, bool xtiled,
                   bool ytiled);
    void DrawNinePatch(const QImage& image, const QRect& source, const QRect& dest,
                       const ImageSpec& imageSpec);

    QPainter& painter_;
    QtImageCache& images_;
    const UiContext& context_;
    double scale_;
    // The painter draws in device pixels (scale 1, at most a whole-pixel
    // move): only then are kept shapes and texts copied instead of drawn.
    bool devicePixels_;
    int clipDepth_ = 0;
    QtKeptPictures* kept_;
    // The painter's device when it is an image, and where the painter's
    // origin lies on it.
    QImage* device_ = nullptr;
    QPoint deviceOrigin_;
    // The picture whose lights are being composed, or painted and noted.
    QtKeptPictures::Picture* composing_ = nullptr;
    QtKeptPictures::Picture* recording_ = nullptr;
    std::size_t nextLight_ = 0;
    bool lightFailed_ = false;
    bool deviceRetained_ = false;
    QImage* composeDevice_ = nullptr;  // where lights go besides the picture
};

}  // namespace halvorn::ui
