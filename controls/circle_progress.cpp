/*
 * Paints a progress control as a ring in three passes over its rectangle: the background colour as
 * a full disc, the foreground slice for the value, and an inner disc in innercolor that hollows
 * out the centre. SweepDegrees turns the value into the slice's angle. The "innercolor" attribute
 * sets that inner colour; every other attribute is handled only by the base progress control.
 */
#include "controls/circle_progress.h"

#include "platform/ui/ui_text.h"

namespace halvorn {

int CCircleProgressUI::SweepDegrees() const {
    // The range is worked out in long long, so max - min cannot overflow int at its extremes.
    const long long span = static_cast<long long>(GetMaxValue()) - GetMinValue();
    if (span <= 0) return 0;
    const long long part = static_cast<long long>(GetValue()) - GetMinValue();
    // Example: min 0, max 200, value 50 give 50 × 360 / 200 = 90; the division truncates toward
    // zero.
    return static_cast<int>(part * 360 / span);
}

void CCircleProgressUI::SetAttribute(std::string_view name, std::string_view value) {
    CProgressUI::SetAttribute(name, value);
    if (ui::AsciiLower(name) == "innercolor") {
        // The base also receives "innercolor" first; the comparison ignores case.
        innerColor_ = ui::ParseColor(value);
        Invalidate();
    }
}

// The background is the ring's disc, painted with the slice.
void CCircleProgressUI::PaintBkColor(ui::Canvas& canvas) { (void)canvas; }

void CCircleProgressUI::PaintStatusImage(ui::Canvas& canvas) {
    const ui::Rect& pos = GetPos();
    if (pos.Empty()) return;
    canvas.FillPie(pos, 0, 360, GetBkColor(), false);
    // A value at or below the minimum gives no slice at all.
    if (const int sweep = SweepDegrees(); sweep > 0) {
        canvas.FillPie(pos, 90, sweep, GetForeColor(), false);
    }
    const int ring = Scaled(kRingWidth);
    // The inner disc is the rectangle shrunk by the scaled ring width on every side; a control
    // less than twice that size leaves it empty, and no hollow is drawn.
    const ui::Rect inner{pos.left + ring, pos.top + ring, pos.right - ring, pos.bottom - ring};
    if (!inner.Empty()) canvas.FillPie(inner, 0, 360, innerColor_, false);
}

}  // namespace halvorn
