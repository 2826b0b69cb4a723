// The main window with the shipped skin and a virtual keyboard plugged in:
// the keyboard page as the window builds it, with its profile panel and its
// setting tabs, driven by clicks as a user drives it.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_wnd.h"
#include "app/message_ids.h"
#include "controls/device_key_button.h"
#include "controls/picture_controls.h"
#include "models/keyboard_device.h"
#include "panels/device_profile_ui.h"
#include "panels/keyset/key_assignment_codes.h"
#include "panels/register_panels.h"
#include "platform/fs/json_file.h"
#include "platform/hid/virtual_backend.h"
#include "platform/loop/fake_loop.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/layouts.h"
#include "platform/ui/controls/list.h"
#include "platform/ui/headless_window_system.h"
#include "platform/ui/menu.h"
#include "platform/ui/tray_icon.h"
#include "platform/ui/ui_context.h"
#include "tests/support/fake_input_capture.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/recording_prompts.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"
#include "tools/vdev/keyboard_firmware.h"
#include "tools/vdev/virtual_bus.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;

// Drives the real main window on a headless window system with a fake event loop, with a virtual
// keyboard plugged into a virtual bus only after the window is created. Each test then clicks
// through the keyboard page the window built, as a user would. `PumpUntil` runs pending work and
// advances fake time until a condition holds. It is the only way the tests wait for the device to
// connect, reconnect or be re-read. `AnswerMessages` scripts every modal message window to record
// its text and click one button. The firmware helpers and request scans read back what actually
// reached the keyboard. `TearDown` shuts the window down before the members it was built on are
// destroyed.
class MainWindowPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPictureControls(context.Factory());
        RegisterPanelControls(context.Factory());
        context.SetSkinFolder(testing::ShippedSkin());
        context.Resources().Load(testing::ShippedSkin() / "res.xml");
        // The window's data root is this user folder, so it is created before the window.
        std::filesystem::create_directories(data.Path() / "user");
        // Every layout in these tests runs against a fixed 1366×768 screen.
        system.SetScreenSize({1366, 768});
        window = std::make_unique<CMainWnd>(context, loop, system,
                                            MainWndEnvironment{
                                                .backend = backend,
                                                .dataRoot = data.Path() / "user",
                                                .defaultData = testing::ShippedDefaultData(),
                                                .settingsFile = {},
                                                .input = &capture,
                                            });
        // The keyboard is plugged only after `Create` succeeds, and setup waits until the window
        // has shown a page for it.
        ASSERT_TRUE(window->Create(nullptr, kProgramName)) << window->CreateError();
        keyboard = bus.Plug("keyboard", vdev::MakeKeyboard());
        ASSERT_TRUE(PumpUntil([&] { return window->Devices()->CurrentDevice() != nullptr; }))
            << "the keyboard's page was not shown";
        page = window->Devices()->CurrentDevice();
    }

    void TearDown() override {
        // Guarded because `window` stays null if its construction threw.
        if (window) window->Shutdown();
    }

    // The condition is checked before any pumping, so one that already holds costs nothing. Each
    // round runs pending work for up to 10 ms, then moves fake time 10 ms. The deadline is 10 s of
    // real time, not fake time.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            loop.RunPendingWithin(10ms);
            loop.Advance(10ms);
        }
        return true;
    }

    template <typename T>
    T& Control(std::string_view name) {
        // The cast gives null both for an unknown name and for a control of another type; either
        // case records a failure naming the control.
        auto* found = dynamic_cast<T*>(page->FindSubControl(name));
        if (found == nullptr) ADD_FAILURE() << "no " << name << " on the page";
        return *found;
    }

    int PageOf(std::string_view tabs) { return Control<ui::CTabLayoutUI>(tabs).GetCurSel(); }

    // Byte 1 of the settings memory is what the tests compare with the page's `selectItem`. The
    // cast holds because the device was made by `MakeKeyboard`.
    int EffectInKeyboard() const {
        return keyboard->WithFirmware([](vdev::Firmware& fw) {
            return static_cast<vdev::KeyboardFirmware&>(fw).SettingsMemory().at(1);
        });
    }
    COvantisKeyboardDevice& KeyboardPage() { return dynamic_cast<COvantisKeyboardDevice&>(*page); }
    Json::Value SavedLight() {
        // Read from the profile file on disk, so it shows what was saved rather than what the page
        // holds.
        return ReadJsonValue(KeyboardPage().ProfilePath())["Device"][0]["LightInfo"];
    }

    // Waits until the page has read the keyboard's settings again.
    bool PumpUntilSettingsReread() {
        // Earlier requests are dropped first so only reads after this call count. Each matching
        // request adds 1, and two are needed.
        keyboard->ClearRequests();
        return PumpUntil([&] {
            int reads = 0;
            for (const auto& r : keyboard->Requests()) {
                reads += r.data.size() > 3 && r.data[0] == 4 && r.data[3] == 0x05;
            }
            return reads >= 2;
        });
    }
    // Each step must succeed before the next runs. The page must be gone before the replug, the
    // bus must hand back the same device object, and afterwards the window must show the same page
    // object again.
    bool Replug() {
        if (!bus.Unplug("keyboard")) return false;
        if (!PumpUntil([&] { return window->Devices()->CurrentDevice() == nullptr; })) return false;
        keyboard->ClearRequests();
        return bus.Replug("keyboard") == keyboard && PumpUntilSettingsReread() &&
               window->Devices()->CurrentDevice() == page;
    }

    // Every message window shown from now: its text is noted, then `button`
    // answers it.
    void AnswerMessages(std::string button) {
        // `button` is captured by value because the script runs later, when a modal window opens.
        // A window with no `MessageText` still records an empty string, so `messages.size()`
        // counts every window shown.
        system.SetModalScript([this, button](ui::HeadlessFrame& frame) {
            ui::CPaintManagerUI& manager = frame.Window().PaintManager();
            manager.Layout();  // as the first paint does
            ui::CControlUI* text = manager.FindControl("MessageText");
            messages.push_back(text != nullptr ? text->GetText() : "");
            ui::CControlUI* answer = manager.FindControl(button);
            ASSERT_NE(answer, nullptr) << button;
            EXPECT_TRUE(ui::testing::Click(*answer)) << button;
        });
    }

    // Key 64 gets another function on the key page, not saved to the keyboard.
    void EditAKey() {
        // A known assignment for key 64 shows the keyboard has connected. Layout follows each step
        // so that newly shown controls have positions before they are clicked. An enabled save
        // button afterwards proves the edit is unsaved.
        ASSERT_TRUE(PumpUntil([&] { return page->GetKeyAssignment(64).has_value(); }))
            << "the keyboard did not connect";
        ASSERT_TRUE(ui::testing::SelectOption(Control<ui::COptionUI>("key_Op_tab")));
        loop.RunPending();
        window->PaintManager().Layout();
        ASSERT_TRUE(ui::testing::Click(Control<ui::CControlUI>("key_64")));
        loop.RunPending();
        window->PaintManager().Layout();
        ASSERT_TRUE(ui::testing::PickComboItemWithData(
            Control<ui::CComboUI>("keyset_function_combo"), std::to_string(keyset::page::kKey)));
        loop.RunPending();
        ASSERT_TRUE(Control<ui::CControlUI>("key_butt_prosave").IsEnabled());
    }

    bool KeyTableWritten() const {
        // Scans every request since the last `ClearRequests`, so callers clear first to scope the
        // check to one action.
        for (const auto& request : keyboard->Requests()) {
            if (request.data.size() > 3 && request.data[0] == 4 && request.data[3] == 0x09) {
                return true;
            }
        }
        return false;
    }

    void ChooseExit() {
        ASSERT_EQ(system.TrayIcons().size(), 1u);
        // A right-click opens the tray menu, which is looked for only after 20 ms of fake time and
        // the pending work have run.
        system.TrayIcons().front()->Click(ui::tray_event::kRightButtonUp);
        loop.Advance(20ms);
        loop.RunPending();
        ASSERT_NE(window->TrayMenu(), nullptr);
        ASSERT_TRUE(window->TrayMenu()->Choose("exit"));
        loop.RunPending();
    }

    // Filled by the script set in `AnswerMessages`, one entry per message window.
    std::vector<std::string> messages;

    test::TempDir data;
    testing::FakeCapture capture;
    vdev::VirtualBus bus;
    // Declared after `bus` and before `window`, and `loop` before `system`. Each member is built
    // from ones declared above it, and the window is destroyed before all of them.
    hid::VirtualBackend backend{bus};
    ui::UiContext context;
    loop::FakeLoop loop;
    ui::HeadlessWindowSystem system{loop};
    std::unique_ptr<CMainWnd> window;
    std::shared_ptr<vdev::VirtualDevice> keyboard;
    // Owned by the window; it is the page object for the keyboard that setup waited for.
    COvantisUSBDevice* page = nullptr;
};

