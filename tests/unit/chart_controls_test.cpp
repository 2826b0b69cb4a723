// The ring progress, the chart and the window host as layouts make them:
// the ring's sweep over the range, the pie's palette and shares, the bars'
// scale, and the cases with nothing to divide by.

#include "controls/chart_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controls/chart_view.h"
#include "controls/circle_progress.h"
#include "controls/wnd_host.h"
#include "platform/ui/window.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

using ui::Rect;
using ui::testing::DrawCall;
using ui::testing::HeadlessUi;
using ui::testing::RecordingCanvas;

// A canvas on which no image file loads.
class NoImagesCanvas : public RecordingCanvas {
public:
    // Forwards to the recording base, so each attempt still shows up among the draw calls, but
    // reports failure, so the control sees every image draw fail.
    bool DrawImage(const Rect& rect, const ui::ImageSpec& image) override {
        RecordingCanvas::DrawImage(rect, image);
        return false;
    }
};

// Each test builds its markup inside a vertical layout shown headless at 400 by 300 and works on
// the one control named "c".
class ChartControlsTest : public ::testing::Test {
protected:
    // Registers the chart controls before Show so the builder knows their tags. It runs layout so
    // GetPos is settled before the test reads it, then looks up the control named "c" by type.
    template <typename T>
    T& Make(const std::string& xml) {
        RegisterChartControls(ui.context.Factory());
        EXPECT_NE(ui.Show("<VerticalLayout>" + xml + "</VerticalLayout>", {400, 300}), nullptr)
            << ui.builder.Error();
        ui.manager.Layout();
        T* control = ui.Find<T>("c");
        EXPECT_NE(control, nullptr);
        return *control;
    }

    // Paints just this control into a fresh canvas at its own laid-out position. The canvas comes
    // back by value, so each call starts from an empty record. The template lets a test swap in
    // NoImagesCanvas.
    template <typename Canvas = RecordingCanvas>
    Canvas Paint(ui::CControlUI& control) {
        Canvas canvas;
        control.DoPaint(canvas, control.GetPos());
        return canvas;
    }

    HeadlessUi ui;
};

// The range and value set on the ring, and the slice in whole degrees the ring should compute from
// them.
struct RingCase {
    int min, max, value;
    int sweep;
};

class RingSweepTest : public ChartControlsTest, public ::testing::WithParamInterface<RingCase> {};

