// The keyboard page's picture of the skin, for keyboards of each layout:
// the page shows the keys of the layout the keyboard reports, where that
// layout has them, and only the keys the keyboard has.

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/device_key_button.h"
#include "models/keyboard_device.h"
#include "platform/ui/container.h"
#include "tests/support/keyboard_page.h"

namespace halvorn {
namespace {

using keyboard::BoardLayout;
using testing::KeyboardPageTest;

// Key indices by their factory code.
constexpr int kBackslash = 55;
constexpr int kNonUsHash = 62;
constexpr int kNonUsBackslash = 102;
constexpr int kHenkan = 79;
constexpr int kRo = 100;
constexpr int kYen = 101;
// The following keys are not layout keys; the shape test uses them as reference positions.
constexpr int kTab = 42;
constexpr int kCaps = 63;
constexpr int kEnter = 75;
constexpr int kLeftShift = 84;
constexpr int kZ = 85;
constexpr int kSpace = 108;

// One suite parameter holds the options given to the emulated keyboard, the layout the page must
// report, the keys that must and must not be visible, and whether Enter is tall.
struct PictureCase {
    const char* name;
    vdev::KeyboardOptions options;
    BoardLayout shown;
    std::vector<int> present;  // among the layout keys, shown
    std::vector<int> absent;   // hidden
    // When true, Enter's top must line up with Tab's row; when false, with the Caps row.
    bool tallEnter;
};

// gtest prints a parameter through this hook, so a failure names the case instead of dumping its
// bytes.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class KeyboardPictureTest : public KeyboardPageTest,
                            public ::testing::WithParamInterface<PictureCase> {
protected:
    // The options have to reach the base constructor, because the emulated keyboard is built from
    // them before SetUp. GetParam is already usable in a parameterized fixture's constructor.
    KeyboardPictureTest() : KeyboardPageTest(GetParam().options) {
        picture = testing::SkinPictureXml();
    }

    // A failed assertion here returns before the base SetUp and Connect run. The manual Layout
    // call gives every button its real position before the tests read GetPos.
    void SetUp() override {
        ASSERT_FALSE(picture.empty());
        KeyboardPageTest::SetUp();
        Connect();
        ui.manager.Layout();
    }

    // Throws instead of returning null, so a missing button fails the test rather than being
    // dereferenced.
    CDeviceKeyButtonUI& Key(int index) {
        CDeviceKeyButtonUI* button = device->KeyButton(index);
        if (button == nullptr) throw std::runtime_error("no key " + std::to_string(index));
        return *button;
    }
    ui::Rect Pos(int index) { return Key(index).GetPos(); }
};

TEST_P(KeyboardPictureTest, ShowsTheKeysTheKeyboardHasInItsLayout) {
    const PictureCase& c = GetParam();
    EXPECT_EQ(device->BoardLayoutShown(), c.shown);
    // Each key of the picture shows exactly when the keyboard has it.
    const auto& codes = keyboard::KeyCodeTable();
    // Indices whose code is kNoKeyCode are skipped. Any other key missing from the picture is
    // allowed only if the firmware lacks it. A key that is present must be visible exactly when
    // the firmware has it.
    for (int k = 0; k < 126; ++k) {
        if (codes[static_cast<std::size_t>(k)] == keyboard::kNoKeyCode) continue;
        const bool has = kb.Firmware([k](auto& fw) { return fw.HasKey(k); });
        if (device->KeyButton(k) == nullptr) {
            EXPECT_FALSE(has) << "the keyboard has key " << k << ", the picture has not";
            continue;
        }
        EXPECT_EQ(Key(k).IsVisible(), has) << "key " << k;
    }
    // The case lists then pin the layout-specific keys by name.
    for (int k : c.present) EXPECT_TRUE(Key(k).IsVisible()) << "key " << k;
    for (int k : c.absent) EXPECT_FALSE(Key(k).IsVisible()) << "key " << k;
}

TEST_P(KeyboardPictureTest, TheShownKeysAndDotsNeitherOverlapNorLeaveThePicture) {
    ui::CControlUI* area = ui.Find<ui::CControlUI>("keyboard_device_key_light");
    ASSERT_NE(area, nullptr);
    auto* panel = dynamic_cast<ui::CContainerUI*>(area);
    ASSERT_NE(panel, nullptr);
    const ui::Rect frame = panel->GetPos();
    std::vector<std::pair<std::string, ui::Rect>> shown;
    // Hidden children are ignored. Each visible child must lie inside the panel and overlap none
    // checked before it, so n visible children give n(n-1)/2 pair checks.
    for (int i = 0; i < panel->GetCount(); ++i) {
        ui::CControlUI* c = panel->GetItemAt(i);
        if (!c->IsVisible()) continue;
        const ui::Rect r = c->GetPos();
        EXPECT_TRUE(r.left >= frame.left && r.right <= frame.right && r.top >= frame.top &&
                    r.bottom <= frame.bottom)
            << c->GetName();
        for (const auto& [name, other] : shown) {
            // The strict comparisons make the intervals half-open, so two keys that only share an
            // edge do not count as overlapping.
            const bool overlap = r.left < other.right && other.left < r.right &&
                                 r.top < other.bottom && other.top < r.bottom;
            EXPECT_FALSE(overlap) << c->GetName() << " overlaps " << name;
        }
        shown.emplace_back(c->GetName(), r);
    }
}

TEST_P(KeyboardPictureTest, EnterAndShiftHaveTheLayoutsShape) {
    const PictureCase& c = GetParam();
    // A tall Enter starts on the Tab row and a flat one on the Caps row, but both end at the
    // bottom of Caps.
    EXPECT_EQ(Pos(kEnter).top, c.tallEnter ? Pos(kTab).top : Pos(kCaps).top);
    EXPECT_EQ(Pos(kEnter).bottom, Pos(kCaps).bottom);
    // The left Shift reaches the Z key unless the ISO key sits between.
    const bool isoKey = Key(kNonUsBackslash).IsVisible();
    // Shift counts as stopping short only when its right edge lies more than 10 units left of Z.
    // That must hold exactly when the non-US backslash key is visible.
    EXPECT_EQ(Pos(kLeftShift).right < Pos(kZ).left - 10, isoKey);
    if (isoKey) {
        EXPECT_LE(Pos(kLeftShift).right, Pos(kNonUsBackslash).left);
        EXPECT_LE(Pos(kNonUsBackslash).right, Pos(kZ).left);
    }
    // The space row must start 2 units below the left Shift.
    EXPECT_EQ(Pos(kSpace).top, Pos(kLeftShift).bottom + 2);
}

// Only the layout is set; every other keyboard option keeps its default.
vdev::KeyboardOptions Layout(vdev::BoardLayout layout) { return {.layout = layout}; }

// The last case sets no layout, yet expects US to be shown, with key 110 and the ISO key hidden.
// The name lambda makes the case name the test suffix.
INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyboardPictureTest,
    ::testing::Values(PictureCase{"US",
                                  Layout(vdev::BoardLayout::kUs),
                                  BoardLayout::kUs,
                                  {kBackslash, 110},
                                  {kNonUsHash, kNonUsBackslash, kHenkan, kRo, kYen, 103, 81, 82},
                                  false},
                      PictureCase{"ISO",
                                  Layout(vdev::BoardLayout::kIso),
                                  BoardLayout::kIso,
                                  {kNonUsHash, kNonUsBackslash},
                                  {kBackslash, kHenkan, kRo, kYen, 103, 81, 82},
                                  true},
                      PictureCase{"JIS",
                                  Layout(vdev::BoardLayout::kJis),
                                  BoardLayout::kJis,
                                  {kNonUsHash, kHenkan, 80, 81, 82, 83, kRo, kYen, 103},
                                  {kBackslash, kNonUsBackslash},
                                  true},
                      PictureCase{"UsWithoutFn",
                                  {.hasFnKey = false},
                                  BoardLayout::kUs,
                                  {kBackslash},
                                  {110, kNonUsBackslash},
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvorn
