#pragma once

// The main window's reduction of the audio companion's level frames. A
// frame holds 500 levels; the change of each level since the frame before is
// what moves the lights. The first 125 changes, in groups of four (the
// fifth of each five is left out), give 25 band means and deviations; every
// third frame the means go to the keyboard, followed by zeros.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace halvorn {

class MusicBands {
public:
    static constexpr std::size_t kLevelCount = 500;
    static constexpr std::size_t kBandCount = 25;
    static constexpr int kFramesPerHandOn = 3;
    using Levels = std::array<int32_t, kLevelCount>;

    // Takes a frame. A shorter one replaces only the start of the last frame
    // and a longer one is cut. Every third call returns the buffer for the
    // keyboard: the 25 means, then zeros.
    std::optional<Levels> Take(std::span<const int32_t> frame);

    const Levels& Frame() const { return frame_; }
    const std::array<int32_t, kBandCount>& Means() const { return means_; }
    const std::array<int32_t, kBandCount>& Deviations() const { return deviations_; }

private:
    Levels frame_{};
    Levels previous_{};
    std::array<int32_t, kBandCount> means_{};
    std::array<int32_t, kBandCount> deviations_{};
    int counter_ = 0;
};

}  // namespace halvorn
