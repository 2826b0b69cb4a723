#pragma once

// Colouring a traced shape: a shape is kept once as opaque white with
// antialiased edges (premultiplied ARGB, so its alpha is its coverage) and
// painted in any colour by scaling that colour by each pixel's coverage.
// This is what a "source in" fill of the colour over the shape gives,
// rounded the same way, without a painter.

#include <cstdint>
#include <span>

namespace halvorn::ui {

// `argb` (straight alpha) as premultiplied ARGB.
uint32_t Premultiplied(uint32_t argb);

// out[i] = the premultiplied `argb` scaled by the alpha of shape[i]. `out`
// may be `shape` itself; both have the same length.
void TintCoverage(std::span<const uint32_t> shape, uint32_t argb, std::span<uint32_t> out);

}  // namespace halvorn::ui
