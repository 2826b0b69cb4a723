// The device picture controls as the user and the device pages drive them:
// key buttons (light tint, key-set marker, double click), the picture
// panel's rubber-band selection, the hand image and macro buttons, and how
// the skin's layouts reach them through the factory.

#include "controls/picture_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/device_key_button.h"
#include "controls/hand_img_button.h"
#include "controls/hand_img_select_button.h"
#include "controls/redio_macro_button.h"
#include "controls/select_panel.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

using ui::Point;
using ui::Rect;
using ui::testing::DrawCall;
using ui::testing::HeadlessUi;
using ui::testing::RecordingCanvas;
using Kind = ui::HostInput::Kind;
using Strings = std::vector<std::string>;

// Drives the picture controls through a headless UI built from this inline layout. The layout has
// a select panel holding three floating key buttons and a label, followed by a hand image button
// and a macro button. SetUp registers the picture control classes with the context's factory
// before the layout is built, lays the tree out and turns on notification recording. Recorded
// filters the notifications, Painted lists the images drawn in one paint, and Drag sends a press,
// move and release through the manager. The tests cover attribute parsing, key painting and
// legends, layout switching, repaint requests, rubber-band selection and button clicks.
constexpr const char* kLayout = R"(
<VerticalLayout>
  <SelectPanel name="panel" height="200">
    <DeviceKeyButton name="key_0" float="true" pos="10,10,40,40" normalimage="key.png"
        LightImage="dot.png" KEYSETIMAGE="set.png" keyUnsetImage="unset.png"
        GmNameTextColor="#FF00FF" textcolor="#FF102030"/>
    <DeviceKeyButton name="key_1" float="true" pos="100,10,130,40"/>
    <DeviceKeyButton name="key_2" float="true" pos="10,50,40,80" text="Shift" textcolor="#FFE4E7EC"
        legendfont="2,1" layouts="us iso=10,50,25,80 jis=10,50,60,80" layouttext="jis=Sh"/>
    <Label name="legend" float="true" pos="200,150,260,170"/>
  </SelectPanel>
  <HandImgButton name="hand" height="30" normalimage="btn.png" hotimage="btn_hot.png"
      HandImage="/pictures/anywhere/me.png" DeleteNormalImage="del.png"
      DELETEHOTIMAGE="del_hot.png"/>
  <RedioMacroButton name="macro" height="30" normalimage="m.png" RedioImage="radio.png"/>
</VerticalLayout>)";

class PictureControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration must come before Show, because Show builds kLayout through this factory. If
        // the build fails, the builder's error is printed with the assert.
        RegisterPictureControls(ui.context.Factory());
        ASSERT_NE(ui.Show(kLayout, {300, 400}), nullptr) << ui.builder.Error();
        ui.manager.Layout();
        ui.manager.SetRecordNotifications(true);
    }

    // What the notifiers saw from named controls, without focus changes;
    // only notifications of type `only` when one is given.
    Strings Recorded(std::string_view only = {}) const {
        Strings out;
        for (const ui::TNotifyUI& n : ui.manager.Recorded()) {
            if (n.type == "setfocus" || n.type == "killfocus") continue;
            // Notifications from unnamed senders are skipped, and so are those of other types when
            // `only` is set. Each kept entry reads "type name".
            if (n.sender->GetName().empty() || (!only.empty() && n.type != only)) continue;
            out.push_back(n.type + " " + n.sender->GetName());
        }
        return out;
    }

    // The image files painted by `control`, in order.
    static Strings Painted(ui::CControlUI& control, RecordingCanvas* keep = nullptr) {
        // Paints once into a fresh canvas at the control's own position and keeps only the file
        // names of image draws. If `keep` is given, it gets a copy of the whole canvas so a test
        // can check rects, tints and other kinds of draw.
        RecordingCanvas canvas;
        control.DoPaint(canvas, control.GetPos());
        Strings files;
        for (const DrawCall& call : canvas.Of(DrawCall::Kind::Image)) files.push_back(call.text);
        if (keep) *keep = canvas;
        return files;
    }

    void Drag(Point from, Point to) {
        // The first move puts the pointer at `from` before the press, so the press, move and
        // release make one drag.
        ui::testing::Send(ui.manager, Kind::MouseMove, from);
        ui::testing::Send(ui.manager, Kind::ButtonDown, from);
        ui::testing::Send(ui.manager, Kind::MouseMove, to);
        ui::testing::Send(ui.manager, Kind::ButtonUp, to);
    }

    CDeviceKeyButtonUI& Key(int i) {
        // The layout names the keys key_0 to key_2. The result of Find is dereferenced without a
        // check.
        return *ui.Find<CDeviceKeyButtonUI>("key_" + std::to_string(i));
    }

    HeadlessUi ui;
};

