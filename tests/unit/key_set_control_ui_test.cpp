/*
 * Drives the key-assignment panel from the shipped skin through a headless UI, the way a user
 * would: selecting keys, picking function pages, typing into edits, clicking options and buttons,
 * and feeding captured keyboard hook records. The fixture builds a window whose RecordingDevice
 * page includes the panel's XML. It routes each notification to the panel's HandleNotify together
 * with that device, so the panel's changes land in the device's own key list and call log. The
 * tests then check the visible controls, the stored assignment bytes, the order of device calls
 * and what the user was told.
 */
#include "panels/keyset/key_set_control_ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/usb_device.h"
#include "panels/register_panels.h"
#include "platform/hid/virtual_backend.h"
#include "platform/hid/virtual_hub.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/layouts.h"
#include "platform/ui/controls/option.h"
#include "tests/support/recording_prompts.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using ui::testing::Click;
using ui::testing::Leave;
using ui::testing::PickComboItem;

using testing::NoDevices;
using testing::RecordingPrompts;

// Each key of the recording device starts with this as both its assignment and its default, so
// choosing the default writes it back.
constexpr KeyCode kKeyA{0x20, 0x00, 0x04};
// A mouse left-button code, used to set up the case where one key is a mouse's last left button.
constexpr KeyCode kLeft{0x10, 0x01, 0x00};

// A device page with a key list of its own; it notes what the panel asks.
class RecordingDevice : public COvantisUSBDevice {
public:
    // Four keys, at positions 0 to 3; any higher index, such as 9, has no record.
    explicit RecordingDevice(hid::Backend& backend) : COvantisUSBDevice(backend) {
        for (uint16_t k = 0; k < 4; ++k) keys.push_back({k, kKeyA, kKeyA});
    }
    // A missing index gives no record, which makes the panel refuse to select that key.
    std::optional<KeyAssignRecord> GetKeyAssignment(int index) const override {
        if (index < 0 || index >= static_cast<int>(keys.size())) return std::nullopt;
        return keys[static_cast<std::size_t>(index)];
    }
    std::vector<KeyAssignRecord> GetKeyAssignments() const override { return keys; }
    // Only the assignment is replaced and the third field, the default, is kept. Each accepted
    // write logs assign, so tests can check that it comes before labels.
    bool SetKeyAssignment(const KeyAssignRecord& record) override {
        if (record.position >= keys.size()) return false;
        keys[record.position].assignment = record.assignment;
        calls.push_back("assign");
        return true;
    }
    void RefreshKeyLabels() override { calls.push_back("labels"); }
    std::vector<int> CollectUsedMacros() override { return {1}; }
    // Answers with macroResult; the download tests set it to see which later steps still run.
    int WriteMacros(std::span<const int>) override {
        calls.push_back("macros");
        return macroResult;
    }
    int WriteCurrentKeyTable(int table) override {
        calls.push_back("table " + std::to_string(table));
        return tableResult;
    }
    void SaveProfile() override { calls.push_back("save"); }

    std::vector<KeyAssignRecord> keys;
    std::vector<std::string> calls;
    // With macros at 0 and the table at 1, a download runs through to the save with nothing told,
    // as the first download case shows.
    int macroResult = 0;
    int tableResult = 1;
};

// The skin's panel on a device page, routed as the main window does.
class KeySetPanelTest : public ::testing::Test, public ui::INotifyUI {
protected:
    // Each test starts on a keyboard; the mouse tests change the kind afterwards.
    void SetUp() override { Build(CKeySetControlUI::kKeyboardKind); }

