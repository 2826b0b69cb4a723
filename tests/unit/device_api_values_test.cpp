// The device API's value texts: colours, key codes and effect names as
// callers write and read them.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/api_arguments.h"

namespace halvorn {
namespace {

TEST(DeviceApiValues, ColoursAreHashAndSixHexDigits) {
    struct Case {
        std::string text;
        std::optional<std::array<uint8_t, 3>> rgb;
    };
    // One leading hash is optional, then exactly six hex digits of either case; short, long,
    // spaced, doubled-hash or non-hex texts give no value.
    const Case cases[] = {
        {"#ff8000", std::array<uint8_t, 3>{0xff, 0x80, 0x00}},
        {"10C0f0", std::array<uint8_t, 3>{0x10, 0xc0, 0xf0}},
        {"#000000", std::array<uint8_t, 3>{0, 0, 0}},
        {"", std::nullopt},
        {"#fff", std::nullopt},
        {"#ff80001", std::nullopt},
        {"#ff80g0", std::nullopt},
        {"red", std::nullopt},
        {"# ff800", std::nullopt},
        {"##ff8000", std::nullopt},
    };
    // Each accepted text must survive a round trip: ColourText's output for the same bytes has to
    // parse back to them.
    for (const Case& c : cases) {
        EXPECT_EQ(ParseColour(c.text), c.rgb) << c.text;
        if (c.rgb) {
            const std::string back = ColourText((*c.rgb)[0], (*c.rgb)[1], (*c.rgb)[2]);
            EXPECT_EQ(ParseColour(back), c.rgb) << back;
        }
    }
}

TEST(DeviceApiValues, KeyCodesAreThreeHexBytes) {
    EXPECT_EQ(ParseKeyCode("20:00:05"), (KeyCode{0x20, 0x00, 0x05}));
    EXPECT_EQ(ParseKeyCode("70:0A:FF"), (KeyCode{0x70, 0x0a, 0xff}));
    // KeyCodeText writes lowercase, so text parsed from uppercase does not come back as the same
    // string.
    EXPECT_EQ(KeyCodeText({0x70, 0x0a, 0xff}), "70:0a:ff");
    // Exactly three bytes of exactly two hex digits joined by colons; other separators, trailing
    // spaces or words give no value.
    for (const char* bad :
         {"", "20:00", "20:00:05:00", "20-00-05", "2:000:05", "zz:00:05", "20:00:5 ", "default"}) {
        EXPECT_EQ(ParseKeyCode(bad), std::nullopt) << bad;
    }
}

TEST(DeviceApiValues, EffectNamesComeFromTheirLanguageKeys) {
    EXPECT_EQ(EffectApiName("light_mode_static_text"), "static");
    EXPECT_EQ(EffectApiName("light_mode_breathing_four_colours_text"), "breathing_four_colours");
    // A key of another form stays as it is.
    EXPECT_EQ(EffectApiName("area_light_all_text"), "area_light_all");
}

}  // namespace
}  // namespace halvorn