TEST(PictureControlsFactory, MakesEveryClassByItsClassString) {
    ui::ControlFactory factory;
    RegisterPictureControls(factory);
    for (const char* name : {"DeviceKeyButton", "SelectPanel", "HandImgButton",
                             "HandImgSelectButton", "RedioMacroButton"}) {
        // Each class is created from its exact name and reports that name from GetClass. The
        // all-lowercase name creates it too.
        auto control = factory.Create(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->GetClass(), name);
        EXPECT_NE(factory.Create(ui::AsciiLower(name)), nullptr) << name;
    }
}

TEST_F(PictureControlsTest, AttributesIgnoreCaseAndUnknownOnesReachTheButton) {
    // The attribute names are written in mixed case in the layout (LightImage, KEYSETIMAGE,
    // keyUnsetImage) and are still read. The hand image path is kept exactly as written.
    CDeviceKeyButtonUI& key = Key(0);
    EXPECT_EQ(key.LightImage(), "dot.png");
    EXPECT_EQ(key.KeySetImage(), "set.png");
    EXPECT_EQ(key.KeyUnsetImage(), "unset.png");
    EXPECT_EQ(key.GetNormalImage(), "key.png");
    EXPECT_EQ(key.GetTextColor(), 0xFF102030u);  // gmnametextcolor changes nothing

    auto& hand = *ui.Find<CHandImgButtonUI>("hand");
    EXPECT_EQ(hand.HandImage(), "/pictures/anywhere/me.png");
    EXPECT_EQ(hand.DeleteNormalImage(), "del.png");
    EXPECT_EQ(hand.DeleteHotImage(), "del_hot.png");
    EXPECT_EQ(hand.GetHotImage(), "btn_hot.png");

    auto& macro = *ui.Find<CRedioMacroButtonUI>("macro");
    EXPECT_EQ(macro.RedioImage(), "radio.png");
    EXPECT_EQ(macro.GetNormalImage(), "m.png");
}

// --- Key buttons -------------------------------------------------------------

TEST_F(PictureControlsTest, AKeyPaintsItsStatusThenItsTintedLightThenItsMarker) {
    CDeviceKeyButtonUI& key = Key(0);
    EXPECT_EQ(Painted(key), (Strings{"key.png"}));  // unlit, default, never the unset image

    // The colour is passed as 0x00BBGGRR, and the tint comes out as opaque ARGB, so 0x00332211
    // becomes 0xFF112233.
    key.SetLightState(0x00332211, 128, true);  // red 0x11, green 0x22, blue 0x33
    key.SetKeyDefault(false);
    key.SetSelected(true);  // shows nothing
    RecordingCanvas canvas;
    // The images are drawn in a fixed order: the key's own image unlit, then the tinted light over
    // the key's full rect, then the key-set marker.
    ASSERT_EQ(Painted(key, &canvas), (Strings{"key.png", "dot.png", "set.png"}));
    const std::vector<DrawCall> images = canvas.Of(DrawCall::Kind::Image);
    EXPECT_FALSE(images[0].image.lit);
    const ui::ImageSpec& light = images[1].image;
    EXPECT_TRUE(light.lit);
    EXPECT_EQ(light.tint, 0xFF112233u);
    EXPECT_EQ(light.tintOpacity, 128);
    EXPECT_EQ(images[1].rect, key.GetPos());
    EXPECT_FALSE(images[2].image.lit);
    EXPECT_EQ(images[2].rect, key.GetPos());

    // With the light off, nothing is painted for it even at opacity 1000. With the light on, the
    // tint opacity is capped at 255.
    key.SetLightState(0xFFFFFF, 1000, false);
    EXPECT_EQ(Painted(key), (Strings{"key.png", "set.png"}));
    key.SetLightState(0xFFFFFF, 1000, true);
    Painted(key, &canvas);
    EXPECT_EQ(canvas.Of(DrawCall::Kind::Image)[1].image.tintOpacity, 255);
}

