// The mouse page's performance and pointer tabs, built from the skin, routed
// as the main window routes them and wired to a virtual mouse: what the
// tabs show from the profile and the mouse's figures, and where each change
// goes (the mouse's settings block for the DPI stages, the current stage and
// the polling rate; the profile only for the pointer options).

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "device/supported_interfaces.h"
#include "panels/performance/mouse_performance_panel.h"
#include "platform/desktop/recording_desktop_settings.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/controls/slider.h"
#include "profile/mouse_profiledata.h"
#include "tests/support/mouse_page.h"
#include "tests/support/recording_prompts.h"
#include "tests/support/source_tree.h"

namespace halvorn {
namespace {

using testing::MousePageTest;
using ui::COptionUI;
using ui::CSliderUI;

// Offsets inside one 128-byte settings block as Block returns it: the polling stage, the current
// DPI stage, and where the stage records begin. Each record is kStageBytes long, so stage 2 starts
// at 14 + 9 × 2 = 32. Within a record, the tests read byte 0 as its on/off flag, bytes 2 and 3 as
// the little-endian stage value, and bytes 6 to 8 as the red, green and blue of its colour.
constexpr std::size_t kPollingByte = 11;
constexpr std::size_t kCurrentStageByte = 12;
constexpr std::size_t kStagesAt = 14;
constexpr std::size_t kStageBytes = 9;

// What the main window does with the notifications of the shown page.
struct PerformanceRouter : ui::INotifyUI {
    // Until SetUp hands over the device, notifications are dropped. The context is rebuilt on
    // every notification, so each handled message sees the current picks queue.
    void Notify(ui::TNotifyUI& msg) override {
        if (device == nullptr) return;
        MousePerformanceContext context{&prompts, nullptr, &desktop};
        // Stands in for the colour window. Each call records the colour it was opened with, then
        // answers with the next queued pick. An empty queue answers as a cancelled window, so a
        // test that queues nothing still gets a defined reply.
        context.pickColour = [this](uint32_t initial) -> std::optional<uint32_t> {
            offered.push_back(initial);
            if (picks.empty()) return std::nullopt;
            const auto pick = picks.front();
            picks.pop_front();
            return pick;
        };
        // acted grows only when the handler reports the notification as its own.
        if (HandleMousePerformanceNotify(msg, *device, context)) ++acted;
    }
    // Not owned: it points at the base fixture's device and is set in SetUp.
    COvantisUSBDevice* device = nullptr;
    testing::RecordingPrompts prompts;
    desktop::RecordingDesktopSettings desktop;
    std::deque<std::optional<uint32_t>> picks;  // the colour window's answers
    std::vector<uint32_t> offered;              // the colours it was opened with
    int acted = 0;
};

// Builds the mouse page with both tabs and routes its notifications through router, as the main
// window would.
class MousePerformanceTest : public MousePageTest {
protected:
    // The tab layout goes into pageExtra here, ahead of the base SetUp. Tab 0 is the performance
    // include and tab 1 the pointer include, which are the indices ShowTab takes.
    MousePerformanceTest() {
        ui.context.SetSkinFolder(halvorn::testing::ShippedSkin());
        pageExtra =
            "<TabLayout name=\"tabs\" float=\"true\" pos=\"0,210,960,590\">"
            "<Include source=\"XML/DeviceXml/mouse_performance.xml\"/>"
            "<Include source=\"XML/DeviceXml/mouse_pointer.xml\"/></TabLayout>";
    }

    void SetUp() override {
        MousePageTest::SetUp();
        ASSERT_EQ(ui.builder.Error(), "");
        ui.manager.SetClientSize({1000, 640});
        InterfaceSlot slot;
        slot.kind = device_kind::kMouse;
        device->SetIdentity(slot);
        router.device = device;
        // The router is registered last, once its device is set. TearDown removes it so the
        // manager holds no pointer to it after the fixture is gone.
        ui.manager.AddNotifier(&router);
    }
    void TearDown() override { ui.manager.RemoveNotifier(&router); }

    // The page on a mouse of these figures, read as at its connection.
    void Connect(vdev::MouseOptions options = {}) {
        // Only sensorId, lowestDpi and highestStage are compared with their defaults. When any of
        // them differs, a second mouse is built from the whole options and opened in place of the
        // default one.
        std::string path = testing::kMouseProtocolPath;
        if (options.sensorId != vdev::MouseOptions{}.sensorId ||
            options.lowestDpi != vdev::MouseOptions{}.lowestDpi ||
            options.highestStage != vdev::MouseOptions{}.highestStage) {
            other = mouse.bus.Plug("other-mouse", vdev::MakeMouse(options));
            path = "virtual:other-mouse#vid_3a17&pid_6e31&mi_01&col04";
        }
        auto& protocol = device->CommandProtocol();
        // The channel is opened and marked open before Connect, which reads the mouse's figures
        // through it.
        ASSERT_TRUE(protocol.WiredChannel().Open(path, true, true, true, false));
        protocol.SetOpen(true);
        protocol.SetChannelMode(1);
        device->Connect();
    }
    void ShowTab(int page) { ui.Find<ui::CTabLayoutUI>("tabs")->SelectItem(page); }

    // Copies the 128 bytes of the mouse's active profile; for example, active profile 2 gives
    // bytes 256 to 383 of its settings memory.
    std::vector<uint8_t> Block() const {
        auto read = [](vdev::MouseFirmware& fw) {
            const auto& memory = fw.SettingsMemory();
            const std::size_t at = 128u * fw.ActiveProfile();
            return std::vector<uint8_t>(memory.begin() + static_cast<long>(at),
                                        memory.begin() + static_cast<long>(at + 128));
        };
        // When Connect plugged a second mouse, its firmware is the one the page talks to, so it is
        // read instead of the default mouse.
        if (other) {
            return other->WithFirmware(
                [&](vdev::Firmware& fw) { return read(static_cast<vdev::MouseFirmware&>(fw)); });
        }
        return mouse.Mouse(read);
    }
    // For example, stage 3 gives bytes 14 + 27 = 41 up to 49 of the block.
    std::vector<uint8_t> StageBytes(int stage) const {
        const std::vector<uint8_t> block = Block();
        const auto at =
            static_cast<long>(kStagesAt + kStageBytes * static_cast<std::size_t>(stage));
        return {block.begin() + at, block.begin() + at + static_cast<long>(kStageBytes)};
    }
    // Little-endian: bytes 0x0A, 0x00 at positions 2 and 3 give 10.
    static int StageValueOf(const std::vector<uint8_t>& bytes) { return bytes[2] | bytes[3] << 8; }

    // Loads the profile file afresh, so the result is what was written to disk, not what the page
    // holds in memory.
    CMouseProfiledata Saved() const {
        CMouseProfiledata saved;
        saved.LoadProfile(device->ProfilePath());
        return saved;
    }

    // Builds names such as DPI_slider_0; a control that is not found is reported with its name.
    template <typename T = ui::CControlUI>
    T& Numbered(const std::string& prefix, int n) {
        auto* control = ui.Find<T>(prefix + std::to_string(n));
        EXPECT_NE(control, nullptr) << prefix << n;
        return *control;
    }
    CSliderUI& Slider(int n) { return Numbered<CSliderUI>("DPI_slider_", n); }
    ui::CEditUI& Box(int n) { return Numbered<ui::CEditUI>("DPI_edit_", n); }
    COptionUI& EnableCheck(int n) { return Numbered<COptionUI>("DPI_enable_check_", n); }
    COptionUI& SelectCheck(int n) { return Numbered<COptionUI>("DPI_select_check_", n); }

    // The user types `text` into stage n's box and leaves it.
    void TypeIntoBox(int n, const std::string& text) {
        // The box is cleared first so the typed text replaces its contents. Leaving the box is
        // what commits the value.
        Box(n).SetText("");
        ASSERT_TRUE(ui::testing::TypeText(Box(n), text));
        ASSERT_TRUE(ui::testing::Leave(Box(n)));
    }

