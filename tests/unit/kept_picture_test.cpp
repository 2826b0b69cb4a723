// A device picture whose lights change every frame: its keys paint in
// layers, and the picture panel lets the canvas keep it and compose only the
// lights, until anything else about it changes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/device_key_button.h"
#include "controls/picture_controls.h"
#include "controls/select_panel.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

using ui::LightLayer;
using ui::Rect;
using ui::testing::DrawCall;
using ui::testing::HeadlessUi;
using ui::testing::RecordingCanvas;

// Two keys with caps, legends and borders and one bare light float in the 200-high panel. The
// window and panel backgrounds have distinct colours, so fills drawn under the picture can be
// counted by colour.
constexpr const char* kLayout = R"(
<VerticalLayout bkcolor="#FF101010">
  <SelectPanel name="panel" height="200" bkcolor="#FF202020">
    <DeviceKeyButton name="key_0" float="true" pos="10,10,40,40" text="Esc" bkcolor="#FF22252C"
        hotbkcolor="#FF353A44" bordercolor="#FF3A3F4A" bordersize="1" borderround="5,5"
        layouts="us jis=10,10,45,40"/>
    <DeviceKeyButton name="key_1" float="true" pos="50,10,80,40" text="F1" bkcolor="#FF22252C"
        bordercolor="#FF3A3F4A" bordersize="1" borderround="5,5"/>
    <DeviceKeyButton name="light_0" float="true" pos="100,10,110,20"/>
  </SelectPanel>
</VerticalLayout>)";

// Keeps every picture it is asked to, as a canvas that reads back its
// device would; notes what it was asked.
class KeepingCanvas : public RecordingCanvas {
public:
    // Matches only the one version and area last kept. The owner is ignored, so a single picture
    // is held at a time.
    bool HasKeptPicture(const void* owner, const Rect& area, uint64_t version) override {
        (void)owner;
        return kept && version == keptVersion && area == keptArea;
    }
    bool ShowKeptPicture(const void* owner, const Rect& area, uint64_t version,
                         const std::function<void(Canvas&)>& paintLights) override {
        (void)owner;
        // A mismatch returns false, which leaves the panel to paint normally. Otherwise the lights
        // are painted into a fresh lights-layer canvas, and its calls are saved as composed.
        if (!kept || version != keptVersion || area != keptArea) return false;
        ++shown;
        RecordingCanvas lights;
        lights.SetLayer(LightLayer::kLights);
        paintLights(lights);
        composed = lights.calls;
        return true;
    }
    bool PaintKeptPicture(const void* owner, const Rect& area, uint64_t version,
                          const std::function<void(Canvas&)>& paintLayer) override {
        // The base call paints the layer as usual, so those calls are still recorded. Then the
        // version and area are remembered for later shows.
        Canvas::PaintKeptPicture(owner, area, version, paintLayer);
        ++keptPaints;
        kept = true;
        keptVersion = version;
        keptArea = area;
        return true;
    }

    // kept, keptVersion and keptArea describe the one held picture. shown counts successful shows
    // and keptPaints counts pictures kept.
    bool kept = false;
    uint64_t keptVersion = 0;
    Rect keptArea;
    int shown = 0;
    int keptPaints = 0;
    std::vector<DrawCall> composed;
};

// The picture on a headless window, painted as the window paints.
struct Picture {
    Picture() {
        // Registration must come before Show, which builds the layout's controls.
        RegisterPictureControls(ui.context.Factory());
        ui.Show(kLayout, {300, 300});
        ui.manager.Layout();
        panel = ui.Find<CSelectPanelUI>("panel");
        // keys[0] is the Esc key, keys[1] is F1 and keys[2] is the bare light.
        for (const char* name : {"key_0", "key_1", "light_0"}) {
            keys.push_back(ui.Find<CDeviceKeyButtonUI>(name));
        }
        Paint();  // the first paint, before any light moves
    }

    // One paint over what was asked to repaint.
    void Paint() {
        // Paints the union of everything invalidated since the last paint. When nothing was
        // invalidated, as on the first paint, it paints the whole 300 by 300 window.
        Rect dirty;
        for (const Rect& r : ui.host.invalidated) dirty = dirty.United(r);
        ui.host.invalidated.clear();
        if (dirty.Empty()) dirty = {0, 0, 300, 300};
        ui.manager.Paint(canvas, dirty);
    }

    // A frame of an animation: every light in a new colour, and the paints
    // that follow.
    void Frame(uint32_t colour) {
        canvas.calls.clear();
        for (CDeviceKeyButtonUI* key : keys) key->SetLightState(colour, 255, true);
        Paint();
        // A paint can invalidate more, such as the panel asking for all of itself, so a second
        // paint follows when it does.
        if (!ui.host.invalidated.empty()) Paint();
    }

    HeadlessUi ui;
    KeepingCanvas canvas;
    CSelectPanelUI* panel = nullptr;
    std::vector<CDeviceKeyButtonUI*> keys;
};