TEST_F(MainWindowPageTest, ThePageHasItsProfilePanelOnTheFirstProfile) {
    auto& combo = Control<ui::CComboUI>("device_profile_combo");
    ASSERT_EQ(combo.GetCount(), 1);
    EXPECT_EQ(combo.GetText(), "profile1");
    // The lighting tab is selected first. The cursor and voice tabs stay hidden for this keyboard.
    EXPECT_TRUE(Control<ui::COptionUI>("deng_Op_tab").IsSelected());
    EXPECT_FALSE(Control<ui::COptionUI>("cursor_Op_tab").IsVisible());
    EXPECT_FALSE(Control<ui::COptionUI>("6533_voice_Op_tab").IsVisible());

    // A new profile from the tools row, kept in the keyboard's list.
    ASSERT_TRUE(ui::testing::Click(Control<ui::CButtonUI>("profile_fun_spread_btn")));
    loop.RunPending();
    // The tools row only gets positions after a layout, and a click needs them.
    window->PaintManager().Layout();  // the row that just appeared
    ASSERT_TRUE(ui::testing::Click(Control<ui::CButtonUI>("device_add_btn")));
    loop.RunPending();
    EXPECT_EQ(combo.GetCount(), 2);
    // The new profile joins the list, but the selection stays on the first one.
    EXPECT_EQ(combo.GetText(), "profile1");
}

