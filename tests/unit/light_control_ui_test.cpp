/*
 * Drives the skin's lighting panel the way the program does, through pages built from XML whose
 * device class is RecordingDevice. RecordingDevice keeps light records as its base does but only
 * notes profile saves, applies and settings writes. Each test compares that calls list with what a
 * user action should trigger. LightPanelTest builds one page per device and routes every
 * notification to panel 0 with device 0. SetRecord seeds a record and clears the calls, so checks
 * see only what follows.
 */
#include "panels/light/light_control_ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/usb_device.h"
#include "panels/light/light_values.h"
#include "panels/register_panels.h"
#include "platform/hid/virtual_backend.h"
#include "platform/hid/virtual_hub.h"
#include "platform/ui/controls/color_palette.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/layouts.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/controls/slider.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using ui::testing::Click;
using ui::testing::Leave;
using ui::testing::PickComboItem;
using ui::testing::TypeText;

using testing::NoDevices;

// A device page that keeps its records as the base does and notes what the
// panel asks of it.
class RecordingDevice : public COvantisUSBDevice {
public:
    explicit RecordingDevice(hid::Backend& backend) : COvantisUSBDevice(backend) {}
    // Save, apply and write are only recorded and never passed to the base; apply and write report
    // 1.
    void SaveProfile() override { calls.push_back("save"); }
    int ApplyProfile() override {
        calls.push_back("apply");
        return 1;
    }
    int WriteSettings(int profile, int activeValue, int flag, int width, int height) override {
        calls.push_back("write " + std::to_string(profile) + "," + std::to_string(activeValue) +
                        "," + std::to_string(flag) + "," + std::to_string(width) + "x" +
                        std::to_string(height));
        return 1;
    }
    // Recorded, then handed to the base, so GetLightInfo returns what the panel stored.
    void SetLightInfo(const LightModeRecord& record) override {
        calls.push_back("light");
        COvantisUSBDevice::SetLightInfo(record);
    }
    // The base's audio record comes back as words and is unpacked into fields here.
    AudioLightRecord Audio() { return light::UnpackAudioWords(GetAudioLightRecord()); }

    std::vector<std::string> calls;
};

// Pages holding the skin's lighting panel, routed as the main window does:
// every notification to the panel of the page shown (the first).
class LightPanelTest : public ::testing::Test, public ui::INotifyUI {
protected:
    void Build(int pages) {
        ui.context.SetSkinFolder(testing::ShippedSkin());
        RegisterPanelControls(ui.context.Factory());
        // Registered per test, so the RecordingDevice tag in the XML creates a page bound to this
        // fixture's backend.
        ui.context.Factory().Register(
            "RecordingDevice", [this] { return std::make_unique<RecordingDevice>(backend); });
        std::string xml = "<Window><VerticalLayout>";
        for (int i = 0; i < pages; ++i) {
            // Each page is 190 high and holds the included panel plus a key_5 button. The window
            // is therefore 820 wide and 190 per page tall.
            xml += "<RecordingDevice name=\"page_" + std::to_string(i) +
                   "\" height=\"190\"><VerticalLayout>"
                   "<Include source=\"XML/CustomControlXML/LightControl.xml\"/>"
                   "<Button name=\"key_5\" height=\"20\"/></VerticalLayout></RecordingDevice>";
        }
        xml += "</VerticalLayout></Window>";
        // Show returns null on failure, and the builder's error text says why.
        ASSERT_NE(ui.Show(xml, {820, 190 * pages}), nullptr) << ui.builder.Error();
        for (int i = 0; i < pages; ++i) {
            auto* page = ui.Find<RecordingDevice>("page_" + std::to_string(i));
            ASSERT_NE(page, nullptr);
            auto* panel = dynamic_cast<CLightControlUI*>(page->FindSubControl("LightControlItem"));
            ASSERT_NE(panel, nullptr);
            // The fixture's vectors keep page order, so devices[i] is the page that holds
            // panels[i].
            page->SetLightPanel(panel);
            devices.push_back(page);
            panels.push_back(panel);
        }
        // Notify reads panels[0] and devices[0], which are filled above; TearDown removes the
        // notifier again.
        ui.manager.AddNotifier(this);
    }