TEST(KeptPicture, AKeyPaintsItsCapUnderItsLightAndItsLegendAndBorderOverIt) {
    Picture picture;
    CDeviceKeyButtonUI& key = *picture.keys[0];
    // A lit, non-default key, so every layer has something to draw.
    key.SetLightState(0x0000FF, 255, true);
    key.SetKeyDefault(false);
    using K = DrawCall::Kind;
    using Kinds = std::vector<K>;
    // Paints the key into a fresh canvas limited to one layer and returns only the kinds of the
    // calls made.
    auto painted = [&](LightLayer layer) {
        RecordingCanvas layered;
        layered.SetLayer(layer);
        key.DoPaint(layered, key.GetPos());
        Kinds kinds;
        for (const DrawCall& call : layered.calls) kinds.push_back(call.kind);
        return kinds;
    };
    EXPECT_EQ(painted(LightLayer::kUnder), (Kinds{K::FillRound}));  // the cap
    // The light's bar and rim.
    EXPECT_EQ(painted(LightLayer::kLights), (Kinds{K::FillRound, K::Border}));
    // The accent mark, the legend, the border.
    EXPECT_EQ(painted(LightLayer::kOver), (Kinds{K::FillRound, K::Text, K::Border}));
    // Everything is the three in that order.
    Kinds all = painted(LightLayer::kUnder);
    for (LightLayer layer : {LightLayer::kLights, LightLayer::kOver}) {
        const Kinds more = painted(layer);
        all.insert(all.end(), more.begin(), more.end());
    }
    // Painting kAll must equal the under, lights and over layers in that order, so the layered
    // paint draws exactly what a normal paint does.
    EXPECT_EQ(painted(LightLayer::kAll), all);
}

TEST(KeptPicture, AFrameOfLightsOnlyComposesTheLightsIntoTheKeptPicture) {
    Picture picture;
    // The first frame paints the whole picture once in layers and keeps it at the panel's
    // position.
    picture.Frame(0x0000FF);  // kept: the whole picture painted in layers
    EXPECT_EQ(picture.canvas.keptPaints, 1);
    EXPECT_EQ(picture.canvas.keptArea, picture.panel->GetPos());
    for (uint32_t colour : {0x00FF00u, 0xFF0000u, 0x00FFFFu}) {
        picture.Frame(colour);
        // Later frames draw no text, because the legends stay in the kept picture.
        EXPECT_TRUE(picture.canvas.Of(DrawCall::Kind::Text).empty()) << "no key painted again";
        // Each light drawn for the canvas to compose, in its new colour: two
        // keys' bars and rims, one dot.
        const std::vector<DrawCall>& composed = picture.canvas.composed;
        ASSERT_EQ(composed.size(), 5u);
        // The colour arrives with red in its low byte and is drawn as opaque ARGB with the low and
        // high bytes swapped. For example, 0x0000FF becomes 0xFFFF0000.
        const uint32_t argb =
            0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | colour >> 16;
        for (const DrawCall& light : composed) EXPECT_EQ(light.color, argb);
    }
    // The three frames after the keeping one are all shown, and nothing is kept again.
    EXPECT_EQ(picture.canvas.shown, 3);
    EXPECT_EQ(picture.canvas.keptPaints, 1);
}

TEST(KeptPicture, WhileTheKeptPictureIsShownNothingUnderItIsPainted) {
    Picture picture;
    picture.Frame(0x0000FF);
    auto fills = [&](ui::Color colour) {
        int count = 0;
        for (const DrawCall& call : picture.canvas.calls) {
            count +=
                (call.kind == DrawCall::Kind::Fill || call.kind == DrawCall::Kind::FillRound) &&
                call.color == colour;
        }
        return count;
    };
    EXPECT_GT(fills(0xFF101010u), 0) << "the window was painted under the picture to keep it";
    picture.Frame(0x00FF00);
    ASSERT_EQ(picture.canvas.shown, 1);
    EXPECT_EQ(fills(0xFF101010u), 0) << "the window's colour";
    EXPECT_EQ(fills(0xFF202020u), 0) << "the panel's own";

    // Beyond the picture the window is painted as usual.
    picture.ui.manager.Invalidate({0, 250, 300, 260});
    picture.canvas.calls.clear();
    picture.Paint();
    EXPECT_EQ(fills(0xFF101010u), 1);
}