    void Build(int kind) {
        // The skin folder and the language are set first, so the included XML and its texts
        // resolve when the window is built.
        ui.context.SetSkinFolder(testing::ShippedSkin());
        ASSERT_TRUE(ui.context.Language().LoadFile(testing::ShippedSkin() / "lang" / "lan_en.xml"));
        RegisterPanelControls(ui.context.Factory());
        // Registered before Show so the parser can create the device page; the factory hands the
        // new device this fixture's backend.
        ui.context.Factory().Register(
            "RecordingDevice", [this] { return std::make_unique<RecordingDevice>(backend); });
        // The shipped panel XML is included inside a device page 150 high, so the panel sits under
        // the device as it does in the main window.
        const std::string xml =
            "<Window><VerticalLayout><RecordingDevice name=\"page\" height=\"150\">"
            "<Include source=\"XML/CustomControlXML/KeySetControl.xml\"/>"
            "</RecordingDevice></VerticalLayout></Window>";
        ASSERT_NE(ui.Show(xml, {760, 150}), nullptr) << ui.builder.Error();
        device = ui.Find<RecordingDevice>("page");
        ASSERT_NE(device, nullptr);
        panel = dynamic_cast<CKeySetControlUI*>(device->FindSubControl("KeySetControlItem"));
        ASSERT_NE(panel, nullptr);
        // With two macros in the list, macro number 1 is the last one the list can show.
        panel->SetDeviceKind(kind);
        panel->FillMacroList({"macro_a", "macro_b"});
        panel->SetPrompts(&prompts);
        // Records each capture on or off request, which the key edit sends as it gains and loses
        // focus.
        panel->SetCaptureRequest([this](bool on) { captures.push_back(on); });
        // Added only once panel and device are set, since Notify dereferences both.
        ui.manager.AddNotifier(this);
    }

    // Removes the fixture from the manager so no notification reaches it after the test.
    void TearDown() override { ui.manager.RemoveNotifier(this); }

    // Each notification goes to the panel together with the device, as the main window routes
    // them.
    void Notify(ui::TNotifyUI& msg) override { panel->HandleNotify(msg, *device); }

    template <typename T = ui::CControlUI>
    T& Control(std::string_view name) {
        // A missing name, or a control of another type, throws with the name and fails the test
        // instead of dereferencing null.
        auto* c = dynamic_cast<T*>(panel->FindSubControl(name));
        if (c == nullptr) throw std::runtime_error("no control " + std::string(name));
        return *c;
    }
    ui::CComboUI& Combo(std::string_view name) { return Control<ui::CComboUI>(name); }
    ui::CEditUI& Edit(std::string_view name) { return Control<ui::CEditUI>(name); }

    // Clicks key `index` on the picture and lays the panel out for the user.
    bool SelectKey(int index) {
        const bool selected = panel->SelectKey(*device, index);
        // Layout runs after each selection, so visibility and positions are up to date before the
        // test reads them.
        ui.manager.Layout();
        return selected;
    }
    // Picks the function item whose page is `page`.
    bool PickFunction(int page) {
        // Items are matched by their user data, which holds the page number as text.
        const bool picked = ui::testing::PickComboItemWithData(Combo("keyset_function_combo"),
                                                               std::to_string(page));
        ui.manager.Layout();
        return picked;
    }
    // Types `text` into a number edit as the program sees it, then leaves it.
    bool Enter(std::string_view edit, std::string_view text) {
        ui::CEditUI& e = Edit(edit);
        // SetText alone sends no notification; the click before it and Leave after it give the
        // edit focus and take it away, as a user's typing would.
        if (!Click(e)) return false;
        e.SetText(text);
        return Leave(e);
    }
    // The tab index is compared with keyset::page numbers, so the tabs must stay in page order.
    int Page() { return Control<ui::CTabLayoutUI>("function_switch_tablayout").GetCurSel(); }
    bool ModifierSelected(int n) {
        return Control<ui::COptionUI>("key_ComBox_check_" + std::to_string(n)).IsSelected();
    }
    bool FunctionItemVisible(int page) {
        ui::CComboUI& combo = Combo("keyset_function_combo");
        for (int i = 0; i < combo.GetCount(); ++i) {
            ui::CControlUI* item = combo.GetItemAt(i);
            if (item->GetUserData() == std::to_string(page)) return item->IsVisible();
        }
        // Throws rather than reporting the item as hidden, so a missing page item can't pass a
        // visibility check.
        throw std::runtime_error("no function item " + std::to_string(page));
    }
    bool Captured(uint32_t scanCode, bool extended, uint32_t message = input::kKeyDown) {
        input::KeyboardHookRecord record;
        record.scanCode = scanCode;
        // The extended flag marks right-hand keys such as right Ctrl; the key-up flag is set only
        // for a release.
        record.flags = extended ? input::kExtendedKeyFlag : 0;
        if (message == input::kKeyUp) record.flags |= input::kKeyUpFlag;
        return panel->OnCapturedKey(*device, message, record);
    }
    KeyCode Assigned(int key) const {
        // at() throws for an index outside the four keys.
        return device->keys.at(static_cast<std::size_t>(key)).assignment;
    }

