// The main window on the headless window system and the fake loop, with the
// program's skin and no devices: the UI scale from the screen size, the
// language switch, the suspended state and the notice of damaged files.

#include "app/main_wnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/device_option.h"
#include "app/message_ids.h"
#include "app/music_link.h"
#include "controls/picture_controls.h"
#include "device/device_page_tables.h"
#include "device/supported_interfaces.h"
#include "panels/register_panels.h"
#include "platform/fs/json_file.h"
#include "platform/hid/virtual_backend.h"
#include "platform/hid/virtual_hub.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/ipc_bus.h"
#include "platform/loop/fake_loop.h"
#include "platform/settings/settings_file.h"
#include "platform/ui/controls/slider.h"
#include "platform/ui/headless_window_system.h"
#include "platform/ui/tray_icon.h"
#include "platform/ui/ui_context.h"
#include "profile/file_damage.h"
#include "profile/macro_store.h"
#include "tests/support/fake_input_capture.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;

using testing::NoDevices;

// What the window tells other programs, kept instead of sent.
class RecordingEndpoint : public ipc::IpcEndpoint {
public:
    struct Copy {
        uint32_t kind;
        std::vector<uint8_t> data;
    };
    bool OnBus() const override { return true; }
    void SetTarget(loop::MessageLoop*, loop::TargetId) override {}
    bool NotifyLightOwner(int32_t wParam, int32_t lParam) override {
        notices.emplace_back(wParam, lParam);
        return true;
    }
    bool SendToAudioWindow(int32_t, int32_t) override { return true; }
    bool SendCopyData(uint32_t kind, std::span<const uint8_t> data) override {
        copies.push_back({kind, {data.begin(), data.end()}});
        return true;
    }
    std::vector<std::pair<int32_t, int32_t>> notices;
    std::vector<Copy> copies;
};

int32_t IntAt(const std::vector<uint8_t>& bytes, std::size_t index) {
    uint32_t value = 0;
    for (int b = 3; b >= 0; --b)
        value = value << 8 | bytes.at(index * 4 + static_cast<std::size_t>(b));
    return static_cast<int32_t>(value);
}

class MainWndRoutingTest : public ::testing::Test {
protected:
    MainWndRoutingTest() {
        RegisterPictureControls(context.Factory());
        RegisterPanelControls(context.Factory());
        context.SetSkinFolder(testing::ShippedSkin());
        context.Resources().Load(testing::ShippedSkin() / "res.xml");
        std::filesystem::create_directories(data.Path() / "user");
        TakeFileDamage();  // nothing an earlier test of this process read
    }

    ~MainWndRoutingTest() override {
        if (window) window->Shutdown();
    }

    // Makes the window and runs until the first scan has shown it.
    void Open(ui::Size screen, std::string locale = "C.UTF-8") {
        system.SetScreenSize(screen);
        window = std::make_unique<CMainWnd>(context, loop, system,
                                            MainWndEnvironment{
                                                .backend = backend,
                                                .dataRoot = data.Path() / "user",
                                                .defaultData = testing::ShippedDefaultData(),
                                                .settingsFile = SettingsPath(),
                                                .desktopLocale = std::move(locale),
                                                .ipc = &endpoint,
                                                .input = &capture,
                                            });
        ASSERT_TRUE(window->Create(nullptr, kProgramName)) << window->CreateError();
        frame = system.FrameOf(*window);
        ASSERT_NE(frame, nullptr);
        for (int i = 0; i < 500 && !frame->IsShown(); ++i) loop.RunPendingWithin(10ms);
        ASSERT_TRUE(frame->IsShown()) << "the first scan did not end";
    }

    std::filesystem::path SettingsPath() const { return data.Path() / "settings.ini"; }

    void ClickTray() {
        ASSERT_EQ(system.TrayIcons().size(), 1u);
        system.TrayIcons().front()->Click(ui::tray_event::kLeftButtonUp);
        loop.RunPending();
    }

