/*
 * Tests two helpers that bring a device's light state into a LightModeRecord. EffectIndexOf finds
 * an effect's list index as a byte, and ReadLightBytes overlays a nine-byte block on the current
 * record.
 */
#include "models/light_record_image.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace halvorn {
namespace {

TEST(LightRecordImage, EffectIndexIsTheFirstEntryWithTheCodeWithinTheFirst256) {
    std::vector<EffectListEntry> effects(300);
    effects[3].code = 9;
    effects[7].code = 9;
    effects[280].code = 40;
    // Code 9 sits at indices 3 and 7, so the first one wins; code 40 sits at 280, which is past
    // 256, so it is not found.
    EXPECT_EQ(EffectIndexOf(effects, 9), std::optional<uint8_t>(3));
    EXPECT_EQ(EffectIndexOf(effects, 40), std::nullopt);
    EXPECT_EQ(EffectIndexOf({}, 0), std::nullopt);
}

TEST(LightRecordImage, ReadsBrightnessSpeedAndColourOverTheCurrentRecord) {
    LightModeRecord current;
    current.selectItem = 5;
    current.fx = 6;
    current.customGroup = 2;
    struct Case {
        uint8_t speedByte;
        uint8_t speed;
    };
    // The speed byte counts down from the slowest; above 4 it stays the slowest.
    for (const Case c : {Case{0, 4}, Case{4, 0}, Case{1, 3}, Case{200, 0}}) {
        // Byte 2 becomes light, byte 5 multiColor and bytes 6 to 8 the colour. Bytes 0, 1 and 4
        // are ignored, and the other fields are kept.
        const std::array<uint8_t, 9> block{0x11, 0x22, 0x33, c.speedByte, 0x44, 1, 10, 20, 30};
        LightModeRecord expected = current;
        expected.light = 0x33;
        expected.speed = c.speed;
        expected.multiColor = 1;
        expected.red = 10;
        expected.green = 20;
        expected.blue = 30;
        EXPECT_EQ(ReadLightBytes(block, current), expected) << int(c.speedByte);
    }
}

TEST(LightRecordImage, AShortBlockLeavesTheRecordAsItWas) {
    LightModeRecord current;
    current.light = 7;
    const std::array<uint8_t, 8> block{1, 2, 3, 4, 5, 6, 7, 8};
    // Eight bytes are one too few, so nothing is read.
    EXPECT_EQ(ReadLightBytes(block, current), current);
}

}  // namespace
}  // namespace halvorn
