// The keyboard page's picture as the program builds it from the skin: one
// key button per key, one light per light index, laid out like a keyboard.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/device_key_button.h"
#include "controls/picture_controls.h"
#include "controls/select_panel.h"
#include "models/keyboard_keys.h"
#include "platform/ui/builder.h"
#include "platform/ui/container.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

using ui::CControlUI;
using ui::Rect;

// Only indices below this can have a button. The 4 indices here whose factory code is an empty
// cell have none, which leaves the 122 buttons checked below.
constexpr int kKeyButtons = 126;  // indices with key assignments
// One light per key index, including indices past kKeyButtons that have only a dot.
constexpr int kLights = keyboard::kKeyIndexCount;
constexpr int kPictureWidth = 760;  // what the 800-pixel main window leaves for it
constexpr int kPictureHeight = 260;

// The index after `prefix`, or -1.
int IndexAfter(std::string_view text, std::string_view prefix) {
    // Returns -1 when the prefix is missing or nothing follows it, so "key_" alone is not index 0.
    if (!text.starts_with(prefix) || text.size() == prefix.size()) return -1;
    int index = 0;
    for (char c : text.substr(prefix.size())) {
        // Any non-digit rejects the whole name, so "key_1a" gives -1, not 1. The index > 1000
        // check runs before each multiply and keeps long digit runs from overflowing int. Leading
        // zeros are read through, so "light_07" gives 7.
        if (c < '0' || c > '9' || index > 1000) return -1;
        index = index * 10 + (c - '0');
    }
    return index;
}

bool Overlap(const Rect& a, const Rect& b) {
    // The comparisons are strict, so two buttons that only share an edge, where a.right == b.left,
    // do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The panels are built by the main window; here they stand as empty
// containers, so that only the picture's own problems show.
class PanelStandIns : public ui::IDialogBuilderCallback {
public:
    std::unique_ptr<CControlUI> CreateControl(std::string_view className) override {
        // Any class name ending in "UI" becomes an empty container, so the page builds without the
        // panels' own code; other names get null.
        if (className.ends_with("UI")) return std::make_unique<ui::CContainerUI>();
        return nullptr;
    }
};

class KeyboardPageLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before Create, so the builder knows the key button class when the XML names
        // it.
        RegisterPictureControls(ui_.context.Factory());
        ui_.context.SetSkinFolder(halvorn::testing::ShippedSkin());
        std::unique_ptr<CControlUI> root =
            builder_.Create("XML\\DeviceXml\\keyboarddevice.xml", &panels_, ui_.manager);
        ASSERT_TRUE(root) << builder_.Error();
        // The root can be built while the builder still records an error, so an empty error text
        // is checked separately.
        EXPECT_EQ(builder_.Error(), "");
        ui_.manager.AttachDialog(std::move(root));
        // A client size larger than the picture, so the layout pass gives every button a position.
        ui_.manager.SetClientSize({1000, 640});
        picture_ = ui_.Find<CSelectPanelUI>("keyboard_device_key_light");
        ASSERT_NE(picture_, nullptr);

        for (int i = 0; i < picture_->GetCount(); ++i) {
            auto* button = dynamic_cast<CDeviceKeyButtonUI*>(picture_->GetItemAt(i));
            ASSERT_NE(button, nullptr) << "child " << i << " is not a DeviceKeyButton";
            // A key_k name makes the button key k. A second button with the same index fails
            // through emplace returning false.
            if (int k = IndexAfter(button->GetName(), "key_"); k >= 0) {
                EXPECT_TRUE(keys_.emplace(k, button).second) << "key_" << k << " twice";
            }
            // A light index comes from the name or from the user data. A button named key_k can
            // therefore also carry light_k in its user data.
            for (std::string_view text : {button->GetName(), button->GetUserData()}) {
                if (int k = IndexAfter(text, "light_"); k >= 0) {
                    EXPECT_TRUE(lights_.emplace(k, button).second) << "light_" << k << " twice";
                }
            }
        }
    }

    // at() throws for an index with no button, so callers check Shown first.
    Rect Pos(int key) const { return keys_.at(key)->GetPos(); }

    // The picture as the page shows a keyboard of `layout` that has every
    // key of it: the keys of the layout where it has them, the others hidden.
    void ShowLayout(std::string_view layout) {
        // Only key buttons are toggled; standalone dots keep their visibility. Layout has to run
        // afterwards so positions match the new visibility.
        for (const auto& [k, button] : keys_) button->SetVisible(button->ShowLayout(layout));
        ui_.manager.Layout();
    }
    // Unlike Pos, this returns false for an index with no button instead of throwing.
    bool Shown(int key) const { return keys_.count(key) && keys_.at(key)->IsVisible(); }

    ui::testing::HeadlessUi ui_;
    PanelStandIns panels_;
    ui::CDialogBuilder builder_;
    CSelectPanelUI* picture_ = nullptr;
    std::map<int, CDeviceKeyButtonUI*> keys_;
    std::map<int, CDeviceKeyButtonUI*> lights_;
};

