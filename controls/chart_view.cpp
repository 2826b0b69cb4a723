/*
 * Stores named values and paints them as a pie with a legend or as image bars with captions,
 * chosen by the "view" attribute. Layout attributes fill the fields through SetAttribute; AddItem,
 * RemoveAllItems and SetView change the data and repaint. DoPaint lets the base control paint
 * first, then draws the chosen view over it. Values below zero count as zero in both views.
 */
#include "controls/chart_view.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/ui/controls/paint_util.h"
#include "platform/ui/ui_text.h"

namespace halvorn {

namespace {

constexpr ui::Color kShadowOuter = 0x1E1E1E1E;  // alpha 30, grey 30
constexpr ui::Color kShadowInner = 0x64646464;  // alpha 100, grey 100

// The text of a name written as markup: the tags go, the words stay.
std::string WithoutTags(std::string_view markup) {
    std::string text;
    bool inTag = false;
    for (const char c : markup) {
        if (c == '<' || c == '{') {
            inTag = true;
        } else if (inTag && (c == '>' || c == '}')) {
            inTag = false;
        } else if (!inTag) {
            text += c;
        }
    }
    return text;
}

}  // namespace

void CChartViewUI::AddItem(std::string name, double value) {
    items_.emplace_back(std::move(name), value);
    Invalidate();
}

void CChartViewUI::RemoveAllItems() {
    items_.clear();
    Invalidate();
}

void CChartViewUI::SetView(View view) {
    view_ = view;
    Invalidate();
}

void CChartViewUI::SetAttribute(std::string_view rawName, std::string_view value) {
    // The base control sees every attribute first; names are matched case-insensitively, but
    // values are compared as written.
    CControlUI::SetAttribute(rawName, value);
    const std::string name = ui::AsciiLower(rawName);
    // Any other value of "view" leaves the current view as it is.
    if (name == "view") {
        // "histpgram" is how layouts spell the bar view.
        if (value == "pie") SetView(View::kPie);
        if (value == "histpgram") SetView(View::kBars);
    } else if (name == "shadowimage") {
        shadowImage_ = std::string(value);
    } else if (name == "shadowimageheight") {
        shadowImageHeight_ = ui::ParseInt(value, 0);
    } else if (name == "pillarimage") {
        pillarImage_ = std::string(value);
    } else if (name == "pillarimagewidth") {
        pillarWidth_ = ui::ParseInt(value, 0);
    } else if (name == "showhtml") {
        showHtml_ = value == "true";
    } else if (name == "showtext") {
        showText_ = value == "true";
    } else if (name == "font") {
        chartFont_ = ui::ParseInt(value, -1);
    }
}

void CChartViewUI::DoPaint(ui::Canvas& canvas, const ui::Rect& dirty) {
    // Nothing is painted when the control does not meet the dirty rectangle.
    if (GetPos().Intersected(dirty).Empty()) return;
    CControlUI::DoPaint(canvas, dirty);
    if (view_ == View::kPie) {
        PaintPie(canvas);
    } else {
        PaintBars(canvas);
    }
}

void CChartViewUI::PaintName(ui::Canvas& canvas, const ui::Rect& rect, const std::string& name,
                             unsigned align) {
    // With showhtml the name's markup tags are stripped before drawing; the font index -1 is
    // passed on when no "font" attribute was given.
    canvas.DrawText(rect, showHtml_ ? WithoutTags(name) : name, ui::FontOf(*this, chartFont_),
                    ui::ColorOr(GetTextColor(), ui::kDefaultTextColor),
                    align | ui::text_align::kSingleLine);
}

void CChartViewUI::PaintPie(ui::Canvas& canvas) {
    if (items_.empty()) return;
    const ui::Rect& pos = GetPos();
    const int legend = showText_ ? Scaled(kLegendWidth) : 0;
    const int margin = Scaled(5);
    const int box = Scaled(kLegendBox);
    const int gap = Scaled(kLegendGap);
    // b and c are the room for the circle once the legend and a margin on each side are taken off;
    // d, the diameter, is the smaller of the two. Example: 400×200 with a 100-pixel legend and
    // margin 5 gives b 290, c 190, d 190, and x0 = left + 50 + 5.
    const int b = pos.Width() - (legend + 2 * margin);
    const int c = pos.Height() - 2 * margin;
    const int d = std::min(b, c);
    if (d <= 0) return;
    const int x0 = pos.left + (b - d) / 2 + margin;
    const int y0 = pos.top + (c - d) / 2 + margin;
    const int n = static_cast<int>(items_.size());
    // The legend column is centred vertically on the same room as the circle, but never starts
    // above the top margin.
    int ly = pos.top + (c - n * box - n * gap) / 2;
    ly = std::max(ly, pos.top + margin);

    // Two grey discs, 4 and 1 pixels larger than the pie, are drawn first as its shadow.
    canvas.FillPie({x0 - 4, y0 - 4, x0 + d + 4, y0 + d + 4}, 0, 360, kShadowOuter, true);
    canvas.FillPie({x0 - 1, y0 - 1, x0 + d + 1, y0 + d + 1}, 0, 360, kShadowInner, true);

    double total = 0;
    for (const auto& item : items_) total += std::max(0.0, item.second);
    double angle = 0;
    for (size_t j = 0; j < items_.size(); ++j) {
        // Colours repeat after 18 items.
        const ui::Color colour = kPalette[j % kPalette.size()];
        // Nothing to share out: no slices, but the legend still names them.
        const double value = std::max(0.0, items_[j].second);
        const double sweep = total > 0 ? value / total * 360.0 : 0.0;
        if (sweep > 0) canvas.FillPie({x0, y0, x0 + d, y0 + d}, angle, sweep, colour, true);
        angle += sweep;
        if (!showText_) continue;
        // The legend takes the room kept for it right of the circle.
        const int rowLeft = x0 + d + Scaled(10);
        const ui::Rect row{rowLeft, ly, rowLeft + legend, ly + box};
        // Rows falling outside the control are not drawn, but ly still advances so later rows keep
        // their places.
        if (!row.Intersected(pos).Empty()) {
            canvas.FillRect({row.left, row.top, row.left + box, row.top + box}, colour);
            const ui::Rect text{row.left + box + margin, row.top, pos.right, row.bottom};
            PaintName(canvas, text, items_[j].first, ui::text_align::kVCenter);
        }
        ly += box + gap;
    }
}

void CChartViewUI::PaintBars(ui::Canvas& canvas) {
    const ui::Rect& pos = GetPos();
    const int caption = showText_ ? Scaled(kCaptionHeight) : 0;
    if (!shadowImage_.empty()) {
        // The shadow image lies along the bottom, just above the caption strip kept for the names.
        const ui::Rect shadow{pos.left, pos.bottom - Scaled(shadowImageHeight_) - caption,
                              pos.right, pos.bottom - caption};
        // A failed draw clears the name, so the image is not tried again on later paints.
        if (!ui::DrawImageIn(canvas, *this, shadowImage_, shadow)) shadowImage_.clear();
    }
    const int pillar = Scaled(pillarWidth_);
    // Without a bar width there is nothing to stand and no spacing to keep.
    if (items_.empty() || pillar <= 0) return;
    double largest = 0;
    // largest starts at 0, so when every value is zero or negative no bars are drawn, though the
    // names still are.
    for (const auto& item : items_) largest = std::max(largest, item.second);
    const int height = pos.Height() - caption;
    // The gap depends on how many pillar widths fit across the control. Example: width 300, pillar
    // 20 gives gap 2 × 15 = 30, so bars start at x = 30, 80, 130.
    const int gap = 2 * (pos.Width() / pillar);
    int x = gap;
    for (const auto& [name, value] : items_) {
        if (!pillarImage_.empty() && largest > 0) {
            // Example: height 175, value 20 and largest 80 give a bar of floor(43.75) = 43 pixels.
            const int bar = static_cast<int>(std::floor(height * std::max(0.0, value) / largest));
            const ui::Rect rect{pos.left + x, pos.bottom - caption - bar, pos.left + x + pillar,
                                pos.bottom - caption};
            if (!rect.Empty() && !ui::DrawImageIn(canvas, *this, pillarImage_, rect)) {
                pillarImage_.clear();
            }
        }
        if (showText_) {
            PaintName(
                canvas,
                {pos.left + x - gap, pos.bottom - caption, pos.left + x + pillar + gap, pos.bottom},
                name, ui::text_align::kCenter | ui::text_align::kVCenter);
        }
        x += gap + pillar;
    }
}

}  // namespace halvorn