    NoDevices hub;
    // Built from hub, so hub is declared first. device and panel point into ui's control tree and
    // are valid only as long as ui lives.
    hid::VirtualBackend backend{hub};
    ui::testing::HeadlessUi ui;
    RecordingDevice* device = nullptr;
    CKeySetControlUI* panel = nullptr;
    RecordingPrompts prompts;
    std::vector<bool> captures;
};

TEST_F(KeySetPanelTest, ShowsOnlyTheHintUntilAKeyIsClicked) {
    // Before any key is clicked, only the hint shows, the download button is disabled and Apply
    // does nothing to the device.
    EXPECT_FALSE(Control("keyset_layout").IsVisible());
    EXPECT_TRUE(Control("keyset_hint_text").IsVisible());
    EXPECT_FALSE(Control("key_butt_prosave").IsEnabled());
    // Nothing to apply to yet.
    EXPECT_FALSE(panel->Apply(*device));
    EXPECT_TRUE(device->calls.empty());

    ASSERT_TRUE(SelectKey(1));
    EXPECT_TRUE(Control("keyset_layout").IsVisible());
    EXPECT_FALSE(Control("keyset_hint_text").IsVisible());
    EXPECT_EQ(device->SelectedKey(), 1);
}

TEST_F(KeySetPanelTest, EveryPageFitsTheBandUnderThePicture) {
    ASSERT_TRUE(SelectKey(0));
    // The mouse kind and the macro cycle row add controls that a keyboard hides, so the mouse-only
    // items and the cycle row are laid out and checked too.
    panel->SetDeviceKind(CKeySetControlUI::kMouseKind);
    panel->ShowMacroCycle(true);
    const ui::Rect band = panel->GetPos();
    ASSERT_EQ(band.Width(), 760);
    ASSERT_EQ(band.Height(), 150);
    auto& pages = Control<ui::CTabLayoutUI>("function_switch_tablayout");
    for (int page = 0; page < keyset::page::kCount; ++page) {
        // Each tab is selected without a notification and laid out. FindControl walks the visible
        // controls, and the callback returns false so that the walk visits all of them.
        ASSERT_TRUE(pages.SelectItem(page, false));
        ui.manager.Layout();
        panel->FindControl(
            [&](ui::CControlUI* c) {
                // Combo items are the drop-down's data, not laid out.
                if (dynamic_cast<ui::CComboUI*>(c->GetParent()) != nullptr) return false;
                // Inside its container (so inside the band), and not squeezed away.
                const ui::Rect& r = c->GetPos();
                // The panel is measured against the 760 by 150 band; each other control is
                // measured against its parent.
                const ui::Rect& p = c == panel ? band : c->GetParent()->GetPos();
                EXPECT_TRUE(r.left >= p.left && r.right <= p.right && r.top >= p.top &&
                            r.bottom <= p.bottom && r.Width() > 0 && r.Height() > 0)
                    << "page " << page << ": " << c->GetClass() << " " << c->GetName() << " "
                    << r.left << "," << r.top << "," << r.right << "," << r.bottom;
                return false;
            },
            ui::find::kVisible);
    }
}

TEST_F(KeySetPanelTest, AKeyWithoutAssignmentShowsNothing) {
    // Index 9 is past the four keys, so the device gives no record.
    EXPECT_FALSE(SelectKey(9));
    EXPECT_FALSE(Control("keyset_layout").IsVisible());
}

TEST_F(KeySetPanelTest, AKeyOnItsDefaultShowsTheDefaultPageWhateverItsType) {
    // The assignment equals the default, so the default page shows even though kLeft is a
    // mouse-button code.
    device->keys[2] = {2, kLeft, kLeft};
    ASSERT_TRUE(SelectKey(2));
    EXPECT_EQ(Page(), keyset::page::kDefault);
    EXPECT_EQ(panel->SelectedFunctionPage(), keyset::page::kDefault);
}