TEST_F(MainWindowPageTest, EachSettingTabShowsItsPage) {
    // The key tab and the lighting tab share function page 0, and only the key-function switch
    // tells them apart. -1 skips that check.
    const struct {
        const char* tab;
        int functionPage;
        int keyFunctionPage;  // -1: not looked at
        int functionSwitch;
    } cases[] = {
        {"key_Op_tab", 0, 1, CMainWnd::kKeyAssignView},
        {"macro_Op_tab", 1, -1, CMainWnd::kMacroView},
        {"system_Op_tab", 2, -1, CMainWnd::kSystemView},
        {"deng_Op_tab", 0, 0, CMainWnd::kLightingView},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_TRUE(ui::testing::SelectOption(Control<ui::COptionUI>(c.tab)));
        loop.RunPending();
        EXPECT_EQ(PageOf("device_function_switch"), c.functionPage);
        if (c.keyFunctionPage >= 0) {
            EXPECT_EQ(PageOf("device_key_function_switch"), c.keyFunctionPage);
        }
        EXPECT_EQ(page->GetFunctionSwitch(), c.functionSwitch);
    }
}

// Fn has no assignment on the key tab, but takes custom colours on the
// lighting tab: a visit to the key tab must not leave it unclickable.
TEST_F(MainWindowPageTest, FnTakesACustomColourAfterAVisitToTheKeyTab) {
    // Effect 21 and `custom_off_color_btn` set up custom colours. The key tab and then the
    // lighting tab are visited, and Fn must still be unselected before it is clicked.
    ASSERT_TRUE(PumpUntil([&] { return page->GetKeyAssignment(64).has_value(); }))
        << "the keyboard did not connect";
    auto& board = KeyboardPage();
    ASSERT_TRUE(ui::testing::PickComboItem(Control<ui::CComboUI>("light_combo_modeSelect"), 21));
    loop.RunPending();
    ASSERT_EQ(board.EffectCode(), 21);
    window->PaintManager().Layout();
    ASSERT_TRUE(ui::testing::Click(Control<ui::CControlUI>("custom_off_color_btn")));
    loop.RunPending();
    for (const char* tab : {"key_Op_tab", "deng_Op_tab"}) {
        ASSERT_TRUE(ui::testing::SelectOption(Control<ui::COptionUI>(tab)));
        loop.RunPending();
        window->PaintManager().Layout();
    }
    ASSERT_EQ(board.GetLedEntry(keyboard::kFnKeyIndex).selected, 0);

    ASSERT_TRUE(ui::testing::Click(Control<ui::CControlUI>("key_110")));
    loop.RunPending();
    const lighting::LedEntry fn = board.GetLedEntry(keyboard::kFnKeyIndex);
    const LightModeRecord record = board.GetLightInfo();
    EXPECT_EQ(fn.selected, 1);
    EXPECT_EQ((std::array{fn.red, fn.green, fn.blue}),
              (std::array{record.red, record.green, record.blue}));
    board.RefreshLightFrame();
    const CDeviceKeyButtonUI* dot = board.LightButton(keyboard::kFnKeyIndex);
    ASSERT_NE(dot, nullptr);
    EXPECT_GT(dot->LightOpacity(), 0u);
    // The dot's colour packs red in the low byte, then green, then blue. Red 0xFF, green 0x10 and
    // blue 0 give 0x0010FF.
    EXPECT_EQ(dot->LightColor(),
              uint32_t{record.red} | uint32_t{record.green} << 8 | uint32_t{record.blue} << 16);
}

// Visible controls that stick out of what shows them (the window, and every
// container around them), or that got less width or height than they ask
// for. Combos and lists scroll or drop down their items: not looked into.
void FindClipped(ui::CControlUI& control, const ui::Rect& clip, std::vector<std::string>& out) {
    // Hidden controls and everything inside them are skipped.
    if (!control.IsVisible()) return;
    const ui::Rect r = control.GetPos();
    const auto text = [](const ui::Rect& a) {
        return std::to_string(a.left) + "," + std::to_string(a.top) + "," +
               std::to_string(a.right) + "," + std::to_string(a.bottom);
    };
    // Each child is checked against its parent's rectangle, not the window's. A child at
    // 0,0,120,20 in a parent at 0,0,100,40 is reported as outside 0,0,100,40.
    const bool inside = r.left >= clip.left && r.top >= clip.top && r.right <= clip.right &&
                        r.bottom <= clip.bottom;
    // Only a fixed size above 0 can be squeezed; controls without one are checked for position
    // only.
    const bool squeezed = (control.GetFixedWidth() > 0 && r.Width() < control.GetFixedWidth()) ||
                          (control.GetFixedHeight() > 0 && r.Height() < control.GetFixedHeight());
    if (!inside || squeezed) {
        out.push_back(std::string(control.GetClass()) + " '" + control.GetName() + "' at " +
                      text(r) + (squeezed ? " squeezed" : " outside " + text(clip)));
        // A reported control's children are not visited, so one overflow yields one line.
        return;
    }
    auto* container = dynamic_cast<ui::CContainerUI*>(&control);
    if (container == nullptr || dynamic_cast<ui::CComboUI*>(&control) != nullptr ||
        dynamic_cast<ui::CListUI*>(&control) != nullptr) {
        return;
    }
    for (int i = 0; i < container->GetCount(); ++i) FindClipped(*container->GetItemAt(i), r, out);
}