    // Stays null unless Connect plugs a second mouse.
    std::shared_ptr<vdev::VirtualDevice> other;
    PerformanceRouter router;
};

TEST_F(MousePerformanceTest, RefreshShowsTheProfilesStages) {
    Connect();
    for (const char* name : {"polling_rate_option_4", "polling_rate_option_0", "mouse_polling_card",
                             "windowdeviceset_1", "windowdeviceset_0", "mouse_scroll_card"}) {
        // The rectangles are only printed to the test output; nothing is checked on them.
        const auto r = ui.Find(name)->GetPos();
        std::printf("%s %d %d %d %d\n", name, r.left, r.top, r.right, r.bottom);
    }  // step 50, lowest 50; the default stages 6, 14, 30, 62, 126
    // Each box shows the lowest DPI plus step times the stage value, for example 50 + 50 × 6 = 350
    // for stage 0.
    const char* shown[] = {"350", "750", "1550", "3150", "6350"};
    // The stages' default colours, as ARGB, shown as each colour option's background.
    const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Box(i).GetText(), shown[i]);
        EXPECT_EQ(Slider(i).GetMaxValue(), 520);
        EXPECT_EQ(Numbered("DPI_color_option_", i).GetBkColor(), colours[i]);
        EXPECT_TRUE(EnableCheck(i).IsSelected());
        EXPECT_EQ(SelectCheck(i).IsSelected(), i == 1) << "the profile's current stage";
        EXPECT_EQ(EnableCheck(i).IsEnabled(), i != 1) << "the current stage stays on";
    }
    // The polling option, like the pointer sliders below, comes from the profile.
    EXPECT_TRUE(Numbered<COptionUI>("polling_rate_option_", 3).IsSelected());
    EXPECT_EQ(ui.Find<CSliderUI>("pointer_speed_slider")->GetValue(), 4);
    EXPECT_EQ(ui.Find<CSliderUI>("double_click_slider")->GetValue(), 6);
    EXPECT_EQ(ui.Find<CSliderUI>("scroll_speed_slider")->GetValue(), 3);
}

TEST_F(MousePerformanceTest, SliderAndBoxReachTheMouse) {
    vdev::MouseOptions options;
    options.lowestDpi = 100;  // step 50
    options.highestStage = 100;
    Connect(options);
    ShowTab(0);
    // 100 + 50 × 10 = 600 in the box, and the raw value 10 goes into the stage's bytes 2 and 3.
    ASSERT_TRUE(ui::testing::MoveSlider(Slider(0), 10));
    EXPECT_EQ(Box(0).GetText(), "600");
    EXPECT_EQ(StageValueOf(StageBytes(0)), 10);
    const std::vector<uint8_t> before = StageBytes(0);

    // 575 falls between two stages: (575 − 100) / 50 = 9.5 is taken down to 9. The box is then
    // rewritten as 100 + 50 × 9 = 550, and both the mouse and the saved profile get 9.
    TypeIntoBox(0, "575");
    EXPECT_EQ(Slider(0).GetValue(), 9);
    EXPECT_EQ(Box(0).GetText(), "550");
    EXPECT_EQ(StageValueOf(StageBytes(0)), 9);
    EXPECT_EQ(Saved().GetDpiStages()[0].DpiX(), 9);
    const std::vector<uint8_t> after = StageBytes(0);
    // Bytes 4 to 8 are compared, that is, the part after the value bytes, colour included.
    EXPECT_EQ(std::vector(after.begin() + 4, after.end()),
              std::vector(before.begin() + 4, before.end()))
        << "only the stage value moved";

    TypeIntoBox(0, "");
    EXPECT_EQ(Slider(0).GetValue(), 0) << "an empty box is the lowest DPI";
    EXPECT_EQ(Box(0).GetText(), "100");
}

TEST_F(MousePerformanceTest, WideStepSensorKeepsAnUneditedBox) {
    vdev::MouseOptions options;
    options.sensorId = mouse::kWideStepSensor;
    options.dpiStep = 100;
    options.lowestDpi = 0;
    options.highestStage = 120;
    Connect(options);
    ShowTab(0);
    ASSERT_TRUE(ui::testing::MoveSlider(Slider(2), 50));
    // This sensor's figures do not follow lowest + dpiStep × value: 50 shows 5200, 51 shows 5400
    // and 120 shows 19200.
    EXPECT_EQ(Box(2).GetText(), "5200");
    // Into the box and out again without typing: the stage stays.
    ASSERT_TRUE(ui::testing::Click(Box(2)));
    ASSERT_TRUE(ui::testing::Leave(Box(2)));
    EXPECT_EQ(Slider(2).GetValue(), 50);
    EXPECT_EQ(Box(2).GetText(), "5200");
    EXPECT_EQ(StageValueOf(StageBytes(2)), 50);

    TypeIntoBox(2, "5400");
    EXPECT_EQ(Slider(2).GetValue(), 51);
    EXPECT_EQ(Box(2).GetText(), "5400");
    // A figure beyond the range is pulled down to the highest stage rather than refused.
    TypeIntoBox(2, "99999");
    EXPECT_EQ(Slider(2).GetValue(), 120) << "the box's range is the highest stage's DPI";
    EXPECT_EQ(Box(2).GetText(), "19200");
    EXPECT_EQ(StageValueOf(StageBytes(2)), 120);
}