TEST_F(KeyboardPageLayoutTest, EveryKeyHasOneButtonAndEveryLightOneDot) {
    const auto& codes = keyboard::KeyCodeTable();
    for (int k = 0; k < kKeyButtons; ++k) {
        // Indices whose factory code packs to 0x200000 must have no button, and every other index
        // below kKeyButtons exactly one.
        const bool realKey = codes[static_cast<std::size_t>(k)].Packed() != 0x200000;
        EXPECT_EQ(keys_.count(k), realKey ? 1u : 0u) << "key_" << k;
        if (realKey && keys_.count(k)) {
            // The key carries its own light.
            EXPECT_EQ(lights_.count(k) ? lights_.at(k) : nullptr, keys_.at(k)) << "key_" << k;
        }
    }
    // The map keys are distinct. With 122 entries all below kKeyButtons, and kLights lights whose
    // highest index is kLights - 1, every light index from 0 up is present exactly once.
    EXPECT_EQ(keys_.size(), 122u);
    EXPECT_TRUE(keys_.empty() || keys_.rbegin()->first < kKeyButtons);
    ASSERT_EQ(lights_.size(), static_cast<std::size_t>(kLights));
    EXPECT_EQ(lights_.rbegin()->first, kLights - 1);
}

constexpr std::string_view kLayouts[] = {"us", "iso", "jis"};

TEST_F(KeyboardPageLayoutTest, ButtonsFitThePictureWithoutOverlappingInEveryLayout) {
    // The picture's fixed size must fit the room the main window leaves, and its frame must equal
    // that size, so a button inside the frame is inside the page's room.
    EXPECT_LE(picture_->GetFixedWidth(), kPictureWidth);
    EXPECT_LE(picture_->GetFixedHeight(), kPictureHeight);
    const Rect frame = picture_->GetPos();
    EXPECT_EQ(frame.right - frame.left, picture_->GetFixedWidth());
    EXPECT_EQ(frame.bottom - frame.top, picture_->GetFixedHeight());

    for (std::string_view layout : kLayouts) {
        SCOPED_TRACE(layout);
        ShowLayout(layout);
        std::vector<std::pair<std::string, Rect>> placed;
        for (int i = 0; i < picture_->GetCount(); ++i) {
            CControlUI* button = picture_->GetItemAt(i);
            EXPECT_TRUE(button->IsFloat()) << button->GetName();
            // Hidden buttons belong to other layouts and may share space with shown ones, so only
            // visible buttons are placed and compared. The float check above still covers every
            // child.
            if (!button->IsVisible()) continue;
            const Rect r = button->GetPos();
            // Also rejects empty or inverted rectangles, which would pass the overlap test without
            // covering anything.
            EXPECT_TRUE(r.left >= frame.left && r.top >= frame.top && r.right <= frame.right &&
                        r.bottom <= frame.bottom && r.left < r.right && r.top < r.bottom)
                << button->GetName() << " outside the picture";
            // Each visible button is checked against every one placed before it, so each pair is
            // compared once.
            for (const auto& [name, other] : placed) {
                EXPECT_FALSE(Overlap(r, other)) << button->GetName() << " overlaps " << name;
            }
            placed.emplace_back(button->GetName(), r);
        }
    }
}

// (a, b): key a is left of key b on the same row, or above it in the same
// block, by their factory key indices.
struct Pair {
    int a;
    int b;
    const char* what;
};