TEST_F(PictureControlsTest, AnUntouchedKeyTintsItsLightRedAtTheDefaultLevel) {
    CDeviceKeyButtonUI& key = Key(0);
    // Passing back the key's own LightColor and LightOpacity shows the untouched defaults: a red
    // tint at level 200.
    key.SetLightState(key.LightColor(), key.LightOpacity(), true);
    RecordingCanvas canvas;
    Painted(key, &canvas);
    const ui::ImageSpec light = canvas.Of(DrawCall::Kind::Image).at(1).image;
    EXPECT_EQ(light.tint, 0xFFFF0000u);
    EXPECT_EQ(light.tintOpacity, 200);
}

TEST_F(PictureControlsTest, WithoutALightImageTheColourItselfShows) {
    // key_1 has no images. What it paints depends on its name, so the test renames it. As light_1
    // it fills a rounded rect over its whole area with alpha 0x80 (from opacity 128) and colour
    // 0x112233.
    CDeviceKeyButtonUI& dot = Key(1);
    dot.SetName("light_1");
    dot.SetLightState(0x00332211, 128, true);
    RecordingCanvas canvas;
    Painted(dot, &canvas);
    const auto fills = canvas.Of(DrawCall::Kind::FillRound);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].color, 0x80112233u);
    EXPECT_EQ(fills[0].rect, dot.GetPos());

    dot.SetName("key_1");  // a key: a rim and an underglow, the legend stays readable
    RecordingCanvas keyCanvas;
    Painted(dot, &keyCanvas);
    ASSERT_EQ(keyCanvas.Of(DrawCall::Kind::FillRound).size(), 1u);
    EXPECT_LT(keyCanvas.Of(DrawCall::Kind::FillRound)[0].rect.Height(), dot.GetPos().Height() / 2);
    EXPECT_FALSE(keyCanvas.Of(DrawCall::Kind::Border).empty());

    dot.SetLightState(0x00332211, 0, true);  // opacity 0: nothing
    RecordingCanvas darkCanvas;
    Painted(dot, &darkCanvas);
    EXPECT_TRUE(darkCanvas.Of(DrawCall::Kind::FillRound).empty());
}

TEST_F(PictureControlsTest, AKeyWithANewFunctionShowsItInTheAccentColourAndRepaintsAtOnce) {
    // key_2 starts with its own text in its own text colour.
    CDeviceKeyButtonUI& key = Key(2);
    auto texts = [&] {
        RecordingCanvas canvas;
        key.DoPaint(canvas, key.GetPos());
        std::vector<std::pair<std::string, ui::Color>> out;
        for (const DrawCall& call : canvas.Of(DrawCall::Kind::Text)) {
            out.emplace_back(call.text, call.color);
        }
        return out;
    };
    using Texts = std::vector<std::pair<std::string, ui::Color>>;
    EXPECT_EQ(texts(), (Texts{{"Shift", 0xFFE4E7ECu}}));

    ui.host.invalidated.clear();
    // Assigning a legend asks for a repaint of just the key's rect, and paints that legend in
    // 0xFF4C9EFF.
    key.SetAssignedLegend("Play");
    EXPECT_EQ(ui.host.invalidated, (std::vector<Rect>{key.GetPos()}));
    EXPECT_EQ(texts(), (Texts{{"Play", 0xFF4C9EFFu}}));
    EXPECT_EQ(key.CapText(), "Play");
    EXPECT_EQ(key.GetFont(), -1);  // the legend's font only while it paints
    // The layout gives key_2 legendfont="2,1", and fonts 1 and 2 are registered here with sizes 6
    // and 9. A one-character legend must paint in a larger font than a word.
    ui.manager.AddFont(1, {.face = "Noto Sans", .size = 6});
    ui.manager.AddFont(2, {.face = "Noto Sans", .size = 9});
    auto fontOf = [&](std::string_view legend) {
        key.SetAssignedLegend(legend);
        RecordingCanvas canvas;
        key.DoPaint(canvas, key.GetPos());
        return canvas.Of(DrawCall::Kind::Text).at(0).font;
    };
    // A character large, a word small.
    EXPECT_GT(fontOf("B").size, fontOf("Play").size);

    // An empty legend brings back the key's own text and colour.
    key.SetAssignedLegend("");
    EXPECT_EQ(texts(), (Texts{{"Shift", 0xFFE4E7ECu}}));
    EXPECT_EQ(key.CapText(), "Shift");
}