// The ring draws up to three pies in order: a full background disc, the value's slice, and an
// inner disc inset by 10 on every side that leaves only a band of the slice showing.
TEST_P(RingSweepTest, SliceStandsForTheValuesPartOfTheRange) {
    const RingCase& c = GetParam();
    auto& ring = Make<CCircleProgressUI>(
        R"(<CircleProgress name="c" width="100" height="100" bkcolor="#FF202020" forecolor="#FF3F96F5"/>)");
    ring.SetMinValue(c.min);
    ring.SetMaxValue(c.max);
    ring.SetValue(c.value);
    // SweepDegrees is an integer, so each case's expected sweep is an exact whole number of
    // degrees.
    EXPECT_EQ(ring.SweepDegrees(), c.sweep);
    const auto pies = Paint(ring).Of(DrawCall::Kind::Pie);
    // Background disc, the slice when there is one, the inner disc.
    ASSERT_EQ(pies.size(), c.sweep > 0 ? 3u : 2u);
    EXPECT_EQ(pies.front().color, 0xFF202020u);
    EXPECT_EQ(pies.front().sweep, 360);
    if (c.sweep > 0) {
        EXPECT_EQ(pies[1].start, 90);  // from the bottom, clockwise
        EXPECT_EQ(pies[1].sweep, c.sweep);
        EXPECT_EQ(pies[1].color, 0xFF3F96F5u);
    }
    // With a 100 by 100 ring, the inner disc is 80 by 80, leaving a 10-pixel band of slice around
    // it.
    const Rect& pos = ring.GetPos();
    EXPECT_EQ(pies.back().rect,
              (Rect{pos.left + 10, pos.top + 10, pos.right - 10, pos.bottom - 10}));
    EXPECT_EQ(pies.back().color, CCircleProgressUI::kDefaultInnerColor);
}

// Sweep is (value - min) / (max - min) * 360: 25 of 0..100 gives 90, and 75 of 50..100 gives 25/50
// of 360, or 180. A value below min, an empty range and a reversed range all give 0, and so draw
// no slice.
INSTANTIATE_TEST_SUITE_P(Ranges, RingSweepTest,
                         ::testing::Values(RingCase{0, 100, 25, 90},    // a quarter
                                           RingCase{50, 100, 75, 180},  // value - min
                                           RingCase{50, 100, 25, 0},    // below the range
                                           RingCase{0, 100, 100, 360},
                                           RingCase{40, 40, 40, 0},  // max == min
                                           RingCase{10, 5, 7, 0}));  // max < min

// The innercolor attribute replaces kDefaultInnerColor, and the inner disc is always the last pie
// drawn.
TEST_F(ChartControlsTest, RingTakesTheSkinsInnerColour) {
    auto& ring = Make<CCircleProgressUI>(
        R"(<CircleProgress name="c" width="60" height="60" innercolor="#FF16181D" value="10"/>)");
    EXPECT_EQ(Paint(ring).Of(DrawCall::Kind::Pie).back().color, 0xFF16181Du);
}

// Nineteen equal items each get 360/19 of the circle, about 18.95 degrees. Each slice starts where
// the previous one ended, and colours come from a palette indexed by item, so item 18 repeats item
// 0's colour.
TEST_F(ChartControlsTest, PieSharesTheCircleInPaletteOrderAndNamesEachItem) {
    auto& chart = Make<CChartViewUI>(R"(<ChartView name="c" view="pie" textcolor="#FFFFFFFF"/>)");
    for (int i = 0; i < 19; ++i) chart.AddItem("item " + std::to_string(i), 1);
    const auto canvas = Paint(chart);
    auto pies = canvas.Of(DrawCall::Kind::Pie);
    ASSERT_EQ(pies.size(), 2u + 19u);  // two shadow discs first
    // Drops the two shadow discs so that pie i is item i.
    pies.erase(pies.begin(), pies.begin() + 2);
    // Angles are doubles accumulated slice by slice, so the start check allows only rounding-level
    // drift.
    double angle = 0;
    for (size_t i = 0; i < pies.size(); ++i) {
        EXPECT_NEAR(pies[i].start, angle, 1e-9);
        EXPECT_NEAR(pies[i].sweep, 360.0 / 19, 1e-9);
        EXPECT_TRUE(pies[i].antialias);
        angle += pies[i].sweep;
    }
    EXPECT_EQ(pies[0].color, 0xFF3F96F5u);
    EXPECT_EQ(pies[18].color, pies[0].color);  // the nineteenth starts over
    EXPECT_EQ(pies[1].color, 0xFFFF5A01u);
    // With textcolor set and showtext left at its default, item names are drawn as text.
    EXPECT_FALSE(canvas.Of(DrawCall::Kind::Text).empty());
}

// A single item takes the whole circle whatever its value, so the slice sweeps 360 after the two
// shadow discs.
TEST_F(ChartControlsTest, OneItemIsAFullDisc) {
    auto& chart = Make<CChartViewUI>(R"(<ChartView name="c" showtext="false"/>)");
    chart.AddItem("only", 7);
    const auto pies = Paint(chart).Of(DrawCall::Kind::Pie);
    ASSERT_EQ(pies.size(), 3u);
    EXPECT_EQ(pies.back().sweep, 360);
    // Without names the circle takes the whole width: no legend room.
    const Rect& pos = chart.GetPos();
    // The circle's diameter is the control's shorter side less 10. A 400 by 300 control would give
    // 290.
    const int d = std::min(pos.Width(), pos.Height()) - 10;
    EXPECT_EQ(pies.back().rect.Width(), d);
}

// With a total of 0, every share would be 0/0. The control must draw no slices rather than NaN
// sweeps, so every pie left is a full shadow disc, while both names still appear in the legend.
TEST_F(ChartControlsTest, PieWhoseTotalIsZeroDrawsNoSlicesButKeepsItsLegend) {
    auto& chart = Make<CChartViewUI>(R"(<ChartView name="c"/>)");
    chart.AddItem("a", 0);
    chart.AddItem("b", 0);
    const auto canvas = Paint(chart);
    for (const DrawCall& pie : canvas.Of(DrawCall::Kind::Pie)) {
        EXPECT_FALSE(std::isnan(pie.sweep));
        EXPECT_EQ(pie.sweep, 360);  // only the shadow discs
    }
    EXPECT_EQ(canvas.Of(DrawCall::Kind::Text).size(), 2u);
}

// A bar's height is its value over the largest value, times the area above the caption band. With
// 5 and 10, the first bar is height/2 (integer division) tall and the second fills the area, both
// standing on the band's top edge.
TEST_F(ChartControlsTest, BarsStandInProportionToTheLargestValue) {
    auto& chart = Make<CChartViewUI>(
        R"(<ChartView name="c" view="histpgram" pillarimage="bar.png" pillarimagewidth="20"/>)");
    chart.AddItem("half", 5);
    chart.AddItem("full", 10);
    const auto images = Paint(chart).Of(DrawCall::Kind::Image);
    ASSERT_EQ(images.size(), 2u);
    const int height = chart.GetPos().Height() - CChartViewUI::kCaptionHeight;
    EXPECT_EQ(images[0].rect.Height(), height / 2);
    EXPECT_EQ(images[1].rect.Height(), height);
    EXPECT_EQ(images[1].rect.bottom, chart.GetPos().bottom - CChartViewUI::kCaptionHeight);
}

// With showtext false, no caption band is reserved, so bars stand on the control's own bottom edge
// and no text is drawn.
TEST_F(ChartControlsTest, BarsWithoutCaptionsReachTheBottom) {
    auto& chart = Make<CChartViewUI>(
        R"(<ChartView name="c" view="histpgram" pillarimage="bar.png" pillarimagewidth="20" showtext="false"/>)");
    chart.AddItem("a", 3);
    const auto canvas = Paint(chart);
    ASSERT_EQ(canvas.Of(DrawCall::Kind::Image).size(), 1u);
    EXPECT_EQ(canvas.Of(DrawCall::Kind::Image)[0].rect.bottom, chart.GetPos().bottom);
    EXPECT_TRUE(canvas.Of(DrawCall::Kind::Text).empty());
}

// A label for failure messages, the pillarimagewidth attribute text, and the two item values.
struct NothingToScaleCase {
    const char* what;
    const char* width;
    double first, second;
};

class BarsNothingToScaleTest : public ChartControlsTest,
                               public ::testing::WithParamInterface<NothingToScaleCase> {};

// Each case leaves nothing to scale a bar by: zero-width bars, a largest value of 0, or a largest
// value below 0. In each case no bar image is drawn.
TEST_P(BarsNothingToScaleTest, DrawsNoBars) {
    const NothingToScaleCase& c = GetParam();
    auto& chart = Make<CChartViewUI>(
        std::string(
            R"(<ChartView name="c" view="histpgram" pillarimage="bar.png" pillarimagewidth=")") +
        c.width + R"("/>)");
    chart.AddItem("a", c.first);
    chart.AddItem("b", c.second);
    EXPECT_TRUE(Paint(chart).Of(DrawCall::Kind::Image).empty()) << c.what;
}

// The "only negatives" case checks that a negative maximum is treated like zero, not used as a
// divisor.
INSTANTIATE_TEST_SUITE_P(Cases, BarsNothingToScaleTest,
                         ::testing::Values(NothingToScaleCase{"bar width 0", "0", 1, 2},
                                           NothingToScaleCase{"every value 0", "20", 0, 0},
                                           NothingToScaleCase{"only negatives", "20", -1, -3}));

// On the first paint, both the shadow and pillar images are attempted, which gives two recorded
// draws. Each failure clears that image's name, so a second paint attempts none.
TEST_F(ChartControlsTest, ImagesThatCannotBeDrawnAreDroppedAfterTheFirstTry) {
    auto& chart = Make<CChartViewUI>(
        R"(<ChartView name="c" view="histpgram" shadowimage="gone.png" shadowimageheight="8" pillarimage="gone.png" pillarimagewidth="20"/>)");
    chart.AddItem("a", 1);
    EXPECT_EQ(Paint<NoImagesCanvas>(chart).Of(DrawCall::Kind::Image).size(), 2u);
    EXPECT_TRUE(chart.GetShadowImage().empty());
    EXPECT_TRUE(chart.GetPillarImage().empty());
    EXPECT_TRUE(Paint<NoImagesCanvas>(chart).Of(DrawCall::Kind::Image).empty());
}

// "donut" is not a known view, so SetAttribute leaves the bars view that "histpgram" selected.
TEST_F(ChartControlsTest, UnknownViewKeepsTheCurrentOne) {
    auto& chart = Make<CChartViewUI>(R"(<ChartView name="c" view="histpgram"/>)");
    chart.SetAttribute("view", "donut");
    EXPECT_EQ(chart.GetView(), CChartViewUI::View::kBars);
}

// A window standing in for the hosted one: where it was put and shown.
class HostedFrame : public ui::IWindowFrame {
public:
    // Only the calls the host drives are recorded: Show, Resize and MoveTo. The rest do nothing.
    void Invalidate(const Rect&) override {}
    void ShowToolTip(std::string_view, ui::Point) override {}
    void HideToolTip() override {}
    void SetCapture(bool) override {}
    void Show(bool show, bool) override { shown = show; }
    bool IsShown() const override { return shown; }
    void SetTitle(std::string_view) override {}
    void Resize(ui::Size s) override { size = s; }
    void MoveTo(ui::Point p) override { at = p; }
    void Center() override {}
    Rect ScreenRect() const override { return {at.x, at.y, at.x + size.cx, at.y + size.cy}; }
    void Raise() override {}
    void SetTopmost(bool) override {}
    void Minimize() override {}
    bool IsMinimized() const override { return false; }
    int RunModal() override { return 0; }
    void EndModal(int) override {}
    void Destroy() override {}

    // Last state set by Show, MoveTo and Resize. ScreenRect is rebuilt from at and size.
    bool shown = false;
    ui::Point at;
    ui::Size size;
};

// The 40-high control above pushes the host down, so the position checks can't pass by accident at
// the origin. Attach shows the frame and places it on the host's rect. SetPos {5,6,55,36} moves it
// to (5,6) and resizes it to 50 by 30. After Detach, the host's visibility no longer reaches the
// frame.
TEST_F(ChartControlsTest, WindowHostKeepsTheHostedWindowOverTheControl) {
    auto& host = Make<CWndUI>(R"(<Control height="40"/><Wnd name="c" width="120" height="80"/>)");
    HostedFrame hosted;
    host.Attach(&hosted);
    EXPECT_TRUE(hosted.shown);
    EXPECT_EQ(hosted.at.x, host.GetPos().left);
    EXPECT_EQ(hosted.at.y, host.GetPos().top);
    EXPECT_EQ(hosted.size, (ui::Size{120, 80}));
    host.SetVisible(false);
    EXPECT_FALSE(hosted.shown);
    host.SetVisible(true);
    host.SetPos({5, 6, 55, 36});
    EXPECT_EQ(hosted.at, (ui::Point{5, 6}));
    EXPECT_EQ(hosted.size, (ui::Size{50, 30}));
    host.Detach();
    host.SetVisible(false);
    EXPECT_TRUE(hosted.shown);  // no longer its business
}

}  // namespace
}  // namespace halvorn
