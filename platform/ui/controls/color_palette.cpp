/*
 * A colour picker's input and painting: the hue_, saturation_ and brightness_ fields are what a
 * drag changes, and selected_ is recomputed from them by HsvToArgb after each pick. A press in the
 * field or the bar sets drag_ and stores pressColor_. Moves keep picking while drag_ is set, and
 * the release picks once more, clears drag_ and reports only a changed colour. SetSelectColor
 * converts the other way, from ARGB to HSV. Painting reads the same three fields, so the marker
 * and the thumb sit where the last pick or the last set colour put them.
 */
#include "platform/ui/controls/color_palette.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/controls/paint_util.h"
#include "platform/ui/notify.h"
#include "platform/ui/ui_text.h"

namespace halvorn::ui {
namespace {

constexpr int kGap = 4;         // between field and bar, skin pixels
constexpr int kMarker = 8;      // size of the field's marker, skin pixels
constexpr double kDark = 0.05;  // below this brightness a field pick lights the colour

// Maps an offset across `length` pixels to 0..1, where the last pixel (length - 1) gives 1;
// lengths 0 and 1 give 0 and never divide by zero. Example: length 101, offset 50 gives 0.5, and
// offset -3 is clamped to 0.
double Fraction(int offset, int length) {
    return length <= 1 ? 0.0 : std::clamp(static_cast<double>(offset) / (length - 1), 0.0, 1.0);
}

}  // namespace

Color HsvToArgb(double hue, double saturation, double value) {
    // Folds any hue into 0..360, negatives included: -30 gives fmod -30, plus 360 is 330, fmod
    // 330; a hue of 360 becomes 0.
    hue = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
    saturation = std::clamp(saturation, 0.0, 1.0);
    value = std::clamp(value, 0.0, 1.0);
    // c is the chroma, x the second-largest channel before the offset, and m the amount added to
    // every channel. Example: hue 90, s 1, v 1 gives c 1, x 1 - |1.5 - 1| = 0.5, m 0, so sector 1
    // yields 0xFF80FF00 (lround(127.5) is 128).
    double c = value * saturation;
    double x = c * (1 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1));
    double m = value - c;
    double r = 0, g = 0, b = 0;
    // The hue is below 360 here, so the sector is 0..5 and default covers sector 5.
    switch (static_cast<int>(hue / 60.0)) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    auto byte = [&](double v) { return static_cast<Color>(std::lround((v + m) * 255.0)); };
    // Alpha is always 0xFF; the shifts bind tighter than the ors.
    return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Alpha is ignored. A grey (delta 0) gets hue 0, and black gets saturation 0 as well.
void ArgbToHsv(Color argb, double& hue, double& saturation, double& value) {
    double r = ((argb >> 16) & 0xFF) / 255.0;
    double g = ((argb >> 8) & 0xFF) / 255.0;
    double b = (argb & 0xFF) / 255.0;
    double max = std::max({r, g, b});
    double min = std::min({r, g, b});
    double delta = max - min;
    value = max;
    saturation = max > 0 ? delta / max : 0;
    if (delta <= 0) {
        hue = 0;
    } else if (max == r) {
        // Adding 6 before fmod keeps the hue positive when g < b: r 1, g 0, b 0.5 gives -0.5 + 6 =
        // 5.5, so hue 330.
        hue = 60.0 * std::fmod((g - b) / delta + 6.0, 6.0);
    } else if (max == g) {
        hue = 60.0 * ((b - r) / delta + 2.0);
    } else {
        hue = 60.0 * ((r - g) / delta + 4.0);
    }
}

void CColorPaletteUI::SetSelectColor(Color argb) {
    selected_ = argb;
    double h = 0, s = 0, v = 0;
    ArgbToHsv(argb, h, s, v);
    // Grey and black have no hue of their own: keep the one shown.
    if (s > 0) hue_ = h;
    // Black comes back with saturation 0, so the saturation shown is kept as well.
    if (v > 0) saturation_ = s;
    brightness_ = v;
    Invalidate();
}

void CColorPaletteUI::SetBarHeight(int height) {
    // A negative height becomes 0: no bar, and FieldRect then takes the whole control with no gap.
    barHeight_ = std::max(0, height);
    Invalidate();
}

void CColorPaletteUI::SetAttribute(std::string_view rawName, std::string_view value) {
    const std::string name = AsciiLower(rawName);
    CControlUI::SetAttribute(name, value);
    if (name == "barheight") {
        SetBarHeight(ParseInt(value, barHeight_));
    } else if (name == "thumbimage") {
        thumbImage_ = std::string(value);
    }
}

Rect CColorPaletteUI::BarRect() const {
    Rect r = GetPos();
    // The bar is the bottom Scaled(barHeight_) pixels, never reaching above the control's top.
    r.top = std::max(r.top, r.bottom - Scaled(barHeight_));
    return r;
}

Rect CColorPaletteUI::FieldRect() const {
    Rect r = GetPos();
    int bar = Scaled(barHeight_);
    // The field is what remains above the bar and the gap; the gap is counted only when there is a
    // bar, and the height never goes negative.
    r.bottom = std::max(r.top, r.bottom - bar - (bar > 0 ? Scaled(kGap) : 0));
    return r;
}

void CColorPaletteUI::PickAt(Point point) {
    if (drag_ == Drag::kField) {
        Rect f = FieldRect();
        // Hue runs 0..359 across the field, the same mapping the painting uses, so a pick and its
        // marker agree.
        hue_ = 359.0 * Fraction(point.x - f.left, f.Width());
        // The top row is full saturation and the bottom row 0.
        saturation_ = 1.0 - Fraction(point.y - f.top, f.Height());
        // A field pick on a near-black colour would change nothing visible, so the brightness
        // jumps to full.
        if (brightness_ < kDark) brightness_ = 1.0;
    } else if (drag_ == Drag::kBar) {
        Rect b = BarRect();
        // Left edge is black, right edge full brightness.
        brightness_ = Fraction(point.x - b.left, b.Width());
    } else {
        // No drag in progress: nothing is picked or repainted.
        return;
    }
    selected_ = HsvToArgb(hue_, saturation_, brightness_);
    Invalidate();
}

void CColorPaletteUI::DoEvent(UIEvent& event) {
    switch (event.type) {
        case UIEventType::ButtonDown:
        case UIEventType::DoubleClick:
            if (IsEnabled()) {
                if (FieldRect().Contains(event.point)) {
                    drag_ = Drag::kField;
                } else if (BarRect().Contains(event.point)) {
                    drag_ = Drag::kBar;
                } else {
                    // A press in the gap or outside both parts starts no drag; like a disabled
                    // press it is consumed and never reaches the base.
                    return;
                }
                // Stored before the first pick, so the release compares against the colour from
                // before the press.
                pressColor_ = selected_;
                PickAt(event.point);
            }
            return;
        case UIEventType::MouseMove:
            if (drag_ != Drag::kNone) {
                PickAt(event.point);
                return;
            }
            break;
        case UIEventType::ButtonUp:
            if (drag_ != Drag::kNone) {
                // The release position counts as a last pick before the colour is compared.
                PickAt(event.point);
                drag_ = Drag::kNone;
                if (selected_ != pressColor_) Notify(notify_type::kColorChanged, selected_);
                return;
            }
            break;
        default:
            break;
    }
    CControlUI::DoEvent(event);
}

void CColorPaletteUI::PaintStatusImage(Canvas& canvas) {
    // One pixel column at a time: down a column only the saturation
    // changes, and at full brightness that is a straight blend from the
    // hue to white, so a gradient draws it exactly and without steps.
    const Rect field = FieldRect();
    for (int x = field.left; x < field.right; ++x) {
        // Same 0..359 mapping as PickAt, so the column under a pick shows the picked hue.
        const double h = 359.0 * Fraction(x - field.left, field.Width());
        canvas.FillGradient({x, field.top, x + 1, field.bottom}, HsvToArgb(h, 1.0, 1.0),
                            0xFFFFFFFFu);
    }
    const Rect bar = BarRect();
    // The bar is drawn only when it has size and starts at or below the field's bottom.
    if (!bar.Empty() && bar.top >= field.bottom) {
        for (int x = bar.left; x < bar.right; ++x) {
            const double v = Fraction(x - bar.left, bar.Width());
            canvas.FillRect({x, bar.top, x + 1, bar.bottom}, HsvToArgb(hue_, saturation_, v));
        }
        // Inverse of the bar pick: brightness 0.5 on a 200-pixel bar gives lround(99.5) = 100, so
        // the thumb centre is bar.left + 100.
        int tx = bar.left + static_cast<int>(std::lround(brightness_ * (bar.Width() - 1)));
        // The thumb is at least 4 pixels wide.
        int half = std::max(2, Scaled(3));
        Rect thumb{tx - half, bar.top, tx + half, bar.bottom};
        // Without a thumb image, or when DrawImageIn returns false, a white 1-pixel border marks
        // the thumb.
        if (thumbImage_.empty() || !DrawImageIn(canvas, *this, thumbImage_, thumb)) {
            canvas.DrawBorder(thumb, 1, 0xFFFFFFFF, {});
        }
    }
    if (!field.Empty()) {
        // Inverse of the field pick, so the marker sits at the picked hue and saturation.
        int mx = field.left + static_cast<int>(std::lround(hue_ / 359.0 * (field.Width() - 1)));
        int my =
            field.top + static_cast<int>(std::lround((1.0 - saturation_) * (field.Height() - 1)));
        int half = Scaled(kMarker) / 2;
        Rect marker{mx - half, my - half, mx + half, my + half};
        // A black border with a white one inset by a pixel, so the marker shows on light and dark
        // parts of the field.
        canvas.DrawBorder(marker, 2, 0xFF000000, {half, half});
        canvas.DrawBorder(marker.Deflated({1, 1, 1, 1}), 1, 0xFFFFFFFF, {half, half});
    }
}

}  // namespace halvorn::ui