    // As a device page sets its panel up.
    void SetUpPanel(int i, int kind, int modes) {
        std::vector<std::string> names;
        for (int m = 0; m < modes; ++m) names.push_back("mode_" + std::to_string(m));
        CLightControlUI& p = *panels.at(i);
        p.SetDeviceKind(kind);
        // Every mode is named mode_m and enabled.
        p.FillModeList(names, std::vector<bool>(names.size(), true), 4, 4);
        p.SetScreenSize(1920, 1080);
        // The provider returns every page in the window, which is how the same-mode tests reach
        // the other pages.
        p.SetDevicesProvider(
            [this] { return std::vector<COvantisUSBDevice*>(devices.begin(), devices.end()); });
        // Last, so the panel shows the device's record after the setup above.
        p.ShowDevice(*devices.at(i));
    }

    void TearDown() override { ui.manager.RemoveNotifier(this); }

    void Notify(ui::TNotifyUI& msg) override {
        // HandleNotify is called before the ||, so it runs on every message. handled stays true
        // once any message is handled, until a test resets it.
        if (!panels.empty()) handled = panels[0]->HandleNotify(msg, *devices[0]) || handled;
    }

    template <typename T = ui::CControlUI>
    T& Control(std::string_view name, int panel = 0) {
        // Throws instead of returning null, so a missing control fails the test with its name
        // rather than through a null reference.
        auto* c = dynamic_cast<T*>(panels.at(panel)->FindSubControl(name));
        if (c == nullptr) throw std::runtime_error("no control " + std::string(name));
        return *c;
    }

    void SetRecord(int i, const LightModeRecord& record) {
        devices.at(i)->SetLightInfo(record);
        // The panel is shown the record, then calls is cleared, so it holds only what the action
        // under test causes. Layout places newly shown controls before they are clicked.
        panels.at(i)->ShowDevice(*devices.at(i));
        devices.at(i)->calls.clear();
        ui.manager.Layout();
    }

    NoDevices hub;
    hid::VirtualBackend backend{hub};
    ui::testing::HeadlessUi ui;
    std::vector<RecordingDevice*> devices;
    std::vector<CLightControlUI*> panels;
    bool handled = false;
};

// A click as the main window routes it.
ui::TNotifyUI ClickOn(ui::CControlUI* sender) {
    // Built directly, so it can reach HandleNotify even for a hidden control that could not be
    // clicked through the window.
    ui::TNotifyUI msg;
    msg.type = std::string(ui::notify_type::kClick);
    msg.sender = sender;
    return msg;
}

// What a change of the light settings leads to, in order: the record stored, the profile saved and
// applied, then settings written with the 1920x1080 from SetScreenSize.
const std::vector<std::string> kApplied = {"light", "save", "apply", "write 0,0,1,1920x1080"};

TEST_F(LightPanelTest, KeyboardCustomKeysShowTheGroupsAndHideTheSpeed) {
    Build(1);
    SetUpPanel(0, 1, 46);
    SetRecord(0, {.selectItem = 1, .light = 3, .speed = 2});
    ASSERT_TRUE(Control("deng_speed_layout").IsVisible());

    // On the keyboard kind with 46 modes, mode 21 shows the custom key groups.
    ASSERT_TRUE(PickComboItem(Control<ui::CComboUI>("light_combo_modeSelect"), 21));

    EXPECT_TRUE(Control("lightcustom_layout").IsVisible());
    EXPECT_FALSE(Control("deng_speed_layout").IsVisible());
    EXPECT_FALSE(Control("deng_7color_check").IsEnabled());
    EXPECT_TRUE(Control("deng_light_layout").IsEnabled());
    // The pick stores the new effect and keeps brightness 3 from the record.
    EXPECT_EQ(devices[0]->GetLightInfo().selectItem, 21);
    EXPECT_EQ(devices[0]->GetLightInfo().light, 3);
    EXPECT_EQ(devices[0]->calls, kApplied);
}