TEST_F(MousePerformanceTest, TheLastStageOnCannotBeSwitchedOff) {
    Connect();
    ShowTab(0);
    // Stage 1 is the current one: its check is fixed; the others go off.
    for (int i : {0, 2, 3}) {
        ASSERT_TRUE(ui::testing::Click(EnableCheck(i)));
        EXPECT_FALSE(EnableCheck(i).IsSelected());
        EXPECT_FALSE(Numbered("DPI_layout_", i).IsEnabled());
        // Switching a stage off clears byte 0 of its record in the mouse and disables the row's
        // layout.
        EXPECT_EQ(StageBytes(i)[0], 0);
    }
    // Stages 1 and 4 are still on here, and 1 is the current one, so 4 can still be switched off.
    EXPECT_TRUE(EnableCheck(4).IsEnabled());
    // Stage 4 becomes current, then stage 1 can go: 4 is left alone.
    ASSERT_TRUE(ui::testing::SelectOption(SelectCheck(4)));
    EXPECT_EQ(Block()[kCurrentStageByte], 4);
    ASSERT_TRUE(ui::testing::Click(EnableCheck(1)));
    EXPECT_FALSE(EnableCheck(1).IsSelected());
    EXPECT_FALSE(EnableCheck(4).IsEnabled());
    // The click's result is not asserted because this check is disabled. What counts is that stage
    // 4 stays on, both on the page and in the mouse.
    ui::testing::Click(EnableCheck(4));
    EXPECT_TRUE(EnableCheck(4).IsSelected());
    EXPECT_EQ(StageBytes(4)[0], 1);

    // One switched on again: every check but the current one is usable.
    ASSERT_TRUE(ui::testing::Click(EnableCheck(2)));
    EXPECT_TRUE(EnableCheck(2).IsSelected());
    // With two stages on, only the current stage's check, now 4, is locked.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(EnableCheck(i).IsEnabled(), i != 4) << i;
    CMouseProfiledata saved = Saved();
    const auto stages = saved.GetDpiStages();  // reads the current stage too
    ASSERT_EQ(stages.size(), 5u);
    EXPECT_EQ(stages[2].active, 1);
    EXPECT_EQ(stages[1].active, 0);
    EXPECT_EQ(saved.GetActiveDpiStage(), 4);
}

TEST_F(MousePerformanceTest, PickedColourReachesOnlyThatStage) {
    Connect();
    ShowTab(0);
    // The profile's stages in the mouse first.
    ASSERT_TRUE(ui::testing::SelectOption(Numbered<COptionUI>("polling_rate_option_", 2)));
    const std::vector<uint8_t> before = StageBytes(2);
    const std::vector<uint8_t> neighbour = StageBytes(3);
    // The cancelled pick is still offered stage 2's current colour, blue, and leaves its bytes as
    // they were.
    router.picks.push_back(std::nullopt);  // cancelled
    ASSERT_TRUE(ui::testing::Click(Numbered("DPI_color_option_", 2)));
    EXPECT_EQ(router.offered, std::vector<uint32_t>{0xFF0000FF});
    EXPECT_EQ(StageBytes(2), before);

    router.picks.push_back(0xFF123456);
    ASSERT_TRUE(ui::testing::Click(Numbered("DPI_color_option_", 2)));
    const std::vector<uint8_t> after = StageBytes(2);
    // 0xFF123456 reaches the mouse as the three bytes 0x12, 0x34, 0x56; the alpha byte is not
    // stored.
    EXPECT_EQ(std::vector(after.begin() + 6, after.end()),
              (std::vector<uint8_t>{0x12, 0x34, 0x56}));
    EXPECT_EQ(std::vector(after.begin(), after.begin() + 6),
              std::vector(before.begin(), before.begin() + 6))
        << "the stage's DPI is left as it was";
    EXPECT_EQ(Numbered("DPI_color_option_", 2).GetBkColor(), 0xFF123456u);
    EXPECT_EQ(StageBytes(3), neighbour);
    const auto stage = Saved().GetDpiStages()[2];
    EXPECT_EQ(mouse::StageArgb(stage), 0xFF123456u);
}