TEST_F(KeySetPanelTest, ChoosingTheDefaultFunctionStoresTheDefault) {
    device->keys[0].assignment = {0x30, 0xCD, 0x00};
    ASSERT_TRUE(SelectKey(0));
    EXPECT_EQ(Page(), keyset::page::kMedia);
    // Media code 0xCD opens the media page at item 1.
    EXPECT_EQ(Combo("keyset_media_combo").GetCurSel(), 1);  // play/pause
    ASSERT_TRUE(PickFunction(keyset::page::kDefault));
    EXPECT_EQ(Assigned(0), kKeyA);
    // The default is stored first and the labels are refreshed after it. Nothing is downloaded, so
    // the edit stays pending.
    EXPECT_EQ(device->calls, (std::vector<std::string>{"assign", "labels"}));
    EXPECT_TRUE(panel->KeyEditPending());
    EXPECT_TRUE(Control("key_butt_prosave").IsEnabled());
}

TEST_F(KeySetPanelTest, AKeyboardOffersNoDpiAndNoGunPreset) {
    // A keyboard hides the DPI and gun items; switching to a mouse shows them.
    EXPECT_FALSE(FunctionItemVisible(keyset::page::kDpi));
    EXPECT_FALSE(FunctionItemVisible(keyset::page::kGun));
    EXPECT_TRUE(FunctionItemVisible(keyset::page::kMacro));
    panel->SetDeviceKind(CKeySetControlUI::kMouseKind);
    EXPECT_TRUE(FunctionItemVisible(keyset::page::kDpi));
    EXPECT_TRUE(FunctionItemVisible(keyset::page::kGun));
}

TEST_F(KeySetPanelTest, WheelTurnsRoundTripThroughTheControls) {
    ASSERT_TRUE(SelectKey(0));
    ASSERT_TRUE(PickFunction(keyset::page::kWheel));
    ASSERT_TRUE(PickComboItem(Combo("keyset_mousewheel_combo"), 1));
    ASSERT_TRUE(Enter("keyset_mousewheel_delay_edit", "2"));
    ASSERT_TRUE(Enter("keyset_mousewheel_speed_edit", "5"));
    ASSERT_TRUE(Enter("keyset_mousewheel_num_edit", "3"));
    // Direction item 1 with delay 2, speed 5 and count 3 packs to 0x25 and 0xFD, the count
    // negated, as in EncodeWheel.
    EXPECT_EQ(Assigned(0), (KeyCode{0x12, 0x25, 0xFD}));

    // Shown again from the stored record.
    ASSERT_TRUE(SelectKey(1));
    // Selecting another key and then this one again makes the controls show what was stored, not
    // what was typed.
    ASSERT_TRUE(SelectKey(0));
    EXPECT_EQ(Page(), keyset::page::kWheel);
    EXPECT_EQ(Edit("keyset_mousewheel_num_edit").GetText(), "3");
    EXPECT_EQ(Edit("keyset_mousewheel_delay_edit").GetText(), "2");
    EXPECT_EQ(Edit("keyset_mousewheel_speed_edit").GetText(), "5");
    EXPECT_EQ(Combo("keyset_mousewheel_combo").GetCurSel(), 1);
}

TEST_F(KeySetPanelTest, NumberEditsStoreAndShowAClampedValue) {
    struct Case {
        const char* edit;
        const char* typed;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"keyset_mouseswing_num_edit", "abc", "0"},   {"keyset_mouseswing_num_edit", "-5", "0"},
        {"keyset_mouseswing_num_edit", "300", "127"}, {"keyset_mouseswing_delay_edit", "99", "15"},
        {"keyset_mouseswing_speed_edit", "-1", "0"},
    };
    device->keys[0].assignment = {0x11, 0x39, 0x8A};  // delay 3, speed 9, right, 10
    for (const Case& c : cases) {
        ASSERT_TRUE(SelectKey(0));
        ASSERT_EQ(Page(), keyset::page::kSwing);
        // Each case starts from the record that the case before it stored. The expected record is
        // worked out from that start, so only the edited field may change.
        const KeyCode before = Assigned(0);
        ASSERT_TRUE(Enter(c.edit, c.typed)) << c.edit;
        EXPECT_EQ(Edit(c.edit).GetText(), c.shown) << c.edit << " " << c.typed;
        // The stored record holds that value, and nothing else changed.
        keyset::RepeatSettings expected = keyset::DecodeSwing(before);
        // The shown text is the clamped value, so it is also what the record must hold: 300 turns
        // become 127.
        const int value = std::stoi(c.shown);
        const std::string edit = c.edit;
        if (edit == "keyset_mouseswing_num_edit") expected.count = value;
        if (edit == "keyset_mouseswing_delay_edit") expected.delay = value;
        if (edit == "keyset_mouseswing_speed_edit") expected.speed = value;
        EXPECT_EQ(keyset::DecodeSwing(Assigned(0)), expected) << c.edit << " " << c.typed;
    }
}

