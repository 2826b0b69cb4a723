// The lighting panel on a keyboard page wired to the virtual keyboard: what
// the user does in the panel reaches the keyboard's settings block, its key
// mask and the profile.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/keyboard_keys.h"
#include "panels/light/light_control_ui.h"
#include "panels/light/light_values.h"
#include "panels/register_panels.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/option.h"
#include "tests/support/keyboard_page.h"
#include "tests/support/recording_prompts.h"
#include "tests/support/source_tree.h"

namespace halvorn {
namespace {

using testing::KeyboardPageTest;
using ui::testing::Click;
using ui::testing::Leave;
using ui::testing::PickComboItem;
using ui::testing::PressKey;
using ui::testing::TypeText;

// A second device page of another kind (a mouse), with its own lighting panel.
class MousePage : public COvantisUSBDevice {
public:
    // A mouse identity makes this page a second kind of device, so routing and same-mode tests
    // have two pages with their own panels.
    explicit MousePage(hid::Backend& backend) : COvantisUSBDevice(backend) {
        InterfaceSlot slot;
        slot.kind = device_kind::kMouse;
        SetIdentity(slot);
    }
};

// The keyboard page with its picture above the lighting panel, and a mouse page.
std::string PageXml() {
    // The keyboard page carries the key buttons in a select panel above its lighting panel; the
    // mouse page has its own copy of the lighting panel.
    std::string xml =
        "<Window size=\"1200,600\"><VerticalLayout>"
        "<OvantisKeyboardDevice name=\"keyboard_page\" height=\"200\"><VerticalLayout>"
        "<SelectPanel name=\"keyboard_device_key_light\" height=\"30\">";
    xml += testing::KeyButtonsXml();
    xml +=
        "</SelectPanel>"
        "<Label name=\"text_test\" visible=\"false\"/>"
        "<Include source=\"XML/CustomControlXML/LightControl.xml\"/>"
        "</VerticalLayout></OvantisKeyboardDevice>"
        "<MousePage name=\"mouse_page\" height=\"160\">"
        "<Include source=\"XML/CustomControlXML/LightControl.xml\"/></MousePage>"
        "</VerticalLayout></Window>";
    return xml;
}

// The fixture is also the notifier, routing messages to one panel as the main window does.
class LightControlTest : public KeyboardPageTest, public ui::INotifyUI {
protected:
    // Replaces the base SetUp: the page is built here from PageXml, so the custom tags must be
    // registered before Show.
    void SetUp() override {
        ui.context.SetSkinFolder(halvorn::testing::ShippedSkin());
        RegisterPictureControls(ui.context.Factory());
        RegisterPanelControls(ui.context.Factory());
        // Both page factories use the virtual keyboard's backend, so both pages talk to the same
        // emulated bus.
        ui.context.Factory().Register("OvantisKeyboardDevice", [this] {
            return std::make_unique<COvantisKeyboardDevice>(kb.backend);
        });
        ui.context.Factory().Register("MousePage",
                                      [this] { return std::make_unique<MousePage>(kb.backend); });
        ASSERT_NE(ui.Show(PageXml(), {1200, 600}), nullptr) << ui.builder.Error();
        device = ui.Find<COvantisKeyboardDevice>("keyboard_page");
        mouse = ui.Find<MousePage>("mouse_page");
        ASSERT_NE(device, nullptr);
        ASSERT_NE(mouse, nullptr);
        // Data folders are set before Initialize, and Connect comes after it.
        device->SetDataFolder(data.Path());
        device->SetDefaultDataFolder(testing::ShippedDefaultData());
        device->Initialize();
        Connect();

        // Each panel is looked up within its own page, since both pages contain a control with the
        // same name.
        panel = dynamic_cast<CLightControlUI*>(device->FindSubControl("LightControlItem"));
        mousePanel = dynamic_cast<CLightControlUI*>(mouse->FindSubControl("LightControlItem"));
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(mousePanel, nullptr);
        // As the device classes set their panels up.
        device->SetLightPanel(panel);
        panel->SetDeviceKind(1);
        std::vector<std::string> names;
        std::vector<bool> visible;
        for (const auto& effect : device->EffectList()) {
            names.push_back(effect.name);
            visible.push_back(effect.visible);
        }
        // The keyboard lists 46 effects; effect numbers used below (1, 3, 5, 6, 21, 29, 45) index
        // into this list.
        ASSERT_EQ(names.size(), 46u);
        panel->FillModeList(names, visible, 4, 4);
        panel->ShowDevice(*device);
        mouse->SetLightPanel(mousePanel);
        mousePanel->SetDeviceKind(2);
        mousePanel->FillModeList(std::vector<std::string>(10, "light_mode_static_text"),
                                 std::vector<bool>(10, true), 4, 4);
        for (CLightControlUI* p : {panel, mousePanel}) {
            p->SetScreenSize(1920, 1080);
            // Both panels see both pages, which lets the mouse panel's same-mode button reach the
            // keyboard.
            p->SetDevicesProvider([this] {
                return std::vector<COvantisUSBDevice*>{device, mouse};
            });
        }
        ui.manager.AddNotifier(this);
        // Layout is needed before clicks, so controls have positions to hit.
        ui.manager.Layout();
    }