TEST_F(LightPanelTest, MusicEffectShowsTheAudioColoursUntilAnotherEffect) {
    Build(1);
    SetUpPanel(0, 1, 46);
    SetRecord(0, {.selectItem = 6});
    auto& tabs = Control<ui::CTabLayoutUI>("light_color_tablayout");
    ASSERT_EQ(tabs.GetCurSel(), 0);

    // Mode 29 turns the colour tabs to the audio page and shows the audio mode layout; mode 23
    // below turns it back.
    ASSERT_TRUE(PickComboItem(Control<ui::CComboUI>("light_combo_modeSelect"), 29));
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_TRUE(Control("light_combo_AudiomodeSelectLayout").IsVisible());

    // Laid out again after the tab switch, so the second pick finds the combo placed.
    ui.manager.Layout();
    ASSERT_TRUE(PickComboItem(Control<ui::CComboUI>("light_combo_modeSelect"), 23));
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_FALSE(Control("light_combo_AudiomodeSelectLayout").IsVisible());
}

TEST_F(LightPanelTest, ColourEditsStoreAClampedChannelAndShowIt) {
    Build(1);
    SetUpPanel(0, 1, 46);
    const LightModeRecord start{
        .selectItem = 6, .light = 2, .multiColor = 1, .red = 10, .green = 20, .blue = 30};
    struct Case {
        const char* edit;
        const char* text;
        const char* shown;
        uint8_t value;
    };
    // Text is clamped to 0..255. "300" becomes 255, while empty text, "-5" and "abc" become 0.
    // "077" is shown without its leading zero.
    const Case cases[] = {
        {"deng_edit_R", "300", "255", 255}, {"deng_edit_G", "", "0", 0},
        {"deng_edit_B", "-5", "0", 0},      {"deng_edit_R", "abc", "0", 0},
        {"deng_edit_G", "077", "77", 77},   {"deng_edit_B", "128", "128", 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " \"" + c.text + "\"");
        SetRecord(0, start);
        auto& edit = Control<ui::CEditUI>(c.edit);
        // Cleared first, so typing does not add to the record's value.
        edit.SetText("");
        // What the user typed, or pasted where the edit takes no such key.
        ASSERT_TRUE(TypeText(edit, c.text));
        if (edit.GetText() != c.text) edit.SetText(c.text);
        // Leaving the edit is what stores the value.
        ASSERT_TRUE(Leave(edit));

        EXPECT_EQ(edit.GetText(), c.shown);
        LightModeRecord expected = start;
        // Any colour edit ends the colour cycle.
        expected.multiColor = 0;
        // Index 10 is the channel letter after "deng_edit_", for example 'R' in "deng_edit_R".
        if (c.edit[10] == 'R') expected.red = c.value;
        if (c.edit[10] == 'G') expected.green = c.value;
        if (c.edit[10] == 'B') expected.blue = c.value;
        EXPECT_EQ(devices[0]->GetLightInfo(), expected);
        EXPECT_EQ(panels[0]->GetPaletteColour(),
                  light::Argb(expected.red, expected.green, expected.blue));
        EXPECT_FALSE(Control<ui::COptionUI>("deng_7color_check").IsSelected());
        EXPECT_EQ(devices[0]->calls, kApplied);
    }
}

TEST_F(LightPanelTest, PaletteAndSwatchColoursEndTheColourCycle) {
    Build(1);
    SetUpPanel(0, 1, 46);
    SetRecord(0, {.selectItem = 6, .multiColor = 1, .red = 1, .green = 2, .blue = 3});
    ASSERT_TRUE(Control<ui::COptionUI>("deng_7color_check").IsSelected());
    // Turned on for the swatch check; the palette pick below turns it off.
    devices[0]->SetSyncLighting(true);

    auto& swatch = Control("color_option_3");
    ASSERT_TRUE(Click(swatch));
    // The swatch's background is the colour it applies.
    const uint32_t c = swatch.GetBkColor();
    LightModeRecord record = devices[0]->GetLightInfo();
    EXPECT_EQ(light::Argb(record.red, record.green, record.blue), c);
    EXPECT_EQ(record.multiColor, 0);
    EXPECT_FALSE(Control<ui::COptionUI>("deng_7color_check").IsSelected());
    EXPECT_EQ(Control("deng_edit_G").GetText(), std::to_string(light::GreenOf(c)));
    EXPECT_EQ(Control("deng_colordp_btn").GetBkColor(), c);
    EXPECT_TRUE(devices[0]->SyncLighting());  // a swatch leaves the synchronised lighting on

    SetRecord(0, {.selectItem = 6, .multiColor = 1});
    auto& palette = Control<ui::CColorPaletteUI>("deng_Color_Pallet");
    ASSERT_TRUE(Click(palette));
    record = devices[0]->GetLightInfo();
    EXPECT_EQ(light::Argb(record.red, record.green, record.blue), palette.GetSelectColor());
    // The record was black before the pick, so a black pick would let the colour check above pass
    // without proving anything.
    EXPECT_NE(palette.GetSelectColor(), 0xFF000000u);
    EXPECT_EQ(record.multiColor, 0);
    EXPECT_FALSE(Control<ui::COptionUI>("deng_7color_check").IsSelected());
    // Unlike a swatch, a palette pick ends synchronised lighting.
    EXPECT_FALSE(devices[0]->SyncLighting());
}