    void Power(uintptr_t event) { window->SendMessage(CMainWnd::kPowerBroadcast, event); }

    // The window's control of `name`, which the layout must have.
    ui::CControlUI& Control(std::string_view name) {
        ui::CControlUI* control = window->PaintManager().FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return *control;
    }

    void ClickControl(std::string_view name) {
        ASSERT_TRUE(ui::testing::Click(Control(name))) << name;
        loop.RunPending();
    }

    test::TempDir data;
    RecordingEndpoint endpoint;
    testing::FakeCapture capture;
    NoDevices hub;
    hid::VirtualBackend backend{hub};
    ui::UiContext context;
    loop::FakeLoop loop;
    ui::HeadlessWindowSystem system{loop};
    std::unique_ptr<CMainWnd> window;
    ui::HeadlessFrame* frame = nullptr;
};

struct ScaleCase {
    ui::Size screen;
    int dpi;
    ui::Size client;  // the layout's 1000 x 640 at that scale
};

class MainWndScaleTest : public MainWndRoutingTest,
                         public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(MainWndScaleTest, ScaleTimerSizesWindowForScreen) {
    const ScaleCase& c = GetParam();
    Open(c.screen);
    loop.Advance(std::chrono::milliseconds(CMainWnd::kScaleTimerMs));
    loop.RunPending();
    EXPECT_EQ(window->UiDpi(), c.dpi);
    EXPECT_EQ(context.Dpi(), c.dpi);
    EXPECT_EQ(frame->ClientSize(), c.client);
    EXPECT_EQ(window->PaintManager().GetClientSize(), c.client);
    const ui::Rect at = frame->ScreenRect();
    EXPECT_EQ(at.left, (c.screen.cx - c.client.cx) / 2);
    EXPECT_EQ(at.top, (c.screen.cy - c.client.cy) / 2);
    EXPECT_TRUE(frame->IsShown());
}

INSTANTIATE_TEST_SUITE_P(Screens, MainWndScaleTest,
                         ::testing::Values(ScaleCase{{1920, 1080}, 144, {1500, 960}},
                                           ScaleCase{{1366, 768}, 96, {1000, 640}},
                                           // Both sides must exceed the limit.
                                           ScaleCase{{1501, 960}, 96, {1000, 640}},
                                           ScaleCase{{1501, 961}, 144, {1500, 960}},
                                           // Smaller screens get a smaller window
                                           // that fits, its title bar on screen.
                                           ScaleCase{{1000, 640}, 96, {1000, 640}},
                                           ScaleCase{{1024, 600}, 72, {750, 480}},
                                           ScaleCase{{640, 512}, 48, {500, 320}}));

TEST_F(MainWndRoutingTest, ScaleChangeResizesOpenWindowAndKeepsItHidden) {
    Open({1920, 1080});
    window->ApplyUiScale();
    ASSERT_EQ(frame->ClientSize(), (ui::Size{1500, 960}));

    ClickTray();  // to the tray
    ASSERT_FALSE(frame->IsShown());
    system.SetScreenSize({1366, 768});
    window->ApplyUiScale();
    EXPECT_EQ(context.Dpi(), 96);
    EXPECT_EQ(frame->ClientSize(), (ui::Size{1000, 640}));
    EXPECT_FALSE(frame->IsShown());

    // Shown from the tray on the larger screen again: scaled up as it shows.
    system.SetScreenSize({2560, 1440});
    ClickTray();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(context.Dpi(), 144);
    EXPECT_EQ(frame->ClientSize(), (ui::Size{1500, 960}));
}

TEST_F(MainWndRoutingTest, MinimisedWindowEndsHiddenAfterScale) {
    Open({1920, 1080});
    frame->Minimize();
    window->ApplyUiScale();
    EXPECT_FALSE(frame->IsShown());
    EXPECT_FALSE(frame->IsMinimized());
    EXPECT_EQ(frame->ClientSize(), (ui::Size{1500, 960}));
}

