#pragma once

// The music lighting's level display: 500 one-pixel bars, two pixels apart,
// the heights of the companion's last level frame. A level runs from 0 (the
// floor) to 8192 (the full height); anything outside is drawn clipped to the
// control. The bars take the text colour (black by default); until a frame
// arrives they show a ramp, so that a skin shows where the bars go.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/ui/controls/label.h"

namespace halvorn {

class CAudioRecordUI : public ui::CLabelUI {
public:
    static constexpr std::size_t kLevelCount = 500;
    static constexpr int32_t kFullLevel = 8192;

    CAudioRecordUI();
    std::string_view GetClass() const override { return "AudioRecord"; }

    // Takes the levels (the first 500 at most) and repaints.
    void SetLevels(std::span<const int32_t> levels);
    const std::array<int32_t, kLevelCount>& Levels() const { return levels_; }

    void PaintText(ui::Canvas& canvas) override;

private:
    std::array<int32_t, kLevelCount> levels_{};
};

}  // namespace halvorn
