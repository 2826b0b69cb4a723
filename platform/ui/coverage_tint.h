#pragma once

// Colouring a traced shape: a shape is kept once as opaque white with
// antialiased edges (premultiplied ARGB, so its alpha is its coverage) and
// painted in any colour by scaling that colour by each pixel's coverage.
// This is what a "source in" fill of the colour over the shape gives,
// rounded the same way, without a painter.

#include <cstdint>
#include <span>

namespace halvorn::ui {

// Every channel of `pixel` times `a` / 255, rounded as Qt's raster engine
// rounds (its BYTE_MUL): two channels at a time. `T` is uint32_t, or a
// vector of them (the compiler's vector extension) for several pixels at
// once.
template <typename T>
constexpr T ScaleChannels(T pixel, T a) {
    T t = (pixel & 0x00FF00FFu) * a;
    t = ((t + ((t >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
    T x = ((pixel >> 8) & 0x00FF00FFu) * a;
    x = (x + ((x >> 8) & 0x00FF00FFu) + 0x00800080u) & 0xFF00FF00u;
    return x | t;
}

constexpr uint32_t ScalePixel(uint32_t pixel, uint32_t a) { return ScaleChannels(pixel, a); }

// `argb` (straight alpha) as premultiplied ARGB.
uint32_t Premultiplied(uint32_t argb);

// out[i] = the premultiplied `argb` scaled by the alpha of shape[i]. `out`
// may be `shape` itself; both have the same length.
void TintCoverage(std::span<const uint32_t> shape, uint32_t argb, std::span<uint32_t> out);

}  // namespace halvorn::ui