// The login start (--tray): the first scan's end leaves the window in the
// tray; a second start's Activate (lParam 1) opens it.
TEST_F(MainWndRoutingTest, TrayStartStaysHiddenUntilASecondStart) {
    system.SetScreenSize({1920, 1080});
    window = std::make_unique<CMainWnd>(context, loop, system,
                                        MainWndEnvironment{
                                            .backend = backend,
                                            .dataRoot = data.Path() / "user",
                                            .defaultData = testing::ShippedDefaultData(),
                                            .settingsFile = SettingsPath(),
                                            .desktopLocale = "C.UTF-8",
                                            .ipc = &endpoint,
                                            .input = &capture,
                                            .startInTray = true,
                                        });
    ASSERT_TRUE(window->Create(nullptr, kProgramName)) << window->CreateError();
    frame = system.FrameOf(*window);
    ASSERT_NE(frame, nullptr);
    // A normal start shows the window within this (Open above waits for it).
    for (int i = 0; i < 100; ++i) {
        loop.RunPendingWithin(10ms);
        ASSERT_FALSE(frame->IsShown()) << "shown after " << i * 10 << " ms";
    }
    EXPECT_EQ(system.TrayIcons().size(), 1u);
    window->SendMessage(Registered().instance, 0, 1);
    loop.RunPending();
    EXPECT_TRUE(frame->IsShown());
}

TEST_F(MainWndRoutingTest, SameLanguageAgainChangesNothing) {
    Open({1366, 768});
    window->SetLanguage(1);  // "en", id 1033
    ASSERT_EQ(window->LanguageIndex(), 1);
    ASSERT_EQ(SettingsFile(SettingsPath()).Language(-1), 1033);

    // A second call must neither store the setting nor reload the texts.
    std::filesystem::remove(SettingsPath());
    context.Language().SetLanguageName("marker");
    window->SendMessage(message::kSetLanguage, 1);
    window->SetLanguage(1);
    EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
    EXPECT_EQ(context.Language().LanguageName(), "marker");

    window->SetLanguage(0);
    EXPECT_EQ(window->LanguageIndex(), 0);
    EXPECT_EQ(SettingsFile(SettingsPath()).Language(-1), 2052);
}

struct FirstLanguageCase {
    int stored;  // -1: none stored yet
    std::string locale;
    int index;  // in Language.config: 0 Chinese, 1 English
};

void PrintTo(const FirstLanguageCase& c, std::ostream* out) {
    *out << "stored " << c.stored << ", locale \"" << c.locale << '"';
}

class MainWndFirstLanguageTest : public MainWndRoutingTest,
                                 public ::testing::WithParamInterface<FirstLanguageCase> {};

TEST_P(MainWndFirstLanguageTest, StoredChoiceElseTheDesktopsLanguageWhenTheSkinHasIt) {
    const FirstLanguageCase& c = GetParam();
    if (c.stored >= 0) {
        ASSERT_TRUE(SettingsFile(SettingsPath()).SetLanguage(c.stored));
    }
    Open({1366, 768}, c.locale);
    EXPECT_EQ(window->LanguageIndex(), c.index);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, MainWndFirstLanguageTest,
    ::testing::Values(FirstLanguageCase{-1, "zh_CN.UTF-8", 0}, FirstLanguageCase{-1, "C", 1},
                      // German has no texts in the skin: English rather than Chinese.
                      FirstLanguageCase{-1, "de_DE.UTF-8", 1},
                      // A stored choice wins over the desktop, as before.
                      FirstLanguageCase{2052, "en_GB.UTF-8", 0},
                      FirstLanguageCase{1033, "zh_CN.UTF-8", 1}));

