/*
 * Turns mono samples into level frames and colour values. Push stores samples in a sliding
 * history, and after every kHop new samples Analyse windows the last kWindow samples, runs the
 * FFTW plan made once in the constructor, and reduces the spectrum to one level per band. Each
 * band's range of FFT lines is fixed at construction from the logarithmic scale. levels_ persists
 * between frames, so values decay instead of dropping. The sink runs on whichever thread calls
 * Push; only the colour channels are atomic.
 */
#include "tools/audio_record/level_analyser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvorn::audio_record {
namespace {

// A real-input FFT yields kWindow / 2 + 1 = 2049 lines, from 0 Hz up to the Nyquist frequency.
constexpr int kLines = kWindow / 2 + 1;
constexpr double kFloorDb = -80;
constexpr double kLoudnessFloorDb = -60;
// The spacing of those lines is 48000 / 4096 = 11.71875 Hz.
constexpr double kLineHz = static_cast<double>(kSampleRate) / kWindow;

}  // namespace

double FrequencyOf(double index) {
    return kLowestHz *
           std::pow(kHighestHz / kLowestHz, index / static_cast<double>(kLevelCount - 1));
}

// Inverts FrequencyOf and rounds the result; for example, 1000 Hz gives ln 25 / ln 400 * 499 ≈
// 268.1, so 268.
int IndexOf(double hz) {
    const double index = std::log(hz / kLowestHz) / std::log(kHighestHz / kLowestHz) *
                         static_cast<double>(kLevelCount - 1);
    return std::clamp(static_cast<int>(std::lround(index)), 0, static_cast<int>(kLevelCount) - 1);
}

LevelAnalyser::LevelAnalyser() : history_(kWindow, 0.0f), window_(kWindow) {
    for (int n = 0; n < kWindow; ++n) {
        window_[static_cast<std::size_t>(n)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / (kWindow - 1)));
    }
    input_ = fftwf_alloc_real(kWindow);
    output_ = fftwf_alloc_complex(kLines);
    plan_ = fftwf_plan_dft_r2c_1d(kWindow, input_, output_, FFTW_ESTIMATE);
    for (std::size_t i = 0; i < kLevelCount; ++i) {
        const double low = FrequencyOf(static_cast<double>(i) - 0.5);
        const double high = FrequencyOf(static_cast<double>(i) + 0.5);
        const int first = std::clamp(static_cast<int>(std::lround(low / kLineHz)), 1, kLines - 1);
        const int last =
            std::clamp(static_cast<int>(std::lround(high / kLineHz)), first, kLines - 1);
        lines_[i] = {first, last};
    }
}

LevelAnalyser::~LevelAnalyser() {
    fftwf_destroy_plan(plan_);
    fftwf_free(output_);
    fftwf_free(input_);
}

void LevelAnalyser::Push(std::span<const float> samples, const FrameSink& sink) {
    for (const float sample : samples) {
        // The history is a sliding window; one rotation per hop keeps it cheap.
        history_[static_cast<std::size_t>(kWindow - kHop + sinceFrame_)] = sample;
        if (++sinceFrame_ == kHop) {
            Analyse(sink);
            std::rotate(history_.begin(), history_.begin() + kHop, history_.end());
            sinceFrame_ = 0;
        }
    }
}

void LevelAnalyser::Analyse(const FrameSink& sink) {
    double energy = 0;
    for (int n = 0; n < kWindow; ++n) {
        const float sample = history_[static_cast<std::size_t>(n)];
        input_[n] = sample * window_[static_cast<std::size_t>(n)];
        // Loudness uses only the kHop newest, unwindowed samples, not the whole window.
        if (n >= kWindow - kHop) energy += static_cast<double>(sample) * sample;
    }
    fftwf_execute(plan_);
    // A full-scale sine gives a line of kWindow / 4 with a Hann window.
    const double fullScale = kWindow / 4.0;
    int loudest = 0;
    for (std::size_t i = 0; i < kLevelCount; ++i) {
        double peak = 0;
        for (int line = lines_[i].first; line <= lines_[i].second; ++line) {
            const double re = output_[line][0];
            const double im = output_[line][1];
            peak = std::max(peak, re * re + im * im);
        }
        // Power is compared with full-scale power, so a full-scale sine comes out near 0 dB. The
        // 1e-30 floor keeps the log finite on silence.
        const double db = 10 * std::log10(std::max(peak, 1e-30) / (fullScale * fullScale));
        const auto level = static_cast<int32_t>(
            std::clamp((db - kFloorDb) / -kFloorDb * kFullLevel, 0.0, double{kFullLevel}));
        // A new value below the previous one is held at the previous value minus kFall (327), so a
        // full bar of 8192 reaches 0 over 26 frames. The second max keeps it from going negative.
        levels_[i] = std::max(level, levels_[i] - kFall);
        levels_[i] = std::max(levels_[i], 0);
        // The strict comparison keeps the lowest index among equally loud levels.
        if (levels_[i] > levels_[static_cast<std::size_t>(loudest)]) loudest = static_cast<int>(i);
    }
    const double rmsDb = 10 * std::log10(std::max(energy / kHop, 1e-30));
    const auto loudness = static_cast<int32_t>(
        std::clamp((rmsDb - kLoudnessFloorDb) / -kLoudnessFloorDb * 255, 0.0, 255.0));
    ColourValues values{};
    // Each colour channel is scaled by loudness, e.g. 200 * 127 / 255 = 99, so silence yields
    // black.
    for (std::size_t c = 0; c < 3; ++c) values[c] = colour_[c].load() * loudness / 255;
    values[3] = loudness;
    values[4] = loudest;
    values[5] = levels_[static_cast<std::size_t>(loudest)];
    sink(levels_, values);
}

bool IsFloor(const LevelFrame& frame) {
    return std::all_of(frame.begin(), frame.end(), [](int32_t v) { return v == 0; });
}

}  // namespace halvorn::audio_record