TEST_F(MainWindowPageTest, NoControlIsClippedOnAnyTabWithTheToolsOpenOrClosed) {
    ASSERT_TRUE(PumpUntil([&] { return page->GetKeyAssignment(64).has_value(); }))
        << "the keyboard did not connect";
    ui::CPaintManagerUI& manager = window->PaintManager();
    const ui::Size client = manager.GetClientSize();
    // Lays out before looking, so positions reflect the state just picked. Every clipped control
    // adds its own failure, labelled with the state.
    const auto check = [&](const std::string& state) {
        manager.Layout();
        std::vector<std::string> clipped;
        FindClipped(*manager.GetRoot(), {0, 0, client.cx, client.cy}, clipped);
        for (const std::string& line : clipped) ADD_FAILURE() << state << ": " << line;
    };
    // Every item a combo offers, each checked once picked.
    const auto everyItem = [&](std::string_view name, const std::string& state) {
        auto& combo = Control<ui::CComboUI>(name);
        for (int i = 0; i < combo.GetCount(); ++i) {
            // Hidden items are skipped; the item index goes into the state label.
            if (!combo.GetItemAt(i)->IsVisible()) continue;
            ASSERT_TRUE(ui::testing::PickComboItem(combo, i));
            loop.RunPending();
            check(state + std::to_string(i));
        }
    };
    auto& tools = Control<ui::CButtonUI>("profile_fun_spread_btn");
    // The first pass runs with the tools row closed. The tools button at the end of each pass
    // toggles it, so the second pass has it open.
    for (const bool toolsOpen : {false, true}) {
        const std::string row = toolsOpen ? "tools open, " : "tools closed, ";
        for (const char* tab : {"key_Op_tab", "macro_Op_tab", "system_Op_tab", "deng_Op_tab"}) {
            ASSERT_TRUE(ui::testing::SelectOption(Control<ui::COptionUI>(tab)));
            loop.RunPending();
            check(row + tab);
        }
        // Every effect shows the groups it needs under the effect list.
        everyItem("light_combo_modeSelect", row + "effect ");
        // Every function page of the key panel.
        ASSERT_TRUE(ui::testing::SelectOption(Control<ui::COptionUI>("key_Op_tab")));
        loop.RunPending();
        manager.Layout();
        ASSERT_TRUE(ui::testing::Click(Control<ui::CControlUI>("key_64")));
        loop.RunPending();
        manager.Layout();
        everyItem("keyset_function_combo", row + "key function ");
        // Back on the lighting tab before the tools button is clicked, so both passes start from
        // the same tab.
        ASSERT_TRUE(ui::testing::SelectOption(Control<ui::COptionUI>("deng_Op_tab")));
        loop.RunPending();
        manager.Layout();
        ASSERT_TRUE(ui::testing::Click(tools));
        loop.RunPending();
    }
}

TEST_F(MainWindowPageTest, AKeyClickedOnTheKeyPageIsTheKeyBeingEdited) {
    ASSERT_TRUE(PumpUntil([&] { return page->GetKeyAssignment(64).has_value(); }))
        << "the keyboard did not connect";
    auto& key = Control<ui::CControlUI>("key_64");  // A
    ASSERT_TRUE(ui::testing::Click(key));
    loop.RunPending();
    auto& edit = Control<ui::CControlUI>("keyset_layout");
    // On the lighting page a key click picks the key for custom colours and opens no editor.
    EXPECT_FALSE(edit.IsVisible()) << "the lighting page takes key clicks for custom colours";

    ASSERT_TRUE(ui::testing::SelectOption(Control<ui::COptionUI>("key_Op_tab")));
    loop.RunPending();
    window->PaintManager().Layout();
    ASSERT_TRUE(ui::testing::Click(key));
    loop.RunPending();
    EXPECT_TRUE(edit.IsVisible());
    // The picture outlines the key being edited, and only on the key page.
    auto& button = Control<CDeviceKeyButtonUI>("key_64");
    EXPECT_TRUE(button.IsEditing());
    EXPECT_FALSE(Control<CDeviceKeyButtonUI>("key_65").IsEditing());
    // Clicking another key moves the outline to it. Leaving the key page clears the outline
    // entirely.
    ASSERT_TRUE(ui::testing::Click(Control<ui::CControlUI>("key_65")));
    loop.RunPending();
    EXPECT_FALSE(button.IsEditing());
    EXPECT_TRUE(Control<CDeviceKeyButtonUI>("key_65").IsEditing());
    ASSERT_TRUE(ui::testing::SelectOption(Control<ui::COptionUI>("deng_Op_tab")));
    loop.RunPending();
    EXPECT_FALSE(Control<CDeviceKeyButtonUI>("key_65").IsEditing());
}