TEST_F(KeySetPanelTest, FireAndMacroRepeatEditsAreBytes) {
    ASSERT_TRUE(SelectKey(0));
    ASSERT_TRUE(PickFunction(keyset::page::kFire));
    ASSERT_TRUE(Enter("keyset_mousefire_interval_edit", "1000"));
    ASSERT_TRUE(Enter("keyset_mousefire_num_edit", "x"));
    // The interval of 1000 is clamped to 255 in byte one, and the count that can't be read gives 0
    // in byte two.
    EXPECT_EQ(Assigned(0), (KeyCode{0x14, 255, 0}));
    EXPECT_EQ(Edit("keyset_mousefire_interval_edit").GetText(), "255");
    EXPECT_EQ(Edit("keyset_mousefire_num_edit").GetText(), "0");
}

TEST_F(KeySetPanelTest, CapturedRightCtrlSelectsCtrlWithTheLeftHandBit) {
    ASSERT_TRUE(SelectKey(0));
    ASSERT_TRUE(PickFunction(keyset::page::kKey));
    // Choosing the key page stores a key record with no modifier and no key.
    EXPECT_EQ(Assigned(0), (KeyCode{0x20, 0, 0}));
    ui::CEditUI& edit = Edit("keyset_keyboard_text_edit");
    // Only while the key edit has the focus.
    EXPECT_FALSE(Captured(0x1D, true));
    ASSERT_TRUE(Click(edit));
    // Clicking the edit asks for keyboard capture once.
    EXPECT_EQ(captures, std::vector<bool>{true});

    EXPECT_TRUE(Captured(0x1D, true));  // right Ctrl
    EXPECT_TRUE(ModifierSelected(1));
    EXPECT_EQ(edit.GetText(), "");
    // The option chosen by right Ctrl is stored as the left-hand bit 0x01. No key text is shown,
    // because Ctrl is a modifier.
    EXPECT_EQ(Assigned(0), (KeyCode{0x20, 0x01, 0x00}));

    EXPECT_TRUE(Captured(0x2E, false));  // C, Ctrl kept
    EXPECT_TRUE(ModifierSelected(1));
    EXPECT_EQ(edit.GetText(), "C");
    // C keeps the chosen Ctrl: bit 0x01 with key byte 0x06.
    EXPECT_EQ(Assigned(0), (KeyCode{0x20, 0x01, 0x06}));

    // Releases, and keys that are no keyboard key, change nothing.
    EXPECT_FALSE(Captured(0x1E, false, input::kKeyUp));
    EXPECT_FALSE(Captured(0x7F, false));
    EXPECT_EQ(Assigned(0), (KeyCode{0x20, 0x01, 0x06}));

    ASSERT_TRUE(Leave(edit));
    // Leaving the edit asks for capture to end.
    EXPECT_EQ(captures, (std::vector<bool>{true, false}));
}

TEST_F(KeySetPanelTest, AModifierOptionAppliesAtOnce) {
    device->keys[0].assignment = {0x20, 0x00, 0x06};
    ASSERT_TRUE(SelectKey(0));
    EXPECT_EQ(Page(), keyset::page::kKey);
    // A record with no modifier bit shows option 0.
    EXPECT_TRUE(ModifierSelected(0));
    ASSERT_TRUE(Click(Control("key_ComBox_check_2")));  // Shift
    EXPECT_TRUE(ModifierSelected(2));
    EXPECT_FALSE(ModifierSelected(0));
    // Option 2 writes bit 0x02 into the record at once, without a download.
    EXPECT_EQ(Assigned(0), (KeyCode{0x20, 0x02, 0x06}));
    // Clicking the selected option keeps it selected.
    ASSERT_TRUE(Click(Control("key_ComBox_check_2")));
    EXPECT_TRUE(ModifierSelected(2));
    EXPECT_EQ(Assigned(0), (KeyCode{0x20, 0x02, 0x06}));
}

TEST_F(KeySetPanelTest, AShortcutFromTheListShowsAsCtrlAndItsKey) {
    ASSERT_TRUE(SelectKey(3));
    ASSERT_TRUE(PickFunction(keyset::page::kCombination));
    ASSERT_TRUE(PickComboItem(Combo("keyset_combokey_combo"), 4));  // Ctrl + C
    // List item 4, Ctrl+C, is stored as an ordinary key record with Ctrl.
    EXPECT_EQ(Assigned(3), (KeyCode{0x20, 0x01, 0x06}));

    ASSERT_TRUE(SelectKey(0));
    ASSERT_TRUE(SelectKey(3));
    // Shown again, the record opens the key page rather than the combination page, with Ctrl
    // chosen and C as the text.
    EXPECT_EQ(Page(), keyset::page::kKey);
    EXPECT_EQ(panel->SelectedFunctionPage(), keyset::page::kKey);
    EXPECT_TRUE(ModifierSelected(1));
    EXPECT_EQ(Edit("keyset_keyboard_text_edit").GetText(), "C");
    EXPECT_EQ(panel->KeyTextKey(), "keyboard_key_C");
}

TEST_F(KeySetPanelTest, MacroRecordsShowOnlyMacrosOfTheList) {
    struct Case {
        KeyCode code;
        int macro;
        int mode;
        bool cycle;
    };
    // Type 0x70 keeps the macro and the mode in its two bytes. Type 0x71 is a repeat whose last
    // byte is the count; it shows as mode 4 with the cycle row. With two macros, numbers 2 and 7
    // select nothing in either combo.
    const std::vector<Case> cases = {
        {{0x70, 1, 3}, 1, 3, false},
        {{0x71, 0, 5}, 0, 4, true},
        {{0x70, 2, 0}, -1, -1, false},  // two macros: number 2 is beyond the list
        {{0x71, 7, 5}, -1, -1, false},
    };
    for (const Case& c : cases) {
        device->keys[0].assignment = c.code;
        ASSERT_TRUE(SelectKey(0));
        EXPECT_EQ(Page(), keyset::page::kMacro);
        EXPECT_EQ(Combo("keyset_macro_combo").GetCurSel(), c.macro) << c.code.Packed();
        EXPECT_EQ(Combo("keyset_macro_over_combo").GetCurSel(), c.mode) << c.code.Packed();
        EXPECT_EQ(Control("keyset_macro_cycle_layout").IsVisible(), c.cycle) << c.code.Packed();
    }
    // The cycle text from the second case is still shown after the two records that match no
    // macro.
    EXPECT_EQ(Edit("keyset_macro_cycle_edit").GetText(), "5");
}

TEST_F(KeySetPanelTest, PickingAMacroAndARepeatCount) {
    ASSERT_TRUE(SelectKey(0));
    ASSERT_TRUE(PickFunction(keyset::page::kMacro));
    EXPECT_EQ(Assigned(0), kKeyA);  // no macro picked yet: unchanged
    ASSERT_TRUE(PickComboItem(Combo("keyset_macro_combo"), 1));
    // Picking macro item 1 writes type 0x70 with mode 0.
    EXPECT_EQ(Assigned(0), (KeyCode{0x70, 1, 0}));
    ASSERT_TRUE(PickComboItem(Combo("keyset_macro_over_combo"), 4));
    ui.manager.Layout();
    EXPECT_TRUE(Control("keyset_macro_cycle_layout").IsVisible());
    ASSERT_TRUE(Enter("keyset_macro_cycle_edit", "12"));
    // Mode item 4 turns the record into a repeat of type 0x71, and the cycle edit's 12 goes into
    // the last byte.
    EXPECT_EQ(Assigned(0), (KeyCode{0x71, 1, 12}));
}