// Where every layout agrees.
const Pair kLeftOf[] = {
    {0, 1, "Esc, F1"},
    {12, 13, "F12, Print Screen"},
    {21, 22, "grave, 1"},
    {43, 44, "Q, W"},
    {51, 52, "O, P"},
    {53, 54, "[, ]"},
    {63, 64, "Caps, A"},
    {73, 74, "semicolon, quote"},
    {94, 95, "slash, Shift"},
    {107, 108, "Alt, Space"},
    {109, 125, "Alt Gr, Win"},
    {125, 110, "Win, Fn"},
    {110, 111, "Fn, Menu"},
    {113, 114, "Left, Down"},
    {114, 115, "Down, Right"},
    {34, 35, "Backspace, Insert"},
    {37, 38, "Page Up, Num Lock"},
    {116, 117, "KP 0, KP ."},
};
// Above here also means in the same column, which the test checks by horizontal overlap of the two
// rectangles rather than by equal left edges.
const Pair kAbove[] = {
    {1, 23, "F1, 2"},           {23, 44, "2, W"},          {44, 65, "W, S"},
    {65, 86, "S, X"},           {36, 57, "Home, End"},     {96, 114, "Up, Down"},
    {38, 59, "Num Lock, KP 7"}, {59, 76, "KP 7, KP 4"},    {76, 97, "KP 4, KP 1"},
    {97, 116, "KP 1, KP 0"},    {120, 38, "M1, Num Lock"}, {124, 41, "M5, KP -"},
    {16, 35, "GM, Insert"},
};

// What each layout has of its own.
struct LayoutPairs {
    std::string_view layout;
    std::vector<Pair> leftOf;
    std::vector<Pair> above;
    std::vector<int> wide;  // wider than a letter
};
// Every key named in a layout's pairs must be shown in that layout, since each pair asserts both
// keys visible. For example, backslash 55 appears only in the US pairs.
const LayoutPairs kOwnPairs[] = {
    {"us",
     {{33, 34, "=, Backspace"},
      {54, 55, "], backslash"},
      {74, 75, "quote, Enter"},
      {84, 85, "Shift, Z"}},
     {{34, 55, "Backspace, backslash"},
      {55, 75, "backslash, Enter"},
      {119, 118, "KP +, KP Enter"},
      {86, 108, "X, Space"}},
     {34, 42, 55, 63, 75, 84, 95, 116}},
    {"iso",
     {{33, 34, "=, Backspace"},
      {74, 62, "quote, ISO hash"},
      {84, 102, "Shift, ISO"},
      {102, 85, "ISO, Z"}},
     {{34, 75, "Backspace, Enter"}, {119, 118, "KP +, KP Enter"}, {86, 108, "X, Space"}},
     {34, 42, 63, 75, 84, 95, 116}},
    {"jis",
     {{33, 101, "=, Yen"},
      {101, 34, "Yen, Backspace"},
      {74, 62, "quote, JIS ]"},
      {94, 100, "slash, Ro"},
      {100, 95, "Ro, Shift"},
      {107, 80, "Alt, Muhenkan"},
      {80, 108, "Muhenkan, Space"},
      {108, 79, "Space, Henkan"},
      {79, 83, "Henkan, Kana"},
      {83, 109, "Kana, Alt Gr"},
      {82, 81, "Lang2, Lang1"}},
     {{119, 103, "KP +, KP ,"},
      {103, 118, "KP ,, KP Enter"},
      {82, 21, "Lang2, grave"},
      {88, 108, "V, Space"}},
     {42, 63, 75, 84, 95, 116}},
};

