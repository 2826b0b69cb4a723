#include "platform/ui/coverage_tint.h"

#include <algorithm>
#include <cstddef>

namespace halvorn::ui {

namespace {

// Two 8-bit channels at once (bits 0-7 and 16-23) times a, divided by 255
// with rounding.
constexpr uint32_t ScalePair(uint32_t pair, uint32_t a) {
    uint32_t t = pair * a;
    t = (t + ((t >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8;
    return t & 0x00FF00FFu;
}

constexpr uint32_t Scale(uint32_t pixel, uint32_t a) {
    return ScalePair(pixel & 0x00FF00FFu, a) | ScalePair((pixel >> 8) & 0x00FF00FFu, a) << 8;
}

}  // namespace

uint32_t Premultiplied(uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 255) return argb;
    return (Scale(argb, a) & 0x00FFFFFFu) | a << 24;
}

void TintCoverage(std::span<const uint32_t> shape, uint32_t argb, std::span<uint32_t> out) {
    const uint32_t colour = Premultiplied(argb);
    const std::size_t count = std::min(shape.size(), out.size());
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t coverage = shape[i] >> 24;
        out[i] = coverage == 255 ? colour : coverage == 0 ? 0 : Scale(colour, coverage);
    }
}

}  // namespace halvorn::ui