TEST_F(LightPanelTest, SlidersDirectionAndColourCycleReachTheRecord) {
    Build(1);
    SetUpPanel(0, 1, 46);
    SetRecord(0, {.selectItem = 1, .light = 1, .speed = 1, .fx = 1});
    ASSERT_TRUE(Control<ui::COptionUI>("deng_FXL_check").IsSelected());

    ASSERT_TRUE(ui::testing::MoveSlider(Control<ui::CSliderUI>("deng_light_slider"), 4));
    EXPECT_EQ(devices[0]->GetLightInfo().light, 4);
    ASSERT_TRUE(ui::testing::MoveSlider(Control<ui::CSliderUI>("deng_speed_slider"), 0));
    EXPECT_EQ(devices[0]->GetLightInfo().speed, 0);

    // FXL and FXR act as one choice: picking R sets fx to 0 and clears L.
    ASSERT_TRUE(Click(Control("deng_FXR_check")));
    EXPECT_EQ(devices[0]->GetLightInfo().fx, 0);
    EXPECT_FALSE(Control<ui::COptionUI>("deng_FXL_check").IsSelected());
    // A click on the direction shown keeps it.
    ASSERT_TRUE(Click(Control("deng_FXR_check")));
    EXPECT_EQ(devices[0]->GetLightInfo().fx, 0);
    EXPECT_TRUE(Control<ui::COptionUI>("deng_FXR_check").IsSelected());

    // The cycle option sets multiColor.
    ASSERT_TRUE(Click(Control("deng_7color_check")));
    EXPECT_EQ(devices[0]->GetLightInfo().multiColor, 1);
}

TEST_F(LightPanelTest, SameModeFromKeyboardBreathingPutsEveryConnectedDeviceOnIt) {
    Build(5);
    // Page 0 the keyboard; then a mouse, a mouse pad, a headset, and a mouse
    // that is not connected.
    const int kinds[] = {1, 2, 3, 7, 2};
    for (int i = 0; i < 5; ++i) {
        // The keyboard page gets 46 modes and the others 10. Only page 4 stays closed.
        SetUpPanel(i, kinds[i], i == 0 ? 46 : 10);
        devices[i]->CommandProtocol().SetOpen(i != 4);
        // customGroup differs per page, which shows that the sync copies only the effect fields.
        SetRecord(i, {.selectItem = 0, .light = 1, .customGroup = static_cast<uint8_t>(i)});
        panels[i]->SetSameModeAllowed(true);
    }
    int style = -1;
    // The handler reports the style the keyboard's sync used.
    panels[0]->SetSyncHandler([&](int s, const LightModeRecord&) { style = s; });
    const LightModeRecord shared{.selectItem = 6,
                                 .light = 3,
                                 .speed = 2,
                                 .fx = 1,
                                 .multiColor = 0,
                                 .red = 9,
                                 .green = 8,
                                 .blue = 7};
    SetRecord(0, shared);
    // The keyboard's table never shows the button; the main window routes its click.
    EXPECT_FALSE(Control("deng_same_mode").IsVisible());
    const ui::TNotifyUI click = ClickOn(&Control("deng_same_mode"));
    // Handled, even though the button is hidden on the keyboard.
    ASSERT_TRUE(panels[0]->HandleNotify(click, *devices[0]));

    EXPECT_EQ(style, 0);
    // Keyboard effect 6 becomes effect 2 on every connected page. The unconnected page keeps its 0
    // and gets no calls.
    const int expectedModes[] = {6, 2, 2, 2, 0};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const LightModeRecord r = devices[i]->GetLightInfo();
        EXPECT_EQ(r.selectItem, expectedModes[i]);
        if (i == 4) {
            EXPECT_FALSE(devices[i]->SyncLighting());
            EXPECT_TRUE(devices[i]->calls.empty());
            continue;
        }
        EXPECT_EQ(r.light, 3);
        EXPECT_EQ(r.red, 9);
        EXPECT_EQ(r.blue, 7);
        EXPECT_EQ(r.customGroup, i == 0 ? 0 : i);  // each keeps its own other bytes
        EXPECT_TRUE(devices[i]->SyncLighting());
        EXPECT_EQ(panels[i]->GetSelectedMode(), expectedModes[i]);
        // Each connected page goes through the same store, save, apply and write as a change made
        // on its own panel.
        EXPECT_EQ(devices[i]->calls, kApplied);
    }
}