TEST_F(PictureControlsTest, AKeyMovesToItsPlaceAndLegendInEachLayout) {
    // The layouts attribute gives iso and jis their own rects, and "us" is given without a rect,
    // so it uses the key's pos. layouttext gives jis the text "Sh". Switching back to us restores
    // both the position and the original text.
    CDeviceKeyButtonUI& key = Key(2);
    EXPECT_TRUE(key.ShowLayout("iso"));
    EXPECT_EQ(key.GetFloatPos(), (Rect{10, 50, 25, 80}));
    EXPECT_TRUE(key.ShowLayout("jis"));
    EXPECT_EQ(key.GetFloatPos(), (Rect{10, 50, 60, 80}));
    EXPECT_EQ(key.GetText(), "Sh");
    EXPECT_TRUE(key.ShowLayout("us"));
    EXPECT_EQ(key.GetFloatPos(), (Rect{10, 50, 40, 80}));
    EXPECT_EQ(key.GetText(), "Shift");
    // Not a key of that layout: it stays as it is.
    EXPECT_FALSE(key.ShowLayout("abnt"));
    EXPECT_EQ(key.GetFloatPos(), (Rect{10, 50, 40, 80}));
    // A key that names no layouts is a key of every layout.
    EXPECT_TRUE(Key(1).ShowLayout("jis"));
    EXPECT_EQ(Key(1).GetFloatPos(), (Rect{100, 10, 130, 40}));
}

TEST_F(PictureControlsTest, AKeyChangedBackToItsDefaultLosesItsMarkerAtOnce) {
    // SetKeyDefault asks for a repaint only when the value actually changes, and repainting as
    // default removes the set marker.
    CDeviceKeyButtonUI& key = Key(0);
    ui.host.invalidated.clear();
    key.SetKeyDefault(true);  // no change: no repaint
    EXPECT_TRUE(ui.host.invalidated.empty());

    key.SetKeyDefault(false);
    EXPECT_EQ(ui.host.invalidated, (std::vector<Rect>{key.GetPos()}));
    ui.host.invalidated.clear();
    key.SetKeyDefault(false);
    EXPECT_TRUE(ui.host.invalidated.empty());

    key.SetKeyDefault(true);
    EXPECT_EQ(ui.host.invalidated, (std::vector<Rect>{key.GetPos()}));
    EXPECT_EQ(Painted(key), (Strings{"key.png"}));
}

TEST_F(PictureControlsTest, ADoubleClickPushesTheKeyAndSendsDbclick) {
    CDeviceKeyButtonUI& key = Key(0);
    // After a normal click, a double click pushes the key and the following button release lets it
    // go. The recorded notifications show the release sends a second click.
    const Point at = ui::testing::CentreOf(key);
    ASSERT_TRUE(ui::testing::Click(key));
    ui::testing::Send(ui.manager, Kind::DoubleClick, at);
    EXPECT_TRUE(key.IsPushed());
    ui::testing::Send(ui.manager, Kind::ButtonUp, at);
    EXPECT_FALSE(key.IsPushed());
    EXPECT_EQ(Recorded(),
              (Strings{"msenter key_0", "click key_0", "dbclick key_0", "click key_0"}));

    // A disabled key takes no double click.
    key.SetEnabled(false);
    // The event goes straight to the disabled key, and the notification count staying at 4 shows
    // it sent nothing.
    ui::UIEvent event{.type = ui::UIEventType::DoubleClick, .point = at};
    key.DoEvent(event);
    EXPECT_FALSE(key.IsPushed());
    EXPECT_EQ(Recorded().size(), 4u);
}

// --- Rubber-band selection ----------------------------------------------------

TEST_F(PictureControlsTest, ADraggedRectangleSelectsTheKeysItOverlaps) {
    // key_0 covers x and y 10..39 (40 is outside).
    struct Case {
        const char* what;
        Point from;
        Point to;
        bool selected;
    };
    // A drag must overlap at least one pixel of the key: ending at 39 reaches key_0, while ending
    // at 40 only touches its edge. Each case first sets the opposite selection so the drag has to
    // change it. key_1, at x 100 to 129, is never reached.
    const Case cases[] = {
        {"one pixel of its corner", {50, 50}, {39, 39}, true},
        {"only its corner point", {50, 50}, {40, 40}, false},
        {"only its right edge", {60, 5}, {40, 30}, false},
        {"one pixel column", {60, 5}, {39, 30}, true},
        {"dragged up and to the left over it", {20, 45}, {5, 5}, true},
        {"below it", {0, 45}, {60, 60}, false},
    };
    for (const Case& c : cases) {
        Key(0).SetSelected(!c.selected);
        Drag(c.from, c.to);
        EXPECT_EQ(Key(0).IsSelected(), c.selected) << c.what;
        EXPECT_FALSE(Key(1).IsSelected()) << c.what;
    }
}

