/*
 * Keeps one level per bar and paints each as a one-pixel-wide column rising from the control's
 * bottom edge. The height is the level's share of 8192 of the control's height. SetLevels
 * overwrites the stored levels and repaints.
 */
#include "controls/audio_record.h"

#include <algorithm>

#include "platform/ui/canvas.h"

namespace halvorn {

CAudioRecordUI::CAudioRecordUI() {
    // Only the first 256 bars get the ramp 0, 1, 2, …; the rest keep the zero from the array's
    // initialiser.
    for (std::size_t i = 0; i < 256; ++i) levels_[i] = static_cast<int32_t>(i);
}

void CAudioRecordUI::SetLevels(std::span<const int32_t> levels) {
    // A shorter span overwrites only its first entries; the later bars keep their old levels.
    std::copy_n(levels.begin(), std::min(levels.size(), levels_.size()), levels_.begin());
    Invalidate();
}

void CAudioRecordUI::PaintText(ui::Canvas& canvas) {
    const ui::Rect& pos = GetPos();
    const int height = pos.bottom - pos.top;
    if (height <= 0) return;
    ui::Color colour = GetTextColor();
    // A colour of 0 counts as unset and becomes opaque black.
    if (colour == 0) colour = 0xFF000000;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        const int x = pos.left + 2 * static_cast<int>(i);
        if (x >= pos.right) break;
        // 64-bit: a huge level times the height must not wrap.
        const int64_t level = std::clamp<int64_t>(levels_[i], 0, kFullLevel);
        // Example: height 100 and level 4096 give 4096 × 100 / 8192 = 50, so the bar's top sits 50
        // pixels above the bottom; level 0 puts top on the bottom edge and the bar is skipped.
        const int top = pos.top + height - static_cast<int>(level * height / kFullLevel);
        if (top >= pos.bottom) continue;
        canvas.FillRect({x, top, x + 1, pos.bottom}, colour);
    }
}

}  // namespace halvorn
