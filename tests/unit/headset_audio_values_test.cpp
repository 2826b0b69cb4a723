/*
 * Checks the audio panel's value conversions. Levels 0..100 go out as scalars and are parsed back
 * with rounding and clamping. Feature text must give seven non-empty comma pieces. Playback and
 * capture endpoints are picked from a device list, and preset numbers map to equaliser curves.
 */
#include "panels/audio/audio_values.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvorn::headset_audio {
namespace {

TEST(HeadsetAudioValuesTest, LevelsGoOutAsScalarsAndComeBackRounded) {
    EXPECT_FLOAT_EQ(LevelToScalar(57), 0.57F);
    struct Case {
        const wchar_t* text;
        std::optional<int> level;
    };
    // Parsing rounds to the nearest level rather than truncating, so 0.529999 gives 53 and not 52.
    // Values outside 0..1 clamp, 1.7 to 100 and -0.2 to 0. Empty text, words, trailing characters
    // and nan give no level.
    for (const Case c : {Case{L"0.57", 57},
                         {L"0.570007", 57},
                         {L"0.529999", 53},
                         {L"0.53", 53},
                         {L"1", 100},
                         {L"0", 0},
                         {L"1.7", 100},
                         {L"-0.2", 0},
                         {L"", std::nullopt},
                         {L"half", std::nullopt},
                         {L"0.5x", std::nullopt},
                         {L"nan", std::nullopt}}) {
        // The streamed length only tells the failing cases apart.
        EXPECT_EQ(LevelFromText(c.text), c.level) << std::wstring(c.text).size();
    }
    // Every level the panel can write reads back as itself.
    for (int level = 0; level <= 100; ++level) {
        // std::to_wstring writes six decimals, so 57 goes out as 0.570000; every level must round
        // back to exactly itself.
        const std::wstring text = std::to_wstring(LevelToScalar(level));
        EXPECT_EQ(LevelFromText(text), level);
    }
}

TEST(HeadsetAudioValuesTest, FeatureTextNeedsSevenPieces) {
    // Only the first, fifth and seventh pieces are kept: 131072 at index 0, 4 at index 4 and 6 at
    // index 6.
    EXPECT_EQ(FeaturesFromText(L"131072,1,2,3,4,5,6"), (std::array<int32_t, 3>{131072, 4, 6}));
    // The empty piece is not counted. Dropping it leaves 7,1,2,3,4,5,6, so the fifth and seventh
    // are still 4 and 6.
    EXPECT_EQ(FeaturesFromText(L"7,,1,2,3,4,5,6"), (std::array<int32_t, 3>{7, 4, 6}));
    EXPECT_EQ(FeaturesFromText(L"1,2,3,4,5,6"), std::nullopt);
    EXPECT_EQ(FeaturesFromText(L""), std::nullopt);
}

TEST(HeadsetAudioValuesTest, PlaybackEndpointIsChosenByTypeOrder) {
    const std::vector<AudioConfDevice> devices{
        {0, 4, 0, 1}, {1, 7, 0, 1}, {2, 1, 0, 0}, {3, 12, 0, 1}, {4, 2, 0, 0}};
    // Entries with types 4 and 7 come before entry 3, so the preferred order of types decides, not
    // list order. Entry 2 has type 1 but a zero last field, and playback passes it over.
    EXPECT_EQ(ChoosePlayback(devices), 3u);  // type 1 is not present
    EXPECT_EQ(ChoosePlayback(std::vector<AudioConfDevice>{{0, 2, 0, 1}}), std::nullopt);
    EXPECT_EQ(ChooseCapture(devices), 4u);  // the state is not asked
}

TEST(HeadsetAudioValuesTest, PresetsAreTheTwelveCurves) {
    // Preset 5 is flat, all ten bands zero. Only 1 to 12 name a curve, so 0 and 13 give nothing.
    EXPECT_EQ(PresetBands(5), Bands{});
    EXPECT_EQ(PresetBands(11), (Bands{18, 14, 8, 2, -3, -6, -1, 2, 5, 6}));
    EXPECT_EQ(PresetBands(0), std::nullopt);
    EXPECT_EQ(PresetBands(13), std::nullopt);
}

}  // namespace
}  // namespace halvorn::headset_audio