TEST_F(PictureControlsTest, ReleasingADragSelectsAnewAndReportsTheEnd) {
    auto& panel = *ui.Find<CSelectPanelUI>("panel");
    // The panel keeps the rectangle as it was dragged, and the drag has ended once the button is
    // released.
    Drag({5, 5}, {150, 60});
    EXPECT_TRUE(Key(0).IsSelected());
    EXPECT_TRUE(Key(1).IsSelected());
    EXPECT_EQ(panel.Selection(), (Rect{5, 5, 150, 60}));
    EXPECT_FALSE(panel.IsDragging());

    // Dragged from 150,60 to 120,20, the rectangle covers x 120 to 150 and y 20 to 60. That
    // overlaps key_1 only, and the new drag replaces the old selection instead of adding to it.
    // Each release sends one click_select_end from the panel.
    Drag({150, 60}, {120, 20});  // only key_1 now
    EXPECT_FALSE(Key(0).IsSelected());
    EXPECT_TRUE(Key(1).IsSelected());
    EXPECT_EQ(Recorded("click_select_end"),
              (Strings{"click_select_end panel", "click_select_end panel"}));
}

TEST_F(PictureControlsTest, APressAndReleaseWithoutMovingSelectsNothing) {
    Key(0).SetSelected(true);
    const Point at{50, 50};
    // A press and release at the same point leaves the current selection as it is and sends no end
    // notification.
    ui::testing::Send(ui.manager, Kind::MouseMove, at);
    ui::testing::Send(ui.manager, Kind::ButtonDown, at);
    ui::testing::Send(ui.manager, Kind::ButtonUp, at);
    EXPECT_TRUE(Key(0).IsSelected());
    EXPECT_FALSE(Key(1).IsSelected());
    EXPECT_EQ(Recorded("click_select_end"), Strings{});

    // Nor does a later move without the button.
    ui::testing::Send(ui.manager, Kind::MouseMove, {150, 60});
    EXPECT_FALSE(ui.Find<CSelectPanelUI>("panel")->IsDragging());
}

TEST_F(PictureControlsTest, ADisabledPanelStartsNoSelection) {
    auto& panel = *ui.Find<CSelectPanelUI>("panel");
    panel.SetEnabled(false);
    // The events go straight to the disabled panel, so nothing is selected and nothing is
    // recorded.
    for (auto type :
         {ui::UIEventType::ButtonDown, ui::UIEventType::MouseMove, ui::UIEventType::ButtonUp}) {
        ui::UIEvent event{.type = type, .point = {5, 5}};
        panel.DoEvent(event);
    }
    EXPECT_FALSE(Key(0).IsSelected());
    EXPECT_TRUE(Recorded().empty());
}

// --- Hand image and macro buttons --------------------------------------------

TEST_F(PictureControlsTest, AHandImageButtonShowsItsPictureFromAnyPathAndClicks) {
    // The hand button paints its button image first, then the hand picture over its full rect.
    auto& hand = *ui.Find<CHandImgButtonUI>("hand");
    RecordingCanvas canvas;
    EXPECT_EQ(Painted(hand, &canvas), (Strings{"btn.png", "/pictures/anywhere/me.png"}));
    EXPECT_EQ(canvas.Of(DrawCall::Kind::Image)[1].rect, hand.GetPos());

    ASSERT_TRUE(ui::testing::Click(hand));
    // After the click the pointer is still over the button, so the hot image is painted. Moving to
    // 250,395 leaves it, which adds msleave.
    EXPECT_EQ(Painted(hand), (Strings{"btn_hot.png", "/pictures/anywhere/me.png"}));
    ui::testing::Send(ui.manager, Kind::MouseMove, {250, 395});  // off every button
    EXPECT_EQ(Recorded(), (Strings{"msenter hand", "click hand", "msleave hand"}));
}

TEST_F(PictureControlsTest, AMacroButtonIsAPlainButton) {
    auto& macro = *ui.Find<CRedioMacroButtonUI>("macro");
    // Only the normal image is painted, and the radio image named in the layout is not drawn.
    EXPECT_EQ(Painted(macro), (Strings{"m.png"}));
    ASSERT_TRUE(ui::testing::Click(macro));
    EXPECT_EQ(Recorded(), (Strings{"msenter macro", "click macro"}));
}

}  // namespace
}  // namespace halvorn