    void TearDown() override {
        ui.manager.RemoveNotifier(this);
        // The device's threads are stopped before the fixture and the virtual keyboard go away.
        device->StopThreads();
    }

    // The main window hands the notifications to the panel of the page shown.
    void Notify(ui::TNotifyUI& msg) override {
        // showMouse chooses which page's panel handles the message; only the same-mode test sets
        // it.
        if (showMouse) {
            mousePanel->HandleNotify(msg, *mouse);
        } else {
            panel->HandleNotify(msg, *device);
        }
    }

    template <typename T = ui::CControlUI>
    T& Control(std::string_view name, CLightControlUI* in = nullptr) {
        // Searches the keyboard panel unless another is given, and throws when nothing matches, so
        // a wrong name stops the test at once.
        auto* c = dynamic_cast<T*>((in != nullptr ? in : panel)->FindSubControl(name));
        if (c == nullptr) throw std::runtime_error("no control " + std::string(name));
        return *c;
    }

    // Reads one byte of the keyboard's settings memory: offset 1 holds the effect, 2 brightness, 5
    // the colour cycle, 6 and 7 red and green, 18 the theme variant, 25 the custom group.
    uint8_t Setting(int offset) const {
        return kb.Firmware([offset](auto& fw) { return fw.SettingsMemory().at(offset); });
    }
    std::array<uint8_t, 21> Mask() const {
        return kb.Firmware([](auto& fw) { return fw.KeyMask(); });
    }

    void PickEffect(int mode) {
        ASSERT_TRUE(PickComboItem(Control<ui::CComboUI>("light_combo_modeSelect"), mode));
        // Picking an effect changes which parts of the panel are visible, so layout runs again
        // before the next lookup or click.
        ui.manager.Layout();
    }