TEST_F(MainWindowPageTest, UnpluggingTheKeyboardEndsAKeyCaptureForIt) {
    // Starts a key capture, as a key edit's focus would.
    window->SendMessage(message::kHookControl, 1);
    ASSERT_TRUE(capture.KeyboardRunning());
    ASSERT_TRUE(bus.Unplug("keyboard"));
    EXPECT_TRUE(PumpUntil([&] { return !capture.KeyboardRunning(); }))
        << "the keyboard stays grabbed for a device that is gone";
}

TEST_F(MainWindowPageTest, APickedProfileReachesTheKeyboardAndThePanels) {
    ASSERT_TRUE(PumpUntil([&] { return page->GetKeyAssignment(64).has_value(); }))
        << "the keyboard did not connect";
    // Same firmware byte as `EffectInKeyboard`.
    const auto effectInKeyboard = [&] {
        return keyboard->WithFirmware([](vdev::Firmware& fw) {
            return static_cast<vdev::KeyboardFirmware&>(fw).SettingsMemory().at(1);
        });
    };
    const int defaultEffect = page->GetLightInfo().selectItem;
    // profile2 keeps the defaults; profile1 gets another effect.
    ASSERT_TRUE(ui::testing::Click(Control<ui::CButtonUI>("profile_fun_spread_btn")));
    loop.RunPending();
    window->PaintManager().Layout();
    ASSERT_TRUE(ui::testing::Click(Control<ui::CButtonUI>("device_add_btn")));
    loop.RunPending();
    auto& modes = Control<ui::CComboUI>("light_combo_modeSelect");
    // Picks 5 or 6, whichever differs from the default, so the two profiles always hold different
    // effects.
    const int other = defaultEffect == 6 ? 5 : 6;
    ASSERT_TRUE(ui::testing::PickComboItem(modes, other));
    loop.RunPending();
    ASSERT_EQ(effectInKeyboard(), other);

    auto& profiles = Control<ui::CComboUI>("device_profile_combo");
    // No `RunPending` here: `PumpUntil` runs the work until the keyboard shows the default effect.
    ASSERT_TRUE(ui::testing::PickComboItem(profiles, 1));
    EXPECT_TRUE(PumpUntil([&] { return effectInKeyboard() == defaultEffect; }))
        << "the keyboard kept the effect of the profile before";
    EXPECT_EQ(modes.GetCurSel(), defaultEffect) << "the lighting panel shows the profile before";

    ASSERT_TRUE(ui::testing::PickComboItem(profiles, 0));
    EXPECT_TRUE(PumpUntil([&] { return effectInKeyboard() == other; }));
}

// The device API reaches the profile panel through PanelsOf whenever it
// likes; what a profile applied from there tells goes to the API's prompts,
// not to a message window, also after the page changed tabs.
TEST_F(MainWindowPageTest, TheProfilePanelTellsThePromptsOverrideAfterATabSwitch) {
    ASSERT_TRUE(PumpUntil([&] { return page->GetKeyAssignment(64).has_value(); }))
        << "the keyboard did not connect";
    CDeviceProfileUI* panel = window->PanelsOf(*page).profile;
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->AddProfile(), ProfileResult::kDone);
    for (const char* tab : {"key_Op_tab", "deng_Op_tab"}) {
        ASSERT_TRUE(ui::testing::SelectOption(Control<ui::COptionUI>(tab))) << tab;
        loop.RunPending();
    }
    // The tab switches must leave the same panel object behind, so the pointer taken before them
    // still reaches it.
    ASSERT_EQ(window->PanelsOf(*page).profile, panel);

    // Any message window that does open is recorded and closed, so the final check can name its
    // text.
    AnswerMessages("confirm_btn");
    testing::RecordingPrompts prompts;
    window->SetPromptsOverride(&prompts);
    // The keyboard refuses the next 100 replies, which covers every write the apply makes.
    keyboard->SetFaults({.rejectReplies = 100});  // the key table too
    Control<ui::CComboUI>("device_profile_combo").SelectItem(1, false);
    // The apply itself reports true although the writes failed; the failure goes only to the
    // override prompts.
    EXPECT_TRUE(panel->ApplySelectedProfile());
    window->SetPromptsOverride(nullptr);
    keyboard->SetFaults({});
    EXPECT_EQ(prompts.Told(),
              std::vector<std::string>{std::string(message_text::kDeviceWriteFailed)});
    // gtest evaluates the streamed message only when the check fails, so `messages.front()` is
    // reached only when there is an entry.
    EXPECT_TRUE(messages.empty()) << "told in a message window: " << messages.front();
}