TEST_F(LightPanelTest, SameModeDoesNothingForAnEffectWithoutCounterpart) {
    Build(2);
    SetUpPanel(0, 1, 46);
    SetUpPanel(1, 2, 10);
    devices[1]->CommandProtocol().SetOpen(true);
    SetRecord(0, {.selectItem = 12});
    SetRecord(1, {.selectItem = 5});
    const ui::TNotifyUI click = ClickOn(&Control("deng_same_mode"));
    // Effect 12 has no match elsewhere: the click is handled, but no page changes and nothing is
    // stored.
    EXPECT_TRUE(panels[0]->HandleNotify(click, *devices[0]));
    EXPECT_EQ(devices[1]->GetLightInfo().selectItem, 5);
    EXPECT_TRUE(devices[0]->calls.empty());
    EXPECT_TRUE(devices[1]->calls.empty());
}

TEST_F(LightPanelTest, MouseSameModeButtonFollowsTheDeviceCount) {
    Build(2);
    SetUpPanel(0, 2, 10);
    SetUpPanel(1, 1, 46);
    devices[1]->CommandProtocol().SetOpen(true);
    SetRecord(0, {.selectItem = 3, .red = 200});
    // Hidden until the page allows it, even with another page connected.
    EXPECT_FALSE(Control("deng_same_mode").IsVisible());

    panels[0]->SetSameModeAllowed(true);
    ui.manager.Layout();
    ASSERT_TRUE(Control("deng_same_mode").IsVisible());
    // Goes through the window, so Notify routes the click to panel 0.
    ASSERT_TRUE(Click(Control("deng_same_mode")));
    EXPECT_EQ(devices[1]->GetLightInfo().selectItem, 5);  // static on the keyboard
    // The colour is carried over with the effect.
    EXPECT_EQ(devices[1]->GetLightInfo().red, 200);

    panels[0]->SetSameModeAllowed(false);
    // Disallowing hides the button again without a new layout pass.
    EXPECT_FALSE(Control("deng_same_mode").IsVisible());
}

TEST_F(LightPanelTest, AudioStyleWithItsOwnColoursDisablesBothColourLayouts) {
    Build(1);
    SetUpPanel(0, 1, 46);
    SetRecord(0, {.selectItem = 29});
    // Audio mode 3 with colour type 1 disables both colour layouts; picking audio mode 1 enables
    // them again.
    panels[0]->SetAudioLightInfo({.audioMode = 3, .foreRed = 5, .colorTypeFlags = 1});
    EXPECT_FALSE(Control("light_audiocolor_layout").IsEnabled());
    EXPECT_FALSE(Control("audiocolorpallet_layout").IsEnabled());

    ui.manager.Layout();
    ASSERT_TRUE(PickComboItem(Control<ui::CComboUI>("light_combo_audiomodeSelect"), 1));
    EXPECT_TRUE(Control("light_audiocolor_layout").IsEnabled());
    EXPECT_TRUE(Control("audiocolorpallet_layout").IsEnabled());
    EXPECT_EQ(devices[0]->Audio().audioMode, 1);
    // The pick keeps the record's other fields, here foreRed.
    EXPECT_EQ(devices[0]->Audio().foreRed, 5);
    // Stored and applied, never written as settings.
    EXPECT_EQ(devices[0]->calls, (std::vector<std::string>{"save", "apply"}));
}