    MousePage* mouse = nullptr;
    CLightControlUI* panel = nullptr;
    CLightControlUI* mousePanel = nullptr;
    bool showMouse = false;
};

TEST_F(LightControlTest, EffectBrightnessAndColourReachTheSettingsBlock) {
    device->SetSyncLighting(true);
    PickEffect(6);
    EXPECT_EQ(Setting(1), 6);
    // Choosing an effect on the keyboard panel turns lighting sync off.
    EXPECT_FALSE(device->SyncLighting());

    auto& red = Control<ui::CEditUI>("deng_edit_R");
    red.SetText("");
    // 300 is clamped to 255 when the box loses focus, both in the box and in the byte sent.
    ASSERT_TRUE(TypeText(red, "300"));
    ASSERT_TRUE(Leave(red));
    EXPECT_EQ(red.GetText(), "255");
    EXPECT_EQ(Setting(6), 255);
    EXPECT_EQ(Setting(5), 0);  // the colour cycle ends with a colour of its own
    EXPECT_EQ(device->Profile().GetLightInfo().red, 255);
}

TEST_F(LightControlTest, EnterAndTabApplyTheColourBoxes) {
    PickEffect(6);
    auto& red = Control<ui::CEditUI>("deng_edit_R");
    auto& green = Control<ui::CEditUI>("deng_edit_G");
    red.SetText("");
    ASSERT_TRUE(TypeText(red, "40"));
    // Enter applies the value without leaving the box.
    PressKey(ui.manager, ui::key::kReturn);
    EXPECT_EQ(Setting(6), 40) << "Enter applies";
    EXPECT_EQ(ui.manager.GetFocus(), &red) << "and stays in the box";

    green.SetText("");
    ASSERT_TRUE(TypeText(green, "300"));
    // Tab applies 300, clamped to 255, and moves focus to the blue box.
    PressKey(ui.manager, ui::key::kTab);
    EXPECT_EQ(Setting(7), 255) << "Tab applies";
    EXPECT_EQ(green.GetText(), "255");
    EXPECT_EQ(ui.manager.GetFocus(), &Control<ui::CEditUI>("deng_edit_B")) << "the next box";
    EXPECT_EQ(device->Profile().GetLightInfo().red, 40);
    EXPECT_EQ(device->Profile().GetLightInfo().green, 255);
}

TEST_F(LightControlTest, AColourCycleTheEffectDoesNotOfferIsNotSent) {
    struct Case {
        int effect;
        uint8_t sent;  // the colour cycle written after wave with it on
    };
    // Wave with the cycle on, then each effect: those that don't offer the cycle send 0 and grey
    // it out; breathing keeps it at 1.
    const Case cases[] = {
        {5, 0},   // static
        {21, 0},  // custom keys
        {3, 0},   // rings
        {6, 1},   // breathing offers it
    };
    auto& cycle = Control<ui::COptionUI>("deng_7color_check");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        PickEffect(1);  // wave
        // Clicking toggles, so the cycle is clicked only when it is off.
        if (!cycle.IsSelected()) {
            ASSERT_TRUE(Click(cycle));
        }
        ASSERT_EQ(Setting(5), 1);
        PickEffect(c.effect);
        EXPECT_EQ(Setting(1), c.effect);
        EXPECT_EQ(Setting(5), c.sent);
        EXPECT_EQ(device->Profile().GetLightInfo().multiColor, c.sent);
        EXPECT_EQ(cycle.IsSelected(), c.sent != 0);
        EXPECT_EQ(cycle.IsEnabled(), c.sent != 0);
    }
    // Back on wave the cycle stays off until the user ticks it again.
    PickEffect(5);
    // Passing through static cleared the cycle, so wave starts with it off.
    PickEffect(1);
    EXPECT_EQ(Setting(5), 0);
}

TEST_F(LightControlTest, AGreyedColourCycleDoesNotLookOn) {
    // A profile kept from before: static with the colour cycle on.
    LightModeRecord stored = device->GetLightInfo();
    stored.selectItem = 5;
    stored.multiColor = 1;
    device->SetLightInfo(stored);
    panel->ShowDevice(*device);
    ui.manager.Layout();
    auto& cycle = Control<ui::COptionUI>("deng_7color_check");
    ASSERT_FALSE(cycle.IsEnabled());

    ui::testing::RecordingCanvas canvas;
    cycle.DoPaint(canvas, cycle.GetPos());
    ASSERT_FALSE(canvas.calls.empty()) << "painted at all";
    // No fill may use the selected background colour, and the one text must be drawn in the
    // disabled colour.
    for (const auto kind :
         {ui::testing::DrawCall::Kind::Fill, ui::testing::DrawCall::Kind::FillRound}) {
        for (const auto& fill : canvas.Of(kind)) {
            EXPECT_NE(fill.color, cycle.GetSelectedBkColor()) << "the on look";
        }
    }
    const auto texts = canvas.Of(ui::testing::DrawCall::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].color, cycle.GetDisabledTextColor());
}

