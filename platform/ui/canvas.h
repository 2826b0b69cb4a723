#pragma once

// What controls draw on. The Qt renderer implements it with QPainter; tests
// use a recording canvas. Controls never see the renderer.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/ui/geometry.h"
#include "platform/ui/image_string.h"

namespace halvorn::ui {

namespace text_align {
inline constexpr unsigned kLeft = 0x0;
inline constexpr unsigned kCenter = 0x1;
inline constexpr unsigned kRight = 0x2;
inline constexpr unsigned kVCenter = 0x4;
inline constexpr unsigned kTop = 0x0;
inline constexpr unsigned kBottom = 0x8;
inline constexpr unsigned kSingleLine = 0x20;
inline constexpr unsigned kWordBreak = 0x10;
inline constexpr unsigned kEndEllipsis = 0x8000;
}  // namespace text_align

// A font of the window's font table, resolved by the paint manager.
struct FontSpec {
    std::string face;
    int size = 14;  // pixels, before the UI scale
    bool bold = false;
    bool underline = false;
    bool italic = false;
};

// A device picture changes only its lights in most frames. Its keys paint
// in three layers: what lies under the lights, the lights, and what lies
// over them (legends, borders, marks); kAll is everything in the usual order.
enum class LightLayer { kAll, kUnder, kLights, kOver };

class Canvas {
public:
    virtual ~Canvas() = default;

    LightLayer Layer() const { return layer_; }
    void SetLayer(LightLayer layer) { layer_ = layer; }

    // A picture kept by the canvas between paints, so that a frame which
    // only changes lights composes those lights into it and copies it,
    // instead of painting every key again. `owner` names the picture,
    // `area` is where it lies, `version` changes whenever anything but its
    // lights would paint otherwise.
    //
    // Whether the canvas keeps a picture for `owner` at `area` as painted
    // for `version`.
    virtual bool HasKeptPicture(const void* owner, const Rect& area, uint64_t version) {
        (void)owner, (void)area, (void)version;
        return false;
    }
    // Composes the lights `paintLights` draws (layer kLights) into the
    // picture kept for `owner` and shows the part of it the paint covers;
    // false when there is no such picture, or when a light cannot be
    // composed (a new place or shape): the canvas then drops it, having put
    // back what lay behind it.
    virtual bool ShowKeptPicture(const void* owner, const Rect& area, uint64_t version,
                                 const std::function<void(Canvas&)>& paintLights) {
        (void)owner, (void)area, (void)version, (void)paintLights;
        return false;
    }
    // Paints `area` layer by layer through `paintLayer` (called with the
    // canvas to draw on, its layer set) and keeps it for ShowKeptPicture;
    // false when it cannot be kept (it is painted all the same). The paint
    // must cover `area`.
    virtual bool PaintKeptPicture(const void* owner, const Rect& area, uint64_t version,
                                  const std::function<void(Canvas&)>& paintLayer) {
        (void)owner, (void)area, (void)version;
        PaintLayers(paintLayer);
        return false;
    }

    virtual void FillRect(const Rect& rect, Color color) = 0;
    virtual void FillRoundRect(const Rect& rect, Size round, Color color) = 0;
    // A vertical gradient from `top` to `bottom` (a plain fill by default).
    virtual void FillGradient(const Rect& rect, Color top, Color bottom) {
        (void)bottom;
        FillRect(rect, top);
    }
    virtual void DrawBorder(const Rect& rect, int width, Color color, Size round) = 0;
    virtual void DrawLine(Point from, Point to, int width, Color color) = 0;
    // A lit key: a 1-pixel rim around `key` (corners `round`) and an
    // underglow bar `bar` pixels high, `bar` pixels in from the sides and
    // above the bottom. One call, so that a canvas can paint both at once: a
    // device picture paints hundreds of them in a new colour every frame.
    virtual void DrawKeyLight(const Rect& key, int bar, Size round, Color color) {
        const Rect glow{key.left + bar, key.bottom - 2 * bar, key.right - bar, key.bottom - bar};
        FillRoundRect(glow, {bar, bar}, color);
        DrawBorder(key, 1, color, round);
    }
    // A pie slice of the ellipse inside `rect`: `startDeg` and `sweepDeg` in
    // degrees, clockwise on the screen from the positive x axis (90 is the
    // bottom); a sweep of 360 or more is the whole ellipse. Charts ask for
    // smooth edges, the ring for hard ones. Nothing by default: a canvas
    // without shapes shows no charts.
    virtual void FillPie(const Rect& rect, double startDeg, double sweepDeg, Color color,
                         bool antialias) {
        (void)rect, (void)startDeg, (void)sweepDeg, (void)color, (void)antialias;
    }
    // An image string with "dest" and "source" already resolved against
    // `rect`; false when the image file cannot be loaded.
    virtual bool DrawImage(const Rect& rect, const ImageSpec& image) = 0;
    virtual void DrawText(const Rect& rect, std::string_view utf8, const FontSpec& font,
                          Color color, unsigned align) = 0;
    virtual Size MeasureText(std::string_view utf8, const FontSpec& font) = 0;
    // Limits drawing to `rect` until the matching PopClip.
    virtual void PushClip(const Rect& rect) = 0;
    virtual void PopClip() = 0;

protected:
    // kUnder, kLights, kOver in turn, then kAll again.
    void PaintLayers(const std::function<void(Canvas&)>& paintLayer) {
        for (LightLayer layer : {LightLayer::kUnder, LightLayer::kLights, LightLayer::kOver}) {
            layer_ = layer;
            paintLayer(*this);
        }
        layer_ = LightLayer::kAll;
    }

private:
    LightLayer layer_ = LightLayer::kAll;
};

}  // namespace halvorn::ui