TEST_F(MainWindowPageTest, HidingTheWindowEndsTheKeyEditsCapture) {
    ASSERT_TRUE(PumpUntil([&] { return page->GetKeyAssignment(64).has_value(); }))
        << "the keyboard did not connect";
    ASSERT_TRUE(ui::testing::SelectOption(Control<ui::COptionUI>("key_Op_tab")));
    loop.RunPending();
    window->PaintManager().Layout();
    ASSERT_TRUE(ui::testing::Click(Control<ui::CControlUI>("key_64")));
    loop.RunPending();
    window->PaintManager().Layout();  // the key's panel just appeared
    // The key function makes the page show a key edit; focusing it starts the capture.
    ASSERT_TRUE(ui::testing::PickComboItemWithData(Control<ui::CComboUI>("keyset_function_combo"),
                                                   std::to_string(keyset::page::kKey)));
    loop.RunPending();
    window->PaintManager().Layout();
    ASSERT_TRUE(ui::testing::Click(Control<ui::CControlUI>("keyset_keyboard_text_edit")));
    loop.RunPending();
    ASSERT_TRUE(capture.KeyboardRunning()) << "the key edit's focus starts the capture";
    // The tray icon hides the window without touching its controls.
    ASSERT_EQ(system.TrayIcons().size(), 1u);
    // A left click on the tray icon hides the window.
    system.TrayIcons().front()->Click(ui::tray_event::kLeftButtonUp);
    loop.RunPending();
    ASSERT_FALSE(system.FrameOf(*window)->IsShown());
    EXPECT_FALSE(capture.KeyboardRunning()) << "a hidden window keeps the keyboard grabbed";
}

TEST_F(MainWindowPageTest, AGameEventThatShowsNothingLeavesTheEffectAlone) {
    ASSERT_TRUE(PumpUntil([&] { return page->GetKeyAssignment(64).has_value(); }))
        << "the keyboard did not connect";
    ASSERT_TRUE(ui::testing::PickComboItem(Control<ui::CComboUI>("light_combo_modeSelect"), 6));
    loop.RunPending();
    // Event kind 3 is no kind the keyboard shows.
    window->SendMessage(HookMessageId("Game_Start"), 3, 2);
    // The fake clock moves past `kGameLightMs`, so any game lighting would have ended by the
    // check.
    loop.Advance(std::chrono::milliseconds(CMainWnd::kGameLightMs + 100));
    loop.RunPending();
    EXPECT_EQ(page->GetLightInfo().selectItem, 6);

    // A shown one ends on the user's effect; the lighting panel follows.
    auto& modes = Control<ui::CComboUI>("light_combo_modeSelect");
    // The event's effect shows at once without pumping. Once the time has passed, both the page
    // and the combo return to 6.
    window->SendMessage(HookMessageId("Game_Start"), 0, 2);
    EXPECT_EQ(page->GetLightInfo().selectItem, 2);
    EXPECT_EQ(modes.GetCurSel(), 2);
    loop.Advance(std::chrono::milliseconds(CMainWnd::kGameLightMs + 100));
    loop.RunPending();
    EXPECT_EQ(page->GetLightInfo().selectItem, 6);
    EXPECT_EQ(modes.GetCurSel(), 6);
}

TEST_F(MainWindowPageTest, AnEffectPickedOnTheLightingPageReachesTheKeyboard) {
    ASSERT_TRUE(PumpUntil([&] { return page->GetKeyAssignment(64).has_value(); }))
        << "the keyboard did not connect";
    auto& modes = Control<ui::CComboUI>("light_combo_modeSelect");
    // Index 6 must exist in the combo before it is picked.
    ASSERT_GT(modes.GetCount(), 6);
    ASSERT_TRUE(ui::testing::PickComboItem(modes, 6));
    loop.RunPending();
    const int effect = keyboard->WithFirmware([](vdev::Firmware& fw) {
        return static_cast<vdev::KeyboardFirmware&>(fw).SettingsMemory().at(1);
    });
    EXPECT_EQ(effect, page->GetLightInfo().selectItem);
    EXPECT_EQ(page->GetLightInfo().selectItem, 6);
}

TEST_F(MainWindowPageTest, ExitWithKeysNotSavedAsksAndCancelKeepsTheProgram) {
    EditAKey();
    // Cleared after the edit so `KeyTableWritten` sees only what the exit writes.
    keyboard->ClearRequests();
    AnswerMessages("cancel_btn");
    ChooseExit();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Key assignments have not been saved to the device yet. Save them now?");
    EXPECT_FALSE(window->IsDestroyed());
    EXPECT_FALSE(KeyTableWritten());
    // Cancel answers the only question; the window survives and nothing reaches the keyboard.
    EXPECT_TRUE(Control<ui::CControlUI>("key_butt_prosave").IsEnabled()) << "still not saved";

    // Save: the keys reach the keyboard, then the program ends.
    AnswerMessages("confirm_btn");
    ChooseExit();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_TRUE(KeyTableWritten());
    EXPECT_TRUE(window->IsDestroyed());
}