TEST_F(MainWndRoutingTest, OnlyTheHookControlMessageStartsKeyCapture) {
    Open({1366, 768});
    // Messages the window accepts without acting on them, whatever they carry.
    for (const uint32_t message :
         {message::kDeviceProfileChanged, message::kPowerRead, message::kReserved3330,
          message::kShowSettings, message::kUpdateSeen}) {
        window->SendMessage(message, 1, 1);
        EXPECT_EQ(capture.keyboardStarts, 0) << "message " << message;
    }
    window->SendMessage(message::kHookControl, 1);
    EXPECT_EQ(capture.keyboardStarts, 1);
    window->SendMessage(message::kHookControl, 0);
    EXPECT_FALSE(capture.KeyboardRunning());
}

TEST_F(MainWndRoutingTest, SuspendedWindowIgnoresArrivalsAndTrayUntilResume) {
    Open({1366, 768});
    ClickTray();
    ASSERT_FALSE(frame->IsShown());
    const std::size_t pages = window->Devices()->Pages().size();

    Power(CMainWnd::kPowerSuspend);
    EXPECT_TRUE(window->IsSuspended());
    EXPECT_EQ(window->SendMessage(message::kDeviceArrived, 0), 1);  // taken, held
    ClickTray();
    window->SendMessage(HookMessageId("Game_Start"), 0, 3);
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(window->Devices()->Pages().size(), pages);

    Power(CMainWnd::kPowerResume);
    EXPECT_FALSE(window->IsSuspended());
    // The held arrival is for a slot the watcher no longer holds: dropped.
    EXPECT_EQ(window->Devices()->Pages().size(), pages);
    EXPECT_FALSE(frame->IsShown());
    ClickTray();
    EXPECT_TRUE(frame->IsShown());
}

TEST_F(MainWndRoutingTest, ResumeWithoutSuspendAndRepeatedSuspendAreHarmless) {
    Open({1366, 768});
    Power(CMainWnd::kPowerResume);
    EXPECT_FALSE(window->IsSuspended());
    Power(CMainWnd::kPowerSuspend);
    Power(CMainWnd::kPowerSuspend);
    EXPECT_TRUE(window->IsSuspended());
    Power(CMainWnd::kPowerResume);
    EXPECT_FALSE(window->IsSuspended());
    ClickTray();
    EXPECT_FALSE(frame->IsShown());  // the tray works again: shown -> hidden
}

TEST_F(MainWndRoutingTest, ADamagedProfileListIsToldOnceTheWindowShowsAndNotAgain) {
    const std::filesystem::path folder = data.Path() / "user" / "keyboard";
    std::filesystem::create_directories(folder);
    test::WriteText(folder / "2024_01_01_00_00_00_000.Json",
                    R"({"profilename": "Game", "Device": [{}]})");
    test::WriteText(folder / "2024_02_01_00_00_00_000.Json",
                    R"({"profilename": "Work", "Device": [{}]})");
    test::WriteText(folder / "ProfileList.ini", "{ \"profilelist\": [");
    // A save of an earlier run that was killed: its process is long gone.
    const std::filesystem::path stale = folder / "ProfileList.ini.tmp-999999999";
    test::WriteText(stale, "{}");

    std::vector<std::string> told;
    bool shownUnderIt = false;
    system.SetModalScript([&](ui::HeadlessFrame& modal) {
        ui::CPaintManagerUI& manager = modal.Window().PaintManager();
        if (ui::CControlUI* text = manager.FindControl("MessageText"))
            told.push_back(text->GetText());
        shownUnderIt = frame != nullptr && frame->IsShown();
        if (ui::CControlUI* ok = manager.FindControl("confirm_btn")) ui::testing::Click(*ok);
    });
    Open({1366, 768});
    loop.RunPending();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(shownUnderIt);
    const std::string copy = (folder / "ProfileList.ini.broken").string();
    EXPECT_NE(told[0].find(copy), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find("%s"), std::string::npos) << told[0];
    EXPECT_FALSE(std::filesystem::exists(stale));

    // Shown again: nothing new to tell.
    ClickTray();
    ClickTray();
    loop.RunPending();
    EXPECT_EQ(told.size(), 1u);

    // Damage found while the window shows is told at once.
    test::WriteText(folder / "macro.config", "[ damaged");
    EXPECT_EQ(MacroStore(folder).Count(), 0);
    loop.RunPending();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[1].find((folder / "macro.config.broken").string()), std::string::npos)
        << told[1];

    // The next start: nothing new.
    window->Shutdown();
    window.reset();
    Open({1366, 768});
    loop.RunPending();
    EXPECT_EQ(told.size(), 2u);
    const std::string list = test::ReadText(folder / "ProfileList.ini");
    EXPECT_NE(list.find("\"Game\""), std::string::npos) << list;
    EXPECT_NE(list.find("\"Work\""), std::string::npos) << list;
}