TEST_F(KeyboardPageLayoutTest, KeysSitWhereTheyAreOnAKeyboardOfEachLayout) {
    for (const LayoutPairs& own : kOwnPairs) {
        SCOPED_TRACE(own.layout);
        ShowLayout(own.layout);
        // The shared pairs are copied and each layout's own pairs appended, so the shared pairs
        // are checked again after every ShowLayout.
        std::vector<Pair> leftOf(std::begin(kLeftOf), std::end(kLeftOf));
        leftOf.insert(leftOf.end(), own.leftOf.begin(), own.leftOf.end());
        for (const Pair& p : leftOf) {
            ASSERT_TRUE(Shown(p.a) && Shown(p.b)) << p.what;
            // Same row means equal tops, with a's right edge at or before b's left edge.
            EXPECT_LE(Pos(p.a).right, Pos(p.b).left) << p.what;
            EXPECT_EQ(Pos(p.a).top, Pos(p.b).top) << p.what;
        }
        std::vector<Pair> above(std::begin(kAbove), std::end(kAbove));
        above.insert(above.end(), own.above.begin(), own.above.end());
        for (const Pair& p : above) {
            ASSERT_TRUE(Shown(p.a) && Shown(p.b)) << p.what;
            EXPECT_LE(Pos(p.a).bottom, Pos(p.b).top) << p.what;
            EXPECT_LT(Pos(p.b).left, Pos(p.a).right) << p.what;  // the same column
            EXPECT_LT(Pos(p.a).left, Pos(p.b).right) << p.what;
        }
        // The wide keys are wider than a letter, and the space bar widest of all.
        auto width = [&](int key) { return Pos(key).right - Pos(key).left; };
        // Q, index 43, is the reference letter width.
        for (int wide : own.wide) EXPECT_GT(width(wide), width(43)) << wide;
        for (const auto& [k, button] : keys_) {
            if (k != 108 && button->IsVisible()) {
                // Every other visible key in each layout must be narrower than the space bar,
                // index 108.
                EXPECT_LT(width(k), width(108)) << k;
            }
        }
        // Keypad Enter spans two rows.
        EXPECT_EQ(Pos(118).bottom, Pos(117).bottom);
        EXPECT_EQ(Pos(118).top, Pos(99).top);
    }
}

TEST_F(KeyboardPageLayoutTest, EachLayoutHasItsOwnKeysOnly) {
    struct Own {
        std::string_view layout;
        std::vector<int> keys;
        std::vector<int> not_;
        bool tallEnter;
    };
    // JIS before US, so that US shows the keys come back from JIS.
    const Own layouts[] = {
        {"iso", {62, 102}, {55, 79, 80, 81, 82, 83, 100, 101, 103}, true},
        {"jis", {62, 79, 80, 81, 82, 83, 100, 101, 103}, {55, 102}, true},
        {"us", {55}, {62, 102, 79, 80, 81, 82, 83, 100, 101, 103}, false},
    };
    for (const Own& own : layouts) {
        SCOPED_TRACE(own.layout);
        ShowLayout(own.layout);
        for (int k : own.keys) EXPECT_TRUE(Shown(k)) << k;
        for (int k : own.not_) EXPECT_FALSE(Shown(k)) << k;
        // The short JIS Backspace has a short legend; the others have theirs back.
        EXPECT_EQ(keys_.at(34)->GetText(), own.layout == "jis" ? "BS" : "Backspace");
        // Enter over the Tab and Caps rows, or on the Caps row alone.
        EXPECT_EQ(Pos(75).top, own.tallEnter ? Pos(42).top : Pos(63).top);
        // In every layout Enter ends on the Caps row.
        EXPECT_EQ(Pos(75).bottom, Pos(63).bottom);
    }
}

TEST_F(KeyboardPageLayoutTest, ThePictureStartsAsTheUsLayout) {
    for (const auto& [k, button] : keys_) {
        // Checked before any ShowLayout call, straight from the skin as built.
        EXPECT_EQ(button->IsVisible(), button->ShowLayout("us")) << "key_" << k;
    }
}

TEST_F(KeyboardPageLayoutTest, KeysShowALegendAndStandaloneDotsAreNotKeys) {
    for (const auto& [k, button] : keys_) {
        // The space bar, 108, alone may have no legend.
        if (k != 108) {
            EXPECT_FALSE(button->GetText().empty()) << "key_" << k;
        }
    }
    ASSERT_TRUE(keys_.count(43) && keys_.count(0));
    EXPECT_EQ(keys_.at(43)->GetText(), "Q");
    EXPECT_EQ(keys_.at(0)->GetText(), "Esc");
    for (const auto& [k, dot] : lights_) {
        // Lights that are also keys are skipped. The remaining dots must be named light_k
        // themselves, not reached through a key's user data, and must take no mouse input.
        if (keys_.count(k)) continue;
        EXPECT_EQ(dot->GetName(), "light_" + std::to_string(k));
        EXPECT_FALSE(dot->IsMouseEnabled()) << "light_" << k;
    }
}

}  // namespace
}  // namespace halvorn