TEST_F(KeySetPanelTest, FillingTheMacroListAgainReplacesIt) {
    panel->FillMacroList({"one", "two", "three"});
    ui::CComboUI& combo = Combo("keyset_macro_combo");
    // The three new names replace the two from SetUp, each item gets the fixed macro item height,
    // and with no key selected nothing is chosen.
    ASSERT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetItemAt(2)->GetText(), "three");
    EXPECT_EQ(combo.GetItemAt(2)->GetFixedHeight(), CKeySetControlUI::kMacroItemHeight);
    EXPECT_EQ(combo.GetCurSel(), -1);
}

TEST_F(KeySetPanelTest, AKeyOnAMacroKeepsShowingItWhenTheMacroListChanges) {
    device->keys[0].assignment = {0x70, 1, 3};
    ASSERT_TRUE(SelectKey(0));
    // A macro added or renamed elsewhere: the list is filled again.
    panel->FillMacroList({"one", "two", "three"});
    // Refilling the list keeps macro 1 selected, and a later mode change still reaches the record.
    EXPECT_EQ(Combo("keyset_macro_combo").GetCurSel(), 1);
    ASSERT_TRUE(PickComboItem(Combo("keyset_macro_over_combo"), 1));
    EXPECT_EQ(Assigned(0), (KeyCode{0x70, 1, 1})) << "the mode change was dropped";

    // The device renumbered the key (a macro before it was deleted).
    device->keys[0].assignment = {0x70, 0, 1};
    panel->FillMacroList({"two", "three"});
    // ShowKeyAgain rereads the record, so the next mode change writes the new macro number 0
    // instead of 1.
    panel->ShowKeyAgain(*device);
    EXPECT_EQ(Combo("keyset_macro_combo").GetCurSel(), 0);
    ASSERT_TRUE(PickComboItem(Combo("keyset_macro_over_combo"), 2));
    EXPECT_EQ(Assigned(0), (KeyCode{0x70, 0, 2})) << "the old number came back";
}

TEST_F(KeySetPanelTest, DownloadWritesMacrosKeyTableAndProfile) {
    struct Case {
        int macroResult;
        int tableResult;
        std::vector<std::string> calls;
        std::vector<std::string> shown;
        bool pendingAfter;
    };
    // Macro result 4 stops the download before the table and tells message_text_16 with the
    // number. A macro result of -1 still writes and saves but tells message_text_7. A table result
    // of -102 also tells message_text_7 after the save, and the edit stays pending.
    const std::vector<Case> cases = {
        {0, 1, {"macros", "table 0", "save"}, {}, false},
        {4, 1, {"macros"}, {"message_text_16 4"}, true},
        {-1, 1, {"macros", "table 0", "save"}, {"message_text_7"}, false},
        // The key table did not reach the device: the edit stays pending.
        {0, -102, {"macros", "table 0", "save"}, {"message_text_7"}, true},
    };
    for (const Case& c : cases) {
        device->macroResult = c.macroResult;
        device->tableResult = c.tableResult;
        ASSERT_TRUE(SelectKey(0));
        // Picking the system page makes an edit pending, which enables the download button.
        ASSERT_TRUE(PickFunction(keyset::page::kSystem));
        ASSERT_TRUE(panel->KeyEditPending());
        device->calls.clear();
        prompts.ClearShown();
        ui.manager.Layout();
        ASSERT_TRUE(Click(Control("key_butt_prosave")));
        EXPECT_EQ(device->calls, c.calls) << c.macroResult << " " << c.tableResult;
        EXPECT_EQ(prompts.Told(), c.shown) << c.macroResult << " " << c.tableResult;
        EXPECT_EQ(panel->KeyEditPending(), c.pendingAfter) << c.macroResult << " " << c.tableResult;
        // The download button is enabled exactly while an edit is pending.
        EXPECT_EQ(Control("key_butt_prosave").IsEnabled(), c.pendingAfter);
    }
}

