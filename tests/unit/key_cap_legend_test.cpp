/*
 * Checks KeyCapLegend, which turns a three-byte key assignment into a short key-cap legend,
 * against a table of assignments and expected texts. Each case passes PictureLegend as the lookup
 * the legend consults. The expected texts show what happens when that lookup gives nothing:
 * built-in key and function names, modifier letters joined to the key by a plus, Off for a zero
 * code, and an empty legend for unknown media and unknown types.
 */
#include "models/key_cap_legend.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace halvorn::keyboard {
namespace {

// The picture's legends of a few keys.
std::string PictureLegend(const KeyCode& code) {
    if (code == KeyCode{0x20, 0x00, 0x04}) return "A";
    if (code == KeyCode{0x20, 0x00, 0x29}) return "Esc";
    if (code == KeyCode{0x20, 0x01, 0x00}) return "Ctrl";
    if (code == KeyCode{0xD0, 0xA2, 0x02}) return "M2";
    // An empty result means the key is not on the picture, so KeyCapLegend has to name it by
    // itself, as KeyNotOnThePicture expects C.
    return {};
}

struct LegendCase {
    const char* name;
    KeyCode assignment;
    const char* legend;
};

// Lets gtest print a case by its name in failure messages instead of its raw bytes.
void PrintTo(const LegendCase& c, std::ostream* os) { *os << c.name; }

class KeyCapLegendTest : public ::testing::TestWithParam<LegendCase> {};

TEST_P(KeyCapLegendTest, IsShortAndSaysTheFunction) {
    EXPECT_EQ(KeyCapLegend(GetParam().assignment, PictureLegend), GetParam().legend);
}

// The name generator turns each case's name into the test's name, so case names must stay unique
// and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Functions, KeyCapLegendTest,
    ::testing::Values(LegendCase{"KeyOfThePicture", {0x20, 0x00, 0x04}, "A"},
                      LegendCase{"ModifierOfThePicture", {0x20, 0x01, 0x00}, "Ctrl"},
                      LegendCase{"KeyNotOnThePicture", {0x20, 0x00, 0x06}, "C"},
                      LegendCase{"CtrlC", {0x20, 0x01, 0x06}, "C+C"},
                      LegendCase{"RightHandModifiersLikeLeft", {0x20, 0x30, 0x29}, "CS+Esc"},
                      LegendCase{"ModifiersAlone", {0x20, 0x05, 0x00}, "CA"},
                      LegendCase{"SwitchedOff", {0x20, 0x00, 0x00}, "Off"},
                      LegendCase{"FirstMacro", {0x70, 0x00, 0x01}, "M1"},
                      LegendCase{"RepeatedMacro", {0x71, 0x02, 0x05}, "M3"},
                      LegendCase{"MediaPlay", {0x30, 0xCD, 0x00}, "Play"},
                      LegendCase{"VolumeUp", {0x30, 0xE9, 0x00}, "Vol+"},
                      LegendCase{"BrowserBack", {0x30, 0x24, 0x02}, "Back"},
                      LegendCase{"Sleep", {0x40, 0x02, 0x00}, "Sleep"},
                      LegendCase{"MouseRight", {0x10, 0x02, 0x00}, "RBtn"},
                      LegendCase{"KeyboardM2", {0xD0, 0xA2, 0x02}, "M2"},
                      LegendCase{"FnNotOnThePicture", {0xA0, 0x01, 0x00}, "FN"},
                      LegendCase{"FunctionOff", {0xA0, 0x00, 0x00}, "Off"},
                      LegendCase{"UnknownMedia", {0x30, 0x01, 0x00}, ""},
                      LegendCase{"UnknownType", {0x99, 0x00, 0x00}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvorn::keyboard
