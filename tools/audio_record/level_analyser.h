#pragma once

// What the audio companion measures: from the desktop's sound, mono float
// samples at 48 kHz, a frame every 20 ms (50 frames a second).
//
// A level frame is 500 values on a logarithmic frequency scale, value i at
// FrequencyOf(i) = 40 Hz * 400^(i / 499), from 40 Hz to 16 kHz, so that every
// octave gets the same room (about 52 values) as the ear hears it. A value
// is the loudest spectrum line around its frequency (a 4096-point FFT with a
// Hann window) in decibels below full scale, mapped linearly from -80 dB
// (0, the floor) to 0 dB (8192, a full-scale sine). A value falls by at most
// kFall per frame, so the bars sink instead of flickering.
//
// The six values of a colour message: 0-2 the companion's colour (R, G, B
// 0..255) scaled by the loudness, 3 the loudness (0..255: the sound's RMS
// level from -60 dB to 0 dB), 4 the index of the loudest value, 5 that
// value (0..8192).

#include <fftw3.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace halvorn::audio_record {

inline constexpr int kSampleRate = 48000;
inline constexpr int kWindow = 4096;
inline constexpr int kHop = 960;  // 20 ms
inline constexpr std::size_t kLevelCount = 500;
inline constexpr int32_t kFullLevel = 8192;
inline constexpr int32_t kFall = kFullLevel / 25;  // the whole height in half a second
inline constexpr double kLowestHz = 40;
inline constexpr double kHighestHz = 16000;

using LevelFrame = std::array<int32_t, kLevelCount>;
using ColourValues = std::array<int32_t, 6>;

double FrequencyOf(double index);
// The value index nearest to `hz` (clamped to the scale).
int IndexOf(double hz);

class LevelAnalyser {
public:
    // Called once per hop with the new frame and its six values.
    using FrameSink = std::function<void(const LevelFrame&, const ColourValues&)>;

    LevelAnalyser();
    ~LevelAnalyser();
    LevelAnalyser(const LevelAnalyser&) = delete;
    LevelAnalyser& operator=(const LevelAnalyser&) = delete;

    // The colour the six values carry, each channel 0..255; any thread.
    void SetChannel(std::size_t channel, int value) {
        if (channel < colour_.size()) colour_[channel].store(value);
    }
    int Channel(std::size_t channel) const { return colour_.at(channel).load(); }

    void Push(std::span<const float> samples, const FrameSink& sink);

private:
    void Analyse(const FrameSink& sink);

    std::vector<float> history_;  // the last kWindow samples
    int sinceFrame_ = 0;
    std::vector<float> window_;
    float* input_ = nullptr;
    fftwf_complex* output_ = nullptr;
    fftwf_plan plan_ = nullptr;
    LevelFrame levels_{};
    // The FFT lines each value spans: [first, last].
    std::array<std::pair<int, int>, kLevelCount> lines_{};
    std::array<std::atomic<int>, 3> colour_{255, 255, 255};
};

// Whether a frame is at the floor everywhere.
bool IsFloor(const LevelFrame& frame);

}  // namespace halvorn::audio_record