TEST_F(MainWindowPageTest, ExitWithASaveTheKeyboardRefusesKeepsTheProgram) {
    EditAKey();
    keyboard->SetFaults({.rejectReplies = 100});
    // The first message is the save question and the second is the failure. The same button
    // answers both.
    AnswerMessages("confirm_btn");  // save, then acknowledge the failure
    ChooseExit();
    keyboard->SetFaults({});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1],
              "Writing the settings to the device failed. Check the connection and try again.");
    EXPECT_FALSE(window->IsDestroyed());
    // A failed save keeps both the program and the unsaved edit.
    EXPECT_TRUE(Control<ui::CControlUI>("key_butt_prosave").IsEnabled()) << "still not saved";
}

TEST_F(MainWindowPageTest, ExitWithoutSavingLeavesTheKeyboardAlone) {
    EditAKey();
    keyboard->ClearRequests();
    AnswerMessages("discard_btn");
    ChooseExit();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(KeyTableWritten());
    EXPECT_TRUE(window->IsDestroyed());
}

TEST_F(MainWindowPageTest, ExitWithEverythingSavedAsksNothing) {
    EditAKey();
    // Saving first leaves nothing to ask about, so the cancel script is never used.
    ASSERT_TRUE(ui::testing::Click(Control<ui::CControlUI>("key_butt_prosave")));
    loop.RunPending();
    AnswerMessages("cancel_btn");
    ChooseExit();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(window->IsDestroyed());
}

TEST_F(MainWindowPageTest, SwitchingProfileWithKeysNotSavedAsksFirst) {
    EditAKey();
    const auto edited = page->GetKeyAssignment(64);
    ASSERT_TRUE(ui::testing::Click(Control<ui::CButtonUI>("profile_fun_spread_btn")));
    loop.RunPending();
    window->PaintManager().Layout();
    ASSERT_TRUE(ui::testing::Click(Control<ui::CButtonUI>("device_add_btn")));
    loop.RunPending();
    auto& profiles = Control<ui::CComboUI>("device_profile_combo");
    ASSERT_EQ(profiles.GetCount(), 2);
    keyboard->ClearRequests();

    // Cancel: the profile in use stays, with the edit.
    AnswerMessages("cancel_btn");
    ASSERT_TRUE(ui::testing::PickComboItem(profiles, 1));
    // The profile is applied only after `kApplyDelayMs`, so fake time is moved past it before the
    // checks.
    loop.Advance(std::chrono::milliseconds(CDeviceProfileUI::kApplyDelayMs + 10));
    loop.RunPending();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(profiles.GetCurSel(), 0);
    EXPECT_EQ(page->GetKeyAssignment(64), edited);
    EXPECT_TRUE(Control<ui::CControlUI>("key_butt_prosave").IsEnabled());
    EXPECT_FALSE(KeyTableWritten());

    // Don't save: the other profile is taken, the edit is dropped.
    AnswerMessages("discard_btn");
    ASSERT_TRUE(ui::testing::PickComboItem(profiles, 1));
    loop.Advance(std::chrono::milliseconds(CDeviceProfileUI::kApplyDelayMs + 10));
    loop.RunPending();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(profiles.GetCurSel(), 1);
    EXPECT_FALSE(Control<ui::CControlUI>("key_butt_prosave").IsEnabled());
    // The edit is gone because the other profile's keys replaced it.
    EXPECT_NE(page->GetKeyAssignment(64), edited);
}

TEST_F(MainWindowPageTest, AnEffectTheKeyboardRefusesIsShownAndThePageKeepsWhatItHolds) {
    ASSERT_TRUE(PumpUntil([&] { return page->GetKeyAssignment(64).has_value(); }))
        << "the keyboard did not connect";
    auto& modes = Control<ui::CComboUI>("light_combo_modeSelect");
    ASSERT_TRUE(ui::testing::PickComboItem(modes, 6));
    loop.RunPending();
    // Only the next reply is refused, so the picked effect fails while the error message itself
    // still works.
    keyboard->SetFaults({.rejectReplies = 1});
    AnswerMessages("confirm_btn");
    // Not a selection that stays: the keyboard refuses it.
    ASSERT_TRUE(ui::testing::Click(modes));
    ASSERT_TRUE(modes.IsDroppedDown());
    modes.PickFromDropDown(9);
    loop.RunPending();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "Writing to the device failed (code -102). Reconnect the device and "
              "try again.");
    // After the failure, the combo, the page and the keyboard all keep effect 6.
    EXPECT_EQ(modes.GetCurSel(), 6);
    EXPECT_EQ(page->GetLightInfo().selectItem, 6);
    const int effect = keyboard->WithFirmware([](vdev::Firmware& fw) {
        return static_cast<vdev::KeyboardFirmware&>(fw).SettingsMemory().at(1);
    });
    EXPECT_EQ(effect, 6);
}