// The desktop tells of a screen added, removed or resized: the scale
// follows the window's screen at once, whether the window shows or not.
TEST_F(MainWndRoutingTest, DisplayChangeTakesTheScaleOfTheNewScreen) {
    Open({1920, 1080});
    loop.Advance(std::chrono::milliseconds(CMainWnd::kScaleTimerMs));
    loop.RunPending();
    ASSERT_EQ(window->UiDpi(), 144);
    const struct {
        ui::Size screen;
        int dpi;
        ui::Size client;
    } changes[] = {{{1366, 768}, 96, {1000, 640}},
                   {{1920, 1080}, 144, {1500, 960}},
                   {{1024, 600}, 72, {750, 480}}};
    for (const auto& c : changes) {
        system.SetScreenSize(c.screen);
        window->SendMessage(ui::window_message::kDisplayChange);
        EXPECT_EQ(window->UiDpi(), c.dpi) << c.screen.cx << " x " << c.screen.cy;
        EXPECT_EQ(frame->ClientSize(), c.client);
        EXPECT_TRUE(frame->IsShown());
    }
    ClickTray();  // hidden in the tray, it stays hidden
    system.SetScreenSize({1920, 1080});
    window->SendMessage(ui::window_message::kDisplayChange);
    EXPECT_EQ(frame->ClientSize(), (ui::Size{1500, 960}));
    EXPECT_FALSE(frame->IsShown());
}

TEST_F(MainWndRoutingTest, ActivationAndThePointerTellEveryPage) {
    Open({1366, 768});
    const auto& pages = window->Devices()->Pages();
    ASSERT_FALSE(pages.empty());
    const struct {
        uint32_t message;
        uintptr_t wParam;
        bool active;
    } steps[] = {{ui::window_message::kActivate, 0, false},
                 {ui::window_message::kMouseHover, 0, true},
                 {ui::window_message::kMouseLeave, 0, false},
                 {ui::window_message::kActivate, 1, true}};
    for (const auto& step : steps) {
        window->SendMessage(step.message, step.wParam);
        for (const COvantisUSBDevice* page : pages) {
            EXPECT_EQ(page->WindowActive(), step.active) << "message " << step.message;
        }
    }
}