// The page hands its record to its panel and takes back what the panel shows.
TEST_F(LightPanelTest, TheAudioRecordGoesBetweenThePageAndItsPanel) {
    Build(1);
    SetUpPanel(0, 1, 46);
    SetRecord(0, {.selectItem = 29});
    // With the panel set, a record given to the page is shown on the panel.
    devices[0]->SetLightPanel(panels[0]);
    const AudioLightRecord record{.audioMode = 3, .foreRed = 5, .colorTypeFlags = 1};
    const auto words = light::PackAudioWords(record);
    // Packed into three words and handed to the page. The audio mode combo then shows 3, and
    // AudioRecord gives back the same record.
    devices[0]->SetAudioLightRecord(words[0], words[1], words[2]);
    auto& modes = Control<ui::CComboUI>("light_combo_audiomodeSelect");
    EXPECT_EQ(modes.GetCurSel(), 3);
    EXPECT_EQ(panels[0]->AudioRecord(), record);

    modes.SelectItem(1, false);  // shown, not yet stored by the panel
    // The page reads its audio record from what the panel shows, so a combo change made without a
    // notification already appears here.
    EXPECT_EQ(devices[0]->Audio().audioMode, 1);
    EXPECT_EQ(devices[0]->Audio().foreRed, 5);
}

TEST_F(LightPanelTest, AudioColoursGoToTheColourChosenAndKeepTheOthersFlag) {
    Build(1);
    SetUpPanel(0, 1, 46);
    SetRecord(0, {.selectItem = 29});
    const AudioLightRecord start{.audioMode = 0,
                                 .backRed = 1,
                                 .backGreen = 2,
                                 .backBlue = 3,
                                 .foreRed = 40,
                                 .foreGreen = 50,
                                 .foreBlue = 60,
                                 .sevenColorFlags = 1,
                                 .colorTypeFlags = 1};
    panels[0]->SetAudioLightInfo(start);
    ui.manager.Layout();
    // Colour type 1 shows the foreground, so green reads 50.
    EXPECT_EQ(Control("deng_audioedit_G").GetText(), "50");

    // To the background: its colour is shown, the foreground's cycle stays.
    ASSERT_TRUE(Click(Control("audio_BkColor_check")));
    // Flag 0 selects the background. sevenColorFlags stays 1 even though the cycle option is
    // disabled.
    EXPECT_EQ(devices[0]->Audio().colorTypeFlags, 0);
    EXPECT_EQ(devices[0]->Audio().sevenColorFlags, 1);
    EXPECT_EQ(Control("deng_audioedit_G").GetText(), "2");
    EXPECT_FALSE(Control("deng_7audiocolor_check").IsEnabled());
    EXPECT_FALSE(Control<ui::COptionUI>("audio_FgColor_check").IsSelected());

    auto& edit = Control<ui::CEditUI>("deng_audioedit_R");
    edit.SetText("300");
    // Focus comes first so that leaving stores the value; 300 is clamped to 255.
    edit.SetFocus();
    ASSERT_TRUE(Leave(edit));
    EXPECT_EQ(devices[0]->Audio().backRed, 255);
    EXPECT_EQ(devices[0]->Audio().sevenColorFlags, 1);
    EXPECT_EQ(edit.GetText(), "255");

    ASSERT_TRUE(Click(Control("Close_bkColor_btn")));
    // The close button zeroes the background red and leaves the foreground's 40.
    EXPECT_EQ(devices[0]->Audio().backRed, 0);
    EXPECT_EQ(devices[0]->Audio().foreRed, 40);

    // Back to the foreground: a swatch ends its cycle.
    ASSERT_TRUE(Click(Control("audio_FgColor_check")));
    EXPECT_EQ(devices[0]->Audio().colorTypeFlags, 1);
    auto& swatch = Control("audiocolor_option_2");
    ASSERT_TRUE(Click(swatch));
    const AudioLightRecord r = devices[0]->Audio();
    EXPECT_EQ(light::Argb(r.foreRed, r.foreGreen, r.foreBlue), swatch.GetBkColor());
    // A swatch sets the foreground to its colour and ends its cycle, and the background keeps its
    // zeroed red.
    EXPECT_EQ(r.sevenColorFlags, 0);
    EXPECT_EQ(r.backRed, 0);
}