TEST(KeptPicture, AnyOtherChangeOfTheKeysPaintsThemAgainAndKeepsThePictureAnew) {
    struct Change {
        const char* what;
        std::function<void(Picture&)> make;
    };
    const std::vector<Change> changes = {
        {"legend", [](Picture& p) { p.keys[1]->SetText("F2"); }},
        {"assigned legend", [](Picture& p) { p.keys[1]->SetAssignedLegend("Mute"); }},
        {"marker", [](Picture& p) { p.keys[0]->SetKeyDefault(false); }},
        {"editing outline", [](Picture& p) { p.keys[0]->SetEditing(true); }},
        {"layout", [](Picture& p) { p.keys[0]->ShowLayout("jis"); }},
        {"scale", [](Picture& p) { p.ui.manager.ScaleChanged(); }},
        {"language", [](Picture& p) { p.ui.manager.ReloadTexts(); }},
        {"pointer over a key", [](Picture& p) { ui::testing::MoveTo(*p.keys[0]); }},
    };
    // Each change must stop one frame from being shown. That frame repaints the keys with text and
    // keeps them under a new version, and the frame after it is shown again.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // A fresh picture for each change, so every change starts from one kept paint and one
        // show.
        Picture picture;
        picture.Frame(0x0000FF);
        picture.Frame(0x00FF00);
        ASSERT_EQ(picture.canvas.shown, 1);
        const uint64_t before = picture.canvas.keptVersion;

        change.make(picture);
        picture.Frame(0xFF0000);
        EXPECT_EQ(picture.canvas.shown, 1) << "the kept picture is not shown";
        EXPECT_FALSE(picture.canvas.Of(DrawCall::Kind::Text).empty()) << "the keys are painted";
        EXPECT_EQ(picture.canvas.keptPaints, 2) << "and kept as they are now";
        EXPECT_NE(picture.canvas.keptVersion, before);
        picture.Frame(0xFFFF00);
        EXPECT_EQ(picture.canvas.shown, 2);
    }
}

TEST(KeptPicture, KeysThatOverlapArePaintedAsUsual) {
    Picture picture;
    // Moved to 30..60, key_1 overlaps key_0 at 10..40. From then on no picture is kept or shown,
    // and every frame draws text again.
    picture.keys[1]->SetAttribute("pos", "30,10,60,40");  // over key_0
    for (uint32_t colour : {0x0000FFu, 0x00FF00u, 0xFF0000u}) {
        picture.Frame(colour);
        EXPECT_FALSE(picture.canvas.Of(DrawCall::Kind::Text).empty());
    }
    EXPECT_EQ(picture.canvas.keptPaints, 0);
    EXPECT_EQ(picture.canvas.shown, 0);
}

TEST(KeptPicture, APictureNotWhollyRepaintedIsKeptOnTheNextPaint) {
    Picture picture;
    // Lighting one key repaints only part of the panel, so nothing can be kept. The panel then
    // asks for its whole area, and the next paint keeps it.
    picture.keys[0]->SetLightState(0x0000FF, 255, true);  // one key only
    picture.Paint();
    EXPECT_EQ(picture.canvas.keptPaints, 0);
    ASSERT_FALSE(picture.ui.host.invalidated.empty());
    EXPECT_EQ(picture.ui.host.invalidated.back(), picture.panel->GetPos()) << "asks for it all";
    picture.Paint();
    EXPECT_EQ(picture.canvas.keptPaints, 1);
    // Once kept, a light change on that key is shown from the kept picture.
    picture.keys[0]->SetLightState(0x00FF00, 255, true);
    picture.Paint();
    EXPECT_EQ(picture.canvas.shown, 1);
}

// The manager keeps lights-only invalidation apart from other invalidation until a paint clears
// both.
TEST(PaintManagerInvalidation, TellsALightsRepaintFromAnyOtherUntilThePaint) {
    HeadlessUi ui;
    ASSERT_NE(ui.Show("<VerticalLayout/>", {100, 100}), nullptr);
    ui::CPaintManagerUI& manager = ui.manager;
    RecordingCanvas canvas;
    manager.Paint(canvas, {0, 0, 100, 100});  // what the window asked for at first
    // Lights invalidated here do not count as ordinary invalidation, as the check two lines on
    // shows.
    manager.InvalidateLights({0, 0, 10, 10});
    EXPECT_TRUE(manager.LightsInvalidated({5, 5, 20, 20}));
    EXPECT_FALSE(manager.LightsInvalidated({10, 10, 20, 20}));  // shares an edge only
    EXPECT_FALSE(manager.Invalidated({0, 0, 10, 10}));
    manager.Invalidate({50, 50, 60, 60});
    EXPECT_TRUE(manager.Invalidated({55, 55, 56, 56}));
    EXPECT_FALSE(manager.Invalidated({0, 0, 50, 50}));
    // Many small pieces become one around them: never one forgotten.
    for (int i = 0; i < 40; ++i) manager.Invalidate({i, 90, i + 1, 91});
    EXPECT_TRUE(manager.Invalidated({0, 90, 1, 91}));
    EXPECT_TRUE(manager.Invalidated({55, 55, 56, 56}));
    // A paint of the whole window clears both kinds.
    manager.Paint(canvas, {0, 0, 100, 100});
    EXPECT_FALSE(manager.Invalidated({0, 0, 100, 100}));
    EXPECT_FALSE(manager.LightsInvalidated({0, 0, 100, 100}));
}

}  // namespace
}  // namespace halvorn
