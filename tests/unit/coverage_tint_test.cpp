#include "platform/ui/coverage_tint.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace halvorn::ui {
namespace {

TEST(CoverageTintTest, PremultipliesByTheAlphaWithRounding) {
    struct Case {
        uint32_t argb, premultiplied;
    };
    for (const Case c : {Case{0xFF123456u, 0xFF123456u}, Case{0x80FF8000u, 0x80804000u},
                         Case{0x00FFFFFFu, 0x00000000u}, Case{0x01FFFFFFu, 0x01010101u},
                         Case{0xC8FF0000u, 0xC8C80000u}}) {
        EXPECT_EQ(Premultiplied(c.argb), c.premultiplied) << std::hex << c.argb;
    }
}

// A white shape's alpha is its coverage: full pixels take the colour, empty
// ones stay empty, edge pixels the colour scaled by their coverage.
TEST(CoverageTintTest, ScalesTheColourByEachPixelsCoverage) {
    const std::array<uint32_t, 4> shape{0xFFFFFFFFu, 0x00000000u, 0x80808080u, 0x40404040u};
    std::array<uint32_t, 4> out{};
    TintCoverage(shape, 0xFF20C0FFu, out);
    EXPECT_EQ(out[0], 0xFF20C0FFu);
    EXPECT_EQ(out[1], 0u);
    EXPECT_EQ(out[2], 0x80106080u);
    EXPECT_EQ(out[3], 0x40083040u);
    // A translucent colour: premultiplied first, then scaled.
    TintCoverage(shape, 0x80FF8000u, out);
    EXPECT_EQ(out[0], 0x80804000u);
    EXPECT_EQ(out[2], 0x40402000u);
}

TEST(CoverageTintTest, TintsInPlace) {
    std::array<uint32_t, 2> pixels{0xFFFFFFFFu, 0x80808080u};
    TintCoverage(pixels, 0xFF0000FFu, pixels);
    EXPECT_EQ(pixels[0], 0xFF0000FFu);
    EXPECT_EQ(pixels[1], 0x80000080u);
}

}  // namespace
}  // namespace halvorn::ui
