#pragma once

// What controls draw on. The Qt renderer implements it with QPainter; tests
// use a recording canvas. Controls never see the renderer.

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

class Canvas {
public:
    virtual ~Canvas() = default;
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
};

}  // namespace halvorn::ui