// The diagnostic tool's query: the supported-device list, 1024 bytes.
TEST_F(MainWndRoutingTest, ToolQueryIsAnsweredWithTheDeviceList) {
    Open({1366, 768});
    window->SendMessage(Registered().toolQuery, 0, 0);
    ASSERT_EQ(endpoint.copies.size(), 1u);
    const RecordingEndpoint::Copy& reply = endpoint.copies.front();
    EXPECT_EQ(reply.kind, ipc::copy_kind::kToolReply);
    ASSERT_EQ(reply.data.size(), 1024u);
    EXPECT_EQ(IntAt(reply.data, 0), 2);
    EXPECT_EQ(IntAt(reply.data, 1), 3);
    EXPECT_EQ(IntAt(reply.data, 2), 0);
    EXPECT_EQ(IntAt(reply.data, 3), 2);
    EXPECT_EQ(IntAt(reply.data, 4), 4);
    // Row 1 is the keyboard on its cable, row 3 the headset.
    EXPECT_EQ(IntAt(reply.data, 5 + 3 * 1), 0x3A17);
    EXPECT_EQ(IntAt(reply.data, 5 + 3 * 1 + 1), 0x6E21);
    EXPECT_EQ(IntAt(reply.data, 5 + 3 * 1 + 2), 1);
    EXPECT_EQ(IntAt(reply.data, 5 + 3 * 3), 0x2B54);
    EXPECT_EQ(IntAt(reply.data, 5 + 3 * 3 + 1), 0x1D07);
    EXPECT_EQ(IntAt(reply.data, 5 + 3 * 3 + 2), 7);
    for (std::size_t i = 5 + 3 * 4; i < 256; ++i) EXPECT_EQ(IntAt(reply.data, i), 0) << i;
}

TEST_F(MainWndRoutingTest, LightingStatusFollowsTheOwnerRequestAndTheButton) {
    Open({1366, 768});
    window->SetLanguage(1);  // English
    ui::CControlUI& status = Control("control_light_status");
    EXPECT_EQ(status.GetText(), "Lighting: this program");
    const RegisteredMessages& r = Registered();
    window->SendMessage(r.lightOwnerRequest, 1, 0);
    EXPECT_EQ(status.GetText(), "Lighting: released");
    for (const COvantisUSBDevice* page : window->Devices()->Pages()) {
        EXPECT_FALSE(page->LightControl());
    }
    window->SendMessage(r.lightOwnerRequest, 2, 1);  // not a request: nothing changes
    EXPECT_EQ(status.GetText(), "Lighting: released");
    window->SendMessage(r.lightOwnerRequest, 1, 1);
    EXPECT_EQ(status.GetText(), "Lighting: this program");

    // The button toggles it and tells the other programs.
    ClickControl("control_light_status");
    EXPECT_EQ(status.GetText(), "Lighting: released");
    ASSERT_FALSE(endpoint.notices.empty());
    EXPECT_EQ(endpoint.notices.back(), (std::pair<int32_t, int32_t>{1, 0}));
    // A language change shows the same state in the new language.
    window->SetLanguage(0);
    EXPECT_EQ(status.GetText(), "不控制灯光");
}

// The texts a page builds itself (the key tooltips, the repeat delay's label)
// follow the language.
TEST_F(MainWndRoutingTest, LanguageChangeRebuildsThePagesOwnTexts) {
    Open({1366, 768});
    ASSERT_EQ(window->LanguageIndex(), 1);  // English
    const auto keyboards = window->Devices()->PagesOfKind(device_kind::kKeyboard);
    ASSERT_FALSE(keyboards.empty());
    COvantisUSBDevice& keyboard = *keyboards.front();
    keyboard.RefreshKeyLabels();
    ui::CControlUI* delay = keyboard.FindSubControl("repeat_delay_time_label1");
    ASSERT_NE(delay, nullptr);
    ASSERT_TRUE(delay->GetText().starts_with("Repeat delay: ")) << delay->GetText();

    window->SetLanguage(0);
    EXPECT_TRUE(delay->GetText().starts_with("重复延迟：")) << delay->GetText();
    window->SetLanguage(1);
    EXPECT_TRUE(delay->GetText().starts_with("Repeat delay: ")) << delay->GetText();
}

