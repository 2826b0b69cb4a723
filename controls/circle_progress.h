#pragma once

// A progress value drawn as a ring: the background colour as a full disc,
// the foreground colour as a slice clockwise from the bottom for the part of
// the range the value stands for, and an inner disc 10 pixels in that leaves
// a ring. The inner disc is "innercolor" (white unless the skin says
// otherwise, so that a dark page can have a dark centre).

#include <string_view>

#include "platform/ui/controls/progress.h"

namespace halvorn {

class CCircleProgressUI : public ui::CProgressUI {
public:
    static constexpr int kRingWidth = 10;
    static constexpr ui::Color kDefaultInnerColor = 0xFFFFFFFF;

    std::string_view GetClass() const override { return "CircleProgress"; }

    // Whole degrees of the foreground slice: (value - min) of (max - min),
    // 0 for an empty range.
    int SweepDegrees() const;
    ui::Color GetInnerColor() const { return innerColor_; }

    void SetAttribute(std::string_view name, std::string_view value) override;
    void PaintBkColor(ui::Canvas& canvas) override;
    void PaintStatusImage(ui::Canvas& canvas) override;

private:
    ui::Color innerColor_ = kDefaultInnerColor;
};

}  // namespace halvorn
