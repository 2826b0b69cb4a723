/*
 * Premultiplies the straight-alpha colour once, then writes each output pixel as that colour
 * scaled by the shape pixel's alpha, with full and zero coverage taken directly.
 */
#include "platform/ui/coverage_tint.h"

#include <algorithm>
#include <cstddef>

namespace halvorn::ui {

uint32_t Premultiplied(uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 255) return argb;
    return (ScalePixel(argb, a) & 0x00FFFFFFu) | a << 24;
}

void TintCoverage(std::span<const uint32_t> shape, uint32_t argb, std::span<uint32_t> out) {
    const uint32_t colour = Premultiplied(argb);
    // Only the shorter span's length is processed.
    const std::size_t count = std::min(shape.size(), out.size());
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t coverage = shape[i] >> 24;
        out[i] = coverage == 255 ? colour : coverage == 0 ? 0 : ScalePixel(colour, coverage);
    }
}

}  // namespace halvorn::ui