TEST_F(LightControlTest, CustomKeysFollowKeyClicksAndTheGroupButtons) {
    PickEffect(21);
    ASSERT_TRUE(Control("lightcustom_layout").IsVisible());
    // The lighting tab must be shown for key clicks to change the custom-key mask.
    ASSERT_TRUE(device->ShowFunctionTab("deng_Op_tab"));
    ASSERT_TRUE(Click(Control("custom_off_color_btn")));
    EXPECT_EQ(Mask(), (std::array<uint8_t, 21>{}));

    const int key = keyboard::KeyIndexAtPosition(device->KeyPositions(), 22);
    ASSERT_GE(key, 0);
    // Key buttons are named "key_" plus the key's index.
    ASSERT_TRUE(Click(*device->FindSubControl("key_" + std::to_string(key))));
    std::array<uint8_t, 21> expected{};
    expected[1] = 0x02;
    EXPECT_EQ(Mask(), expected);
    const LightModeRecord record = device->GetLightInfo();
    const auto colours = device->Profile().GetCustomLightColors(record.customGroup, 170);
    EXPECT_EQ(colours.at(key).isBright, 1);
    // The key's colour record takes the current red as well as the bright mark.
    EXPECT_EQ(colours.at(key).red, record.red);

    ASSERT_TRUE(Click(Control("custom_bright_color_btn")));
    int lit = 0;
    // Counts lit bits over the 21 mask bytes; after the bright button, more than 60 keys are lit.
    for (uint8_t byte : Mask()) lit += __builtin_popcount(byte);
    EXPECT_GT(lit, 60);

    // Off the lighting page the key is the key panel's.
    ASSERT_TRUE(device->ShowFunctionTab("key_Op_tab"));
    // The off button still clears the mask here, but the key click that follows leaves it empty.
    ASSERT_TRUE(Click(Control("custom_off_color_btn")));
    ASSERT_TRUE(Click(*device->FindSubControl("key_" + std::to_string(key))));
    EXPECT_EQ(Mask(), (std::array<uint8_t, 21>{}));
}