TEST_F(MainWindowPageTest, AReplugShowsTheEffectTheKeyboardKept) {
    ASSERT_TRUE(PumpUntil([&] { return page->GetKeyAssignment(64).has_value(); }))
        << "the keyboard did not connect";
    auto& modes = Control<ui::CComboUI>("light_combo_modeSelect");
    ASSERT_TRUE(ui::testing::PickComboItem(modes, 6));
    loop.RunPending();
    ASSERT_EQ(EffectInKeyboard(), 6);

    ASSERT_TRUE(Replug()) << "the keyboard's page did not come back";
    EXPECT_EQ(EffectInKeyboard(), 6);
    EXPECT_EQ(page->GetLightInfo().selectItem, 6);
    EXPECT_EQ(modes.GetCurSel(), 6);
    // The profile file on disk still holds 6 after the reconnect.
    EXPECT_EQ(SavedLight()["SelectItem"].asInt(), 6);
}

// After a factory reset the keyboard asks for a re-read: its settings are what
// it shows, so the page and the profile take them, as for any change made on
// the keyboard itself;
// the key assignments it cannot report stay in the profile and go back down
// with the next download.
TEST_F(MainWindowPageTest, AfterAFactoryResetThePageFollowsTheKeyboardAndKeepsTheKeys) {
    ASSERT_TRUE(PumpUntil([&] { return page->GetKeyAssignment(64).has_value(); }))
        << "the keyboard did not connect";
    const int factoryEffect = page->GetLightInfo().selectItem;
    // Picks 5 or 6, whichever differs from the factory effect, so the reset's change can be seen.
    const int picked = factoryEffect == 6 ? 5 : 6;
    auto& modes = Control<ui::CComboUI>("light_combo_modeSelect");
    auto& kbd = KeyboardPage();
    // The assignment is written straight into the saved profile, then downloaded with
    // `ApplyProfileToDevice`, whose result must not be negative.
    auto keys = kbd.Profile().GetKeyList();
    const KeyCode b{0x20, 0, 0x05};
    keys.at(64).assignment = b;
    kbd.Profile().SetKeyList(keys);
    ASSERT_TRUE(kbd.Profile().SaveProfile());
    ASSERT_TRUE(ui::testing::PickComboItem(modes, picked));
    loop.RunPending();
    ASSERT_GE(kbd.ApplyProfileToDevice({}), 0);
    const int position = kbd.KeyPositions()[64];
    const auto keyInKeyboard = [&] {
        return keyboard->WithFirmware([&](vdev::Firmware& fw) {
            const auto& table = static_cast<vdev::KeyboardFirmware&>(fw).KeyTable();
            // Three bytes per key position, as in the key table.
            const auto q = static_cast<std::size_t>(3 * position);
            return KeyCode{table.at(q), table.at(q + 1), table.at(q + 2)};
        });
    };
    ASSERT_EQ(keyInKeyboard(), b);

    // Reset while plugged: the keyboard asks for a re-read.
    ASSERT_TRUE(bus.Reset("keyboard"));
    // The page takes the keyboard's factory effect into the combo and into the saved profile.
    ASSERT_TRUE(PumpUntil([&] { return page->GetLightInfo().selectItem == factoryEffect; }))
        << "the page kept the effect the keyboard forgot";
    EXPECT_EQ(modes.GetCurSel(), factoryEffect);
    EXPECT_EQ(SavedLight()["SelectItem"].asInt(), factoryEffect);

    // Reset while unplugged, which no request tells: the keyboard comes back
    // without what the page last saw in it, and gets the page's settings
    // back; its factory ones never reach the profile.
    ASSERT_TRUE(ui::testing::PickComboItem(modes, picked));
    loop.RunPending();
    ASSERT_EQ(SavedLight()["SelectItem"].asInt(), picked);
    ASSERT_TRUE(bus.Unplug("keyboard"));
    ASSERT_TRUE(PumpUntil([&] { return window->Devices()->CurrentDevice() == nullptr; }));
    ASSERT_TRUE(bus.Reset("keyboard"));
    // The unplugged reset leaves the keyboard without the picked effect. After the replug the page
    // writes its own effect back.
    ASSERT_NE(EffectInKeyboard(), picked);
    ASSERT_EQ(bus.Replug("keyboard"), keyboard);
    ASSERT_TRUE(PumpUntil([&] { return EffectInKeyboard() == picked; }))
        << "the keyboard did not get the page's effect back";
    EXPECT_EQ(page->GetLightInfo().selectItem, picked);
    EXPECT_EQ(modes.GetCurSel(), picked);
    EXPECT_EQ(SavedLight()["SelectItem"].asInt(), picked);

    // The key assignment is not lost: the page and the profile keep it, and a
    // download gives it back to the keyboard.
    EXPECT_EQ(page->GetKeyAssignment(64)->assignment, b);
    EXPECT_EQ(ReadJsonValue(kbd.ProfilePath())["Device"][0]["KeyList"][64]["Assignment"].asUInt(),
              b.Packed());
    // The reset cleared the key in the keyboard, but a new download puts it back from the profile.
    EXPECT_NE(keyInKeyboard(), b);
    ASSERT_GE(kbd.ApplyProfileToDevice({}), 0);
    EXPECT_EQ(keyInKeyboard(), b);
}

}  // namespace
}  // namespace halvorn