TEST_F(LightPanelTest, KeyClicksAreNotTheLightingOfAPageThatIsNoKeyboard) {
    Build(1);
    SetUpPanel(0, 2, 10);
    // After switching to that tab, a key_5 click on a page of kind 2 is not handled by the
    // lighting panel.
    ASSERT_TRUE(devices[0]->ShowFunctionTab("deng_Op_tab"));
    const ui::TNotifyUI click = ClickOn(devices[0]->FindSubControl("key_5"));
    EXPECT_FALSE(panels[0]->HandleNotify(click, *devices[0]));
}

TEST(LightPanelWithoutSkin, MissingControlsGiveNeutralValuesOrNameTheOperation) {
    // Built without a skin, so none of its controls exist.
    CLightControlUI panel;
    // The neutral values: -1 for selections, 0 brightness, empty text, opaque black 0xFF000000 for
    // the palettes and 0 for a preset.
    EXPECT_EQ(panel.GetSelectedMode(), -1);
    EXPECT_EQ(panel.GetSelectedCustomGroup(), -1);
    EXPECT_EQ(panel.GetSelectedZzccMode(), -1);
    EXPECT_EQ(panel.GetBrightness(), 0);
    EXPECT_EQ(panel.GetColourText(1), "");
    EXPECT_EQ(panel.GetPaletteColour(), 0xFF000000u);
    EXPECT_EQ(panel.GetPresetColour(0), 0u);
    EXPECT_EQ(panel.GetAudioPaletteColour(), 0xFF000000u);
    panel.SetDeviceKind(1);
    // Setting a record with no controls must not throw.
    panel.SetLightInfo({.selectItem = 21});  // nothing to show it on

    // Returns the logic_error's text, or "no exception", so each check names what happened.
    const auto message = [](auto&& fn) {
        try {
            fn();
        } catch (const std::logic_error& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    // Only these audio operations throw, and each names itself in the message.
    EXPECT_EQ(message([&] { panel.SetAudioLightInfo({}); }), " SetAudioLightInfo control is NULL");
    EXPECT_EQ(message([&] { panel.GetAudioLightInfo(true); }), "GetAudioLightInfo control is NULL");
    EXPECT_EQ(message([&] { panel.GetLightAudioColor(0); }), "GetLightAudioColor control is NULL");
}

TEST_F(LightPanelTest, TheColourPreviewOpensTheColourWindowOnTheShownColour) {
    Build(1);
    SetUpPanel(0, 1, 46);
    auto& preview = Control("deng_colordp_btn");

    // Without a colour window the preview is only a preview.
    SetRecord(0, {.selectItem = 6, .multiColor = 1, .red = 1, .green = 2, .blue = 3});
    // Reset so the check shows the preview click went unhandled while no colour window is set.
    handled = false;
    ASSERT_TRUE(Click(preview));
    EXPECT_FALSE(handled);
    EXPECT_TRUE(devices[0]->calls.empty());

    std::vector<uint32_t> opened;
    std::optional<uint32_t> answer;
    // The picker gets the colour shown. It returns nullopt for a cancel, or the chosen colour.
    panels[0]->SetColourPicker([&](uint32_t initial) {
        opened.push_back(initial);
        return answer;
    });
    // Cancelled: nothing changes.
    ASSERT_TRUE(Click(preview));
    // Opened on the record's colour as Argb packs it.
    EXPECT_EQ(opened, std::vector<uint32_t>{light::Argb(1, 2, 3)});
    EXPECT_TRUE(devices[0]->calls.empty());
    EXPECT_EQ(devices[0]->GetLightInfo().multiColor, 1);

    // Confirmed: the colour is applied as a palette pick is.
    answer = 0xFF0080FF;
    // The chosen colour has green 0x80, which the green edit below shows as 128.
    ASSERT_TRUE(Click(preview));
    const LightModeRecord record = devices[0]->GetLightInfo();
    EXPECT_EQ(light::Argb(record.red, record.green, record.blue), 0xFF0080FFu);
    EXPECT_EQ(record.multiColor, 0);
    EXPECT_EQ(devices[0]->calls, kApplied);
    EXPECT_EQ(Control("deng_edit_G").GetText(), "128");
    EXPECT_EQ(preview.GetBkColor(), 0xFF0080FFu);
    EXPECT_FALSE(Control<ui::COptionUI>("deng_7color_check").IsSelected());
}

}  // namespace
}  // namespace halvorn