TEST_F(LightControlTest, AChangeTheKeyboardRefusesIsToldAndThePanelShowsWhatItHolds) {
    testing::RecordingPrompts prompts;
    panel->SetPrompts(&prompts);
    // A pick the keyboard refuses does not stay the combo's selection.
    const auto pick = [](ui::CComboUI& combo, int index) {
        ASSERT_TRUE(Click(combo));
        ASSERT_TRUE(combo.IsDroppedDown());
        combo.PickFromDropDown(index);
    };
    const struct {
        const char* name;
        int effect;  // what the keyboard holds
        std::function<void()> change;
    } cases[] = {
        {"an effect", 6, [&] { pick(Control<ui::CComboUI>("light_combo_modeSelect"), 9); }},
        {"a colour typed", 6,
         [this] {
             auto& red = Control<ui::CEditUI>("deng_edit_R");
             red.SetText("");
             ASSERT_TRUE(TypeText(red, "17"));
             ASSERT_TRUE(Leave(red));
         }},
        // The custom keys show their group.
        {"a custom key group", 21,
         [&] { pick(Control<ui::CComboUI>("light_combo_custommodeSelect"), 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The effect is picked before faults are set, so this state is accepted and becomes the
        // held one.
        PickEffect(c.effect);
        const LightModeRecord held = device->GetLightInfo();
        ASSERT_EQ(Setting(1), c.effect);
        prompts = {};
        // One refused reply: the change below meets it, and the prompt carries kResultRejected.
        kb.device->SetFaults({.rejectReplies = 1});

        c.change();
        EXPECT_EQ(prompts.shown, std::vector<std::string>{"message_text_16"});
        EXPECT_EQ(prompts.args, std::vector<std::optional<int>>{kResultRejected});
        EXPECT_EQ(Setting(1), c.effect);
        // Device, profile, combo, red box and custom group all still show the held state.
        EXPECT_EQ(device->GetLightInfo(), held);
        EXPECT_EQ(device->Profile().GetLightInfo(), held);
        EXPECT_EQ(device->Profile().GetCustomLightGroupIndex(), held.customGroup);
        EXPECT_EQ(panel->GetSelectedMode(), c.effect);
        EXPECT_EQ(Control<ui::CEditUI>("deng_edit_R").GetText(), std::to_string(held.red));
        EXPECT_EQ(panel->GetSelectedCustomGroup(), held.customGroup);
        kb.device->SetFaults({});
    }
}

TEST_F(LightControlTest, CustomGroupIsStoredAndWritten) {
    PickEffect(21);
    ASSERT_TRUE(PickComboItem(Control<ui::CComboUI>("light_combo_custommodeSelect"), 2));
    // The group goes to settings offset 25 and into both the device's light record and the
    // profile.
    EXPECT_EQ(Setting(25), 2);
    EXPECT_EQ(device->GetLightInfo().customGroup, 2);
    EXPECT_EQ(device->Profile().GetCustomLightGroupIndex(), 2);
}

TEST_F(LightControlTest, ThemeVariantIsWrittenWithTheEffect) {
    PickEffect(45);
    // Effect 45 shows the theme variant combo, and its choice is written at offset 18 along with
    // the effect.
    ASSERT_TRUE(Control("light_combo_ZZCCmodeSelectLayout").IsVisible());
    ASSERT_TRUE(PickComboItem(Control<ui::CComboUI>("light_combo_ZZCCmodeSelect"), 2));
    EXPECT_EQ(Setting(1), 45);
    EXPECT_EQ(Setting(18), 2);
    EXPECT_EQ(device->Profile().GetLightInfo().zzccLedMode, 2);
}

TEST_F(LightControlTest, SameModeFromTheMouseSetsTheKeyboardsEffect) {
    // The mouse's protocol is marked open so same mode can include it.
    mouse->CommandProtocol().SetOpen(true);
    mouse->SetLightInfo({.selectItem = 2, .light = 3, .red = 12, .green = 34, .blue = 56});
    mousePanel->ShowDevice(*mouse);
    mousePanel->SetSameModeAllowed(true);
    ui.manager.Layout();
    showMouse = true;
    // With routing on the mouse panel, the click copies the mouse's mode 2, brightness 3 and
    // colours to the keyboard as effect 6 (breathing), brightness 3 at offset 2 and green 34 at
    // offset 7, and turns sync on for both pages.
    ASSERT_TRUE(Click(Control("deng_same_mode", mousePanel)));

    EXPECT_EQ(Setting(1), 6);  // breathing
    EXPECT_EQ(Setting(2), 3);
    EXPECT_EQ(Setting(7), 34);
    EXPECT_TRUE(device->SyncLighting());
    EXPECT_TRUE(mouse->SyncLighting());
    EXPECT_EQ(panel->GetSelectedMode(), 6);
    EXPECT_EQ(device->Profile().GetLightInfo().selectItem, 6);
}

TEST_F(LightControlTest, MusicColoursAreKeptInTheProfile) {
    PickEffect(29);
    ASSERT_TRUE(PickComboItem(Control<ui::CComboUI>("light_combo_audiomodeSelect"), 4));
    ASSERT_TRUE(Click(Control("audiocolor_option_0")));
    const AudioLightRecord stored = device->Profile().GetAudioLightInfo();
    // The music effect's mode and foreground colour are stored in the profile; the colour equals
    // option 0's background, and the seven-colour flags are 0.
    EXPECT_EQ(stored.audioMode, 4);
    EXPECT_EQ(light::Argb(stored.foreRed, stored.foreGreen, stored.foreBlue),
              Control("audiocolor_option_0").GetBkColor());
    EXPECT_EQ(stored.sevenColorFlags, 0);
}

}  // namespace
}  // namespace halvorn
