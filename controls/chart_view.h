#pragma once

// A pie or bar chart of named values. The pie draws each item's share of
// the total from the right, clockwise, in a fixed palette of 18 colours,
// with a legend on its right when names are shown; the bars stand
// "pillarimage" from the bottom, scaled to the largest value, with the
// names under them. A chart with nothing to scale by (a total or a largest
// value of 0, a pillar width of 0) draws no slices or bars instead of
// dividing by it. An image that cannot be drawn is dropped after its first
// try.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/control.h"

namespace halvorn {

class CChartViewUI : public ui::CControlUI {
public:
    enum class View { kPie = 0, kBars = 1 };
    static constexpr int kLegendWidth = 100;
    static constexpr int kLegendBox = 18;
    static constexpr int kLegendGap = 4;
    static constexpr int kCaptionHeight = 25;
    static constexpr std::array<ui::Color, 18> kPalette{
        0xFF3F96F5, 0xFFFF5A01, 0xFF6AF4C0, 0xFFF5EA6A, 0xFFFC7B97, 0xFFA2F53F,
        0xFF9D90FC, 0xFFD290FC, 0xFF7FB0CB, 0xFFF4C471, 0xFFA2C285, 0xFFBD1717,
        0xFFBD17B3, 0xFF6117BD, 0xFF172BBD, 0xFF12884C, 0xFF887912, 0xFF882612};

    // The base control's class: the chart has no class string of its own.
    std::string_view GetClass() const override { return ui::CControlUI::GetClass(); }

    void AddItem(std::string name, double value);
    void RemoveAllItems();
    const std::vector<std::pair<std::string, double>>& Items() const { return items_; }
    View GetView() const { return view_; }
    void SetView(View view);
    bool IsShowText() const { return showText_; }
    const std::string& GetShadowImage() const { return shadowImage_; }
    const std::string& GetPillarImage() const { return pillarImage_; }

    void SetAttribute(std::string_view name, std::string_view value) override;
    void DoPaint(ui::Canvas& canvas, const ui::Rect& dirty) override;

private:
    void PaintPie(ui::Canvas& canvas);
    void PaintBars(ui::Canvas& canvas);
    void PaintName(ui::Canvas& canvas, const ui::Rect& rect, const std::string& name,
                   unsigned align);

    std::vector<std::pair<std::string, double>> items_;
    View view_ = View::kPie;
    std::string shadowImage_;
    int shadowImageHeight_ = 0;
    std::string pillarImage_;
    int pillarWidth_ = 0;
    bool showHtml_ = false;
    bool showText_ = true;
    int chartFont_ = -1;
};

}  // namespace halvorn