TEST_F(MousePerformanceTest, PollingOptionReachesTheMouse) {
    Connect();
    ShowTab(0);
    ASSERT_TRUE(ui::testing::SelectOption(Numbered<COptionUI>("polling_rate_option_", 4)));
    // The option index goes straight into the polling byte, and the other options are cleared as
    // in a radio group.
    EXPECT_EQ(Block()[kPollingByte], 4);
    EXPECT_EQ(Saved().GetMouseSystemStages().pollingStage, 4);
    for (int n = 0; n < 4; ++n) {
        EXPECT_FALSE(Numbered<COptionUI>("polling_rate_option_", n).IsSelected()) << n;
    }
}

TEST_F(MousePerformanceTest, PointerOptionsStayInTheProfile) {
    Connect();
    ShowTab(1);
    // The request count on the cable is the baseline for showing that the pointer changes send
    // nothing to the mouse.
    const std::size_t requests = testing::VirtualMouse::Requests(*mouse.cable).size();
    ASSERT_TRUE(ui::testing::MoveSlider(*ui.Find<CSliderUI>("pointer_speed_slider"), 7));
    ASSERT_TRUE(ui::testing::SelectOption(*ui.Find<COptionUI>("pointer_precision_check")));
    ASSERT_TRUE(ui::testing::MoveSlider(*ui.Find<CSliderUI>("double_click_slider"), 2));
    ASSERT_TRUE(ui::testing::SelectOption(*ui.Find<COptionUI>("scrolls_page_check")));
    MouseSystemRecord saved = Saved().GetMouseSystemStages();
    EXPECT_EQ(saved.mouseSpeed, 7);
    EXPECT_EQ(saved.pointerPrecision, 1);
    EXPECT_EQ(saved.doubleClickTime, 2);
    EXPECT_EQ(saved.scrollPage, 1);
    // While scrolling by page, the saved line count keeps its earlier value of 3.
    EXPECT_EQ(saved.wheelScrollLines, 3);
    // Moving the lines slider scrolls by lines again.
    ASSERT_TRUE(ui::testing::MoveSlider(*ui.Find<CSliderUI>("scroll_speed_slider"), 9));
    saved = Saved().GetMouseSystemStages();
    EXPECT_EQ(saved.scrollPage, 0);
    EXPECT_EQ(saved.wheelScrollLines, 9);
    EXPECT_FALSE(ui.Find<COptionUI>("scrolls_page_check")->IsSelected());
    EXPECT_EQ(testing::VirtualMouse::Requests(*mouse.cable).size(), requests)
        << "nothing goes to the mouse";

    // A restart shows them again.
    ui.Find<CSliderUI>("pointer_speed_slider")->SetValue(0);
    // With both sliders moved away from the saved values, the values seen after the reload must
    // come from the profile file.
    ui.Find<CSliderUI>("scroll_speed_slider")->SetValue(1);
    device->LoadProfile();
    device->RefreshPage();
    EXPECT_EQ(ui.Find<CSliderUI>("pointer_speed_slider")->GetValue(), 7);
    EXPECT_EQ(ui.Find<CSliderUI>("scroll_speed_slider")->GetValue(), 9);
    EXPECT_TRUE(ui.Find<COptionUI>("pointer_precision_check")->IsSelected());
}

TEST_F(MousePerformanceTest, DesktopSettingsButtons) {
    Connect();
    ShowTab(1);
    ASSERT_TRUE(ui::testing::Click(Numbered("windowdeviceset_", 0)));
    ASSERT_TRUE(ui::testing::Click(Numbered("windowdeviceset_", 1)));
    // Button 0 opens the keyboard settings page and button 1 the mouse page, with no prompt while
    // the desktop settings are available.
    EXPECT_EQ(router.desktop.opened,
              (std::vector{desktop::SettingsPage::kKeyboard, desktop::SettingsPage::kMouse}));
    EXPECT_TRUE(router.prompts.shown.empty());
    // Once the desktop settings are unavailable, the same button shows the missing-settings prompt
    // instead.
    router.desktop.available = false;
    ASSERT_TRUE(ui::testing::Click(Numbered("windowdeviceset_", 1)));
    EXPECT_EQ(router.prompts.shown, std::vector<std::string>{"desktop_settings_missing_text"});
}

}  // namespace
}  // namespace halvorn
