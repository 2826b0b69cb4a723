/*
 * Implements MusicBands::Take. It copies the frame over the held one and takes each level's
 * absolute change since the previous call. It then reduces each group of five changes to the mean
 * and the sample deviation of the first four. Every kFramesPerHandOn calls it hands out the means.
 */
#include "panels/music/music_bands.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halvorn {
namespace {

constexpr std::size_t kBandWidth = 5;
constexpr std::size_t kTaken = 4;  // of each five

int32_t ToInt32(int64_t value) {
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::optional<MusicBands::Levels> MusicBands::Take(std::span<const int32_t> frame) {
    // Levels past a short frame keep their old values, so their change reads as zero.
    std::copy_n(frame.begin(), std::min(frame.size(), frame_.size()), frame_.begin());
    // 64-bit differences: two extreme levels are 2^32 - 1 apart.
    std::array<int64_t, kLevelCount> change{};
    for (std::size_t i = 0; i < kLevelCount; ++i) {
        change[i] = std::abs(static_cast<int64_t>(frame_[i]) - previous_[i]);
    }
    previous_ = frame_;
    for (std::size_t band = 0; band < kBandCount; ++band) {
        // Band b reads changes 5b to 5b+3, so band 24 ends at change 123 and changes from 125 on
        // are never used.
        const int64_t* d = &change[band * kBandWidth];
        int64_t sum = 0;
        for (std::size_t k = 0; k < kTaken; ++k) sum += d[k];
        const int64_t mean = sum / static_cast<int64_t>(kTaken);
        // In floating point: a square of 2^32 does not fit 64 bits.
        double squares = 0;
        for (std::size_t k = 0; k < kTaken; ++k) {
            const double off = static_cast<double>(d[k] - mean);
            squares += off * off;
        }
        means_[band] = ToInt32(mean);
        deviations_[band] =
            ToInt32(static_cast<int64_t>(std::sqrt(squares / static_cast<double>(kTaken - 1))));
    }
    // The counter counts calls, so the third, sixth and so on return the buffer.
    if (++counter_ < kFramesPerHandOn) return std::nullopt;
    counter_ = 0;
    Levels out{};
    std::copy(means_.begin(), means_.end(), out.begin());
    return out;
}

}  // namespace halvorn
