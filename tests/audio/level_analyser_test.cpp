// The companion's measurement without a sound server: samples made here,
// frames checked against what the README and the header promise.

#include "tools/audio_record/level_analyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace halvorn::audio_record {
namespace {

// Sample n is amplitude·sin(2π·hz·n/kSampleRate), so a 1000 Hz tone at amplitude 1 starts at 0 and
// repeats every kSampleRate/1000 samples.
std::vector<float> Sine(double hz, double amplitude, int samples) {
    std::vector<float> out(static_cast<std::size_t>(samples));
    for (int n = 0; n < samples; ++n) {
        out[static_cast<std::size_t>(n)] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * n / kSampleRate));
    }
    return out;
}

struct Seen {
    std::vector<LevelFrame> frames;
    std::vector<ColourValues> values;
};

// The analyser keeps its state between calls, so a second Feed continues the same signal; frames
// and values are collected in the order the callback delivers them.
Seen Feed(LevelAnalyser& analyser, const std::vector<float>& samples) {
    Seen seen;
    analyser.Push(samples, [&seen](const LevelFrame& frame, const ColourValues& values) {
        seen.frames.push_back(frame);
        seen.values.push_back(values);
    });
    return seen;
}

// max_element returns the first of equal maxima, so a tie reports the lowest index.
int Peak(const LevelFrame& frame) {
    return static_cast<int>(std::max_element(frame.begin(), frame.end()) - frame.begin());
}

TEST(LevelAnalyserTest, AFrameEveryHopPeakingAtTheTonesIndexAndHeight) {
    struct Case {
        double hz;
        double amplitude;
        int lowest;  // of the peak's level
        int highest;
    };
    // Tones at full amplitude must peak between 7800 and 8192; the 6000 Hz tone at a tenth of the
    // amplitude must peak lower, between 5700 and 6300.
    for (const Case c :
         {Case{100, 1.0, 7800, 8192}, Case{1000, 1.0, 7800, 8192}, Case{6000, 0.1, 5700, 6300}}) {
        LevelAnalyser analyser;
        const Seen seen = Feed(analyser, Sine(c.hz, c.amplitude, kWindow + 10 * kHop));
        // One frame per whole hop, counted from the first sample: if kWindow were 4·kHop, the
        // 14·kHop samples would give 14 frames.
        ASSERT_EQ(seen.frames.size(), static_cast<std::size_t>((kWindow + 10 * kHop) / kHop));
        const LevelFrame& last = seen.frames.back();
        // The peak may sit up to two indices from the tone's own.
        EXPECT_NEAR(Peak(last), IndexOf(c.hz), 2) << c.hz;
        EXPECT_GE(last[static_cast<std::size_t>(Peak(last))], c.lowest) << c.hz;
        EXPECT_LE(last[static_cast<std::size_t>(Peak(last))], c.highest) << c.hz;
        // The fifth colour value carries the index of the loudest level.
        EXPECT_EQ(seen.values.back()[4], Peak(last));
    }
}

TEST(LevelAnalyserTest, SilenceIsTheFloorAndLevelsFallAtMostTheirStep) {
    LevelAnalyser analyser;
    Feed(analyser, Sine(440, 1.0, kWindow + 4 * kHop));
    // Eight windows of zeros follow the tone on the same analyser, so the levels start high and
    // have to decay.
    const Seen quiet = Feed(analyser, std::vector<float>(static_cast<std::size_t>(kWindow * 8)));
    ASSERT_GE(quiet.frames.size(), 2u);
    for (std::size_t f = 1; f < quiet.frames.size(); ++f) {
        for (std::size_t i = 0; i < kLevelCount; ++i) {
            // From one frame to the next, no level may drop by more than kFall.
            ASSERT_GE(quiet.frames[f][i], quiet.frames[f - 1][i] - kFall) << f << " " << i;
        }
    }
    EXPECT_TRUE(IsFloor(quiet.frames.back())) << "the bars reach the floor";
    EXPECT_EQ(quiet.values.back()[3], 0) << "no loudness";
}

TEST(LevelAnalyserTest, TheColourValuesAreTheColourScaledByTheLoudness) {
    LevelAnalyser analyser;
    analyser.SetChannel(0, 255);
    analyser.SetChannel(1, 100);
    analyser.SetChannel(2, 0);
    const Seen loud = Feed(analyser, Sine(440, 1.0, kWindow + kHop));
    const ColourValues& values = loud.values.back();
    EXPECT_GT(values[3], 230);  // a full-scale sine: about -3 dB RMS
    // Integer division: with channel 0 at 255 the value equals the loudness itself, and
    // 100·values[3]/255 rounds down.
    EXPECT_EQ(values[0], 255 * values[3] / 255);
    EXPECT_EQ(values[1], 100 * values[3] / 255);
    EXPECT_EQ(values[2], 0);
}

}  // namespace
}  // namespace halvorn::audio_record