// The arrows over the device list: the nearest shown entry either side.
TEST(DeviceListArrows, NearestShownEntryEitherSideOfTheSelectedOne) {
    using Entries = std::vector<EntryState>;
    constexpr EntryState kShown{true, false};
    constexpr EntryState kSelected{true, true};
    constexpr EntryState kHidden{false, false};
    const struct {
        Entries entries;
        int step;
        std::optional<std::size_t> chosen;
    } cases[] = {
        {{kSelected, kShown}, 1, 1},
        {{kSelected, kShown}, -1, std::nullopt},
        {{kShown, kSelected}, 1, std::nullopt},
        {{kShown, kHidden, kSelected}, -1, 0},
        {{kSelected, kHidden, kHidden, kShown}, 1, 3},
        {{kShown, kSelected, kShown}, -1, 0},
        {{kShown, kSelected, kShown}, 1, 2},
        // A selected entry that is hidden (its device went) selects nothing.
        {{kShown, {false, true}, kShown}, 1, std::nullopt},
        {{kShown, kShown}, 1, std::nullopt},
        {{}, 1, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(NeighbourEntry(cases[i].entries, cases[i].step), cases[i].chosen) << "case " << i;
    }
}

// With the program's layout: the arrows show only with two devices or more,
// and a click keeps a lone device selected.
TEST_F(MainWndRoutingTest, ArrowsShowWithTwoDevicesAndKeepALoneOneSelected) {
    Open({1366, 768});
    DeviceList& list = *window->Devices();
    ASSERT_FALSE(list.Entries().empty());
    const CDeviceOptionUI* entry = list.Entries().front();
    list.SelectOption(entry->OptionIndex(), true, true);
    ASSERT_EQ(list.CurrentDevice(), entry->Device());
    EXPECT_FALSE(Control("device_select_prev").IsVisible());
    EXPECT_FALSE(Control("device_select_next").IsVisible());
    // A click all the same (a skin may keep them shown) changes nothing.
    ui::TNotifyUI click;
    click.type = std::string(ui::notify_type::kClick);
    click.sender = &Control("device_select_next");
    window->Notify(click);
    window->Notify(click);
    EXPECT_EQ(list.CurrentDevice(), entry->Device());
}

// The music lighting's controls on the first keyboard page: the styles
// window opened from its button and kept on OK (in AudioFile.json too), and
// the colour sliders' labels.
TEST_F(MainWndRoutingTest, TheStylesButtonKeepsWhatOkClosesAndTheSlidersLabelTheirValue) {
    Open({1366, 768});
    auto keyboards = window->Devices()->PagesOfKind(device_kind::kKeyboard);
    ASSERT_FALSE(keyboards.empty());
    ui::CPaintManagerUI& manager = window->PaintManager();
    ui::CControlUI* button = manager.FindSubControlByName(keyboards.front(), "music_setting_btn");
    ASSERT_NE(button, nullptr);
    system.SetModalScript([](ui::HeadlessFrame& modal) {
        ui::WindowImplBase& styles = modal.Window();
        EXPECT_EQ(styles.GetWindowClassName(), "MusicWnd");
        ui::CControlUI* tab = styles.PaintManager().FindControl("audio_select_tab3");
        ui::CControlUI* ok = styles.PaintManager().FindControl("okbtn");
        ASSERT_TRUE(tab != nullptr && ok != nullptr);
        ASSERT_TRUE(ui::testing::Click(*tab));
        ASSERT_TRUE(ui::testing::Click(*ok));
    });
    manager.SendNotify(button, ui::notify_type::kClick);
    loop.RunPending();
    EXPECT_EQ(window->Music()->Styles().selected, 2);
    const Json::Value stored = ReadJsonValue(data.Path() / "user" / "AudioFile.json");
    EXPECT_EQ(stored["Device"]["AudioLightInfo"]["nAudioStyle"].asInt(), 2)
        << "the styles survive a restart";

    auto* slider = dynamic_cast<ui::CSliderUI*>(
        manager.FindSubControlByName(keyboards.front(), "G_light_slider"));
    ASSERT_NE(slider, nullptr);
    slider->SetValue(120);
    manager.SendNotify(slider, ui::notify_type::kValueChanged, 120);
    ui::CControlUI* label = manager.FindSubControlByName(keyboards.front(), "G_light_label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "G 120");
}

}  // namespace
}  // namespace halvorn