TEST_F(KeySetPanelTest, CancelShowsTheStoredRecordAgain) {
    device->keys[0].assignment = {0x30, 0xCD, 0x00};
    ASSERT_TRUE(SelectKey(0));
    // Item 2 is stored at once, as type 0x30 with 0xB7.
    ASSERT_TRUE(PickComboItem(Combo("keyset_media_combo"), 2));
    ui::CComboUI& media = Combo("keyset_media_combo");
    // Shown, not yet given: the selection moves without the notification.
    media.SelectItem(5, false);
    ui.manager.Layout();
    ASSERT_TRUE(Click(Control("key_butt_keycancel")));
    // Cancel shows the stored item 2 again and clears the pending edit.
    EXPECT_EQ(media.GetCurSel(), 2);
    EXPECT_FALSE(panel->KeyEditPending());
    EXPECT_FALSE(Control("key_butt_keysave").IsEnabled());
    EXPECT_EQ(Assigned(0), (KeyCode{0x30, 0xB7, 0x00}));
}

TEST_F(KeySetPanelTest, DefaultButtonOnAKeyboardAppliesAndDownloads) {
    device->keys[0].assignment = {0x30, 0xCD, 0x00};
    ASSERT_TRUE(SelectKey(0));
    // On a keyboard, the default button stores the default and downloads at once: assign, labels,
    // macros, table 0, save.
    ASSERT_TRUE(Click(Control("key_butt_keydefalut")));
    EXPECT_EQ(Assigned(0), kKeyA);
    EXPECT_EQ(Page(), keyset::page::kDefault);
    EXPECT_EQ(device->calls,
              (std::vector<std::string>{"assign", "labels", "macros", "table 0", "save"}));
    EXPECT_FALSE(panel->KeyEditPending());
}

TEST_F(KeySetPanelTest, DefaultButtonOnAMouseOnlyShowsTheDefault) {
    panel->SetDeviceKind(CKeySetControlUI::kMouseKind);
    // Key 0 is a right button whose default is left, and key 1 is left, so key 0 may be edited.
    device->keys[0] = {0, {0x10, 0x02, 0}, kLeft};
    device->keys[1] = {1, kLeft, kLeft};
    ASSERT_TRUE(SelectKey(0));
    ASSERT_TRUE(Click(Control("key_butt_keydefalut")));
    EXPECT_EQ(Page(), keyset::page::kDefault);
    // On a mouse, the default button only shows the default page: the record is unchanged, no
    // device call is made and the edit stays pending.
    EXPECT_EQ(Assigned(0), (KeyCode{0x10, 0x02, 0}));
    EXPECT_TRUE(device->calls.empty());
    EXPECT_TRUE(panel->KeyEditPending());
    EXPECT_TRUE(Control("key_butt_keysave").IsEnabled());
}

TEST_F(KeySetPanelTest, AMouseKeepsItsLastLeftButton) {
    panel->SetDeviceKind(CKeySetControlUI::kMouseKind);
    device->keys[0] = {0, kLeft, kLeft};
    // Key 0 is the only left button, so selecting it is refused with message_text_6 and the device
    // selects no key.
    EXPECT_FALSE(SelectKey(0));
    EXPECT_EQ(prompts.Told(), std::vector<std::string>{"message_text_6"});
    EXPECT_EQ(device->SelectedKey(), -1);
    device->keys[2].assignment = kLeft;
    // Key 2 is now also a left button, so key 0 may be selected.
    EXPECT_TRUE(SelectKey(0));
}

TEST_F(KeySetPanelTest, OtherDeviceKindsGetNoKeyAssignment) {
    // Kind 3 is neither keyboard nor mouse: no key can be selected, no download runs and the
    // device is not called.
    panel->SetDeviceKind(3);
    EXPECT_FALSE(SelectKey(0));
    EXPECT_FALSE(panel->Download(*device));
    EXPECT_TRUE(device->calls.empty());
}

TEST_F(KeySetPanelTest, AProfileSwitchDropsThePendingEdit) {
    ASSERT_TRUE(SelectKey(0));
    ASSERT_TRUE(PickFunction(keyset::page::kSystem));
    ASSERT_TRUE(PickComboItem(Combo("keyset_system_combo"), 1));
    EXPECT_EQ(Assigned(0), (KeyCode{0x40, 0x02, 0}));
    // The record written by the pick stays in the key list. Cancelling only drops the pending
    // state, the selected key and the panel's controls.
    panel->CancelPendingEdit();
    EXPECT_FALSE(panel->KeyEditPending());
    EXPECT_FALSE(panel->HasKey());
    EXPECT_FALSE(Control("keyset_layout").IsVisible());
}

}  // namespace
}  // namespace halvorn
