// Colouring a traced shape for the device picture: the picture's key caps,
// rims and light dots are drawn from shapes traced once and coloured per
// colour; a preview shows a new colour on many keys in every frame.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/ui/coverage_tint.h"

namespace halvorn::ui {
namespace {

// A w x h shape: opaque inside, transparent outside, a ramp of coverage on
// its left and right edges.
std::vector<uint32_t> Shape(int w, int h) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(w) * h, 0xFFFFFFFFu);
    for (int y = 0; y < h; ++y) {
        for (int edge = 0; edge < 3 && edge < w; ++edge) {
            const uint32_t a = 60u * static_cast<uint32_t>(edge + 1);
            const uint32_t grey = a << 24 | a << 16 | a << 8 | a;
            pixels[static_cast<std::size_t>(y) * w + edge] = grey;
            pixels[static_cast<std::size_t>(y) * w + (w - 1 - edge)] = grey;
        }
    }
    return pixels;
}

// One key cap (22 x 22) and the widest key (142 x 22), in a translucent
// colour.
void TintKeyShape(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const std::vector<uint32_t> shape = Shape(width, 22);
    std::vector<uint32_t> out(shape.size());
    uint32_t colour = 0xC8FF4000u;
    for (auto _ : state) {
        TintCoverage(shape, colour, out);
        benchmark::DoNotOptimize(out.data());
        colour += 0x00000101u;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shape.size()));
}
BENCHMARK(TintKeyShape)->Arg(22)->Arg(142);

}  // namespace
}  // namespace halvorn::ui
