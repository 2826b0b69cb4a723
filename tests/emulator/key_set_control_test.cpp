// The key assignment panel on a keyboard page, driven as a user would, with
// its download reaching the virtual keyboard.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/device_key_button.h"
#include "models/keyboard_device.h"
#include "panels/keyset/key_set_control_ui.h"
#include "panels/register_panels.h"
#include "platform/fs/json_file.h"
#include "platform/ui/controls/combo.h"
#include "tests/support/keyboard_page.h"
#include "tests/support/recording_prompts.h"

namespace halvorn {
namespace {

using testing::KeyboardPageTest;
using testing::RecordingPrompts;
using ui::testing::Click;
using ui::testing::PickComboItem;

constexpr int kKeyA = 64;  // key index of A (20 00 04)

// The page of the fixture with the skin's key panel added to it, every
// notification routed to the panel as the main window does.
class KeySetControlTest : public KeyboardPageTest, public ui::INotifyUI {
protected:
    // The skin folder and the panel factory are set before the builder reads the panel's XML. A
    // build that yields anything but a CKeySetControlUI fails here with the builder's error text.
    void SetUp() override {
        KeyboardPageTest::SetUp();
        ui.context.SetSkinFolder(testing::ShippedDefaultData().parent_path() / "skin");
        RegisterPanelControls(ui.context.Factory());
        auto* built = ui.builder.CreateInto("XML/CustomControlXML/KeySetControl.xml", nullptr,
                                            ui.manager, *device);
        panel = dynamic_cast<CKeySetControlUI*>(built);
        ASSERT_NE(panel, nullptr) << ui.builder.Error();
        // The picture and the panel share the page's width: room for both.
        ui.manager.SetClientSize({1600, 600});
        // The fixture itself is the notifier, so every notification of the manager goes through
        // Notify to the panel. TearDown removes it again before the fixture is destroyed.
        ui.manager.AddNotifier(this);
        Connect();
        // The panel gets its device kind and the recording prompts only after the page has
        // connected to the virtual keyboard.
        panel->SetDeviceKind(CKeySetControlUI::kKeyboardKind);
        panel->SetPrompts(&prompts);
    }
    void TearDown() override { ui.manager.RemoveNotifier(this); }
    void Notify(ui::TNotifyUI& msg) override { panel->HandleNotify(msg, *device); }

    // Throws instead of returning null, so a missing control name ends the test with that name
    // rather than a null dereference.
    ui::CControlUI& Control(std::string_view name) {
        ui::CControlUI* c = panel->FindSubControl(name);
        if (c == nullptr) throw std::runtime_error("no control " + std::string(name));
        return *c;
    }
    ui::CComboUI& Combo(std::string_view name) {
        return dynamic_cast<ui::CComboUI&>(Control(name));
    }
    // Finds the function combo item whose user data is the page number as text: page value p
    // matches the item holding std::to_string(p). That item is picked and the page laid out. The
    // result is false when no item carries the number or the pick fails.
    bool PickFunction(int page) {
        ui::CComboUI& combo = Combo("keyset_function_combo");
        for (int i = 0; i < combo.GetCount(); ++i) {
            if (combo.GetItemAt(i)->GetUserData() == std::to_string(page)) {
                const bool picked = PickComboItem(combo, i);
                ui.manager.Layout();
                return picked;
            }
        }
        return false;
    }
    // The page is laid out after the selection, as after a pick, so the panel's controls for the
    // key are placed before they are clicked.
    bool SelectKey(int index) {
        const bool selected = panel->SelectKey(*device, index);
        ui.manager.Layout();
        return selected;
    }
    bool Download() {
        // Every click in these tests comes after a layout, so the download button has been placed
        // when Click looks for it.
        ui.manager.Layout();
        return Click(Control("key_butt_prosave"));
    }
    // Reads the three bytes of the key from the firmware's table at the key's matrix position q,
    // which are bytes 3q, 3q+1 and 3q+2. at() throws if q lies past the table.
    KeyCode TableAt(int key) const {
        const int q = device->KeyPositions()[key];
        const auto table = kb.Firmware([](auto& fw) { return fw.KeyTable(); });
        return {table.at(3 * q), table.at(3 * q + 1), table.at(3 * q + 2)};
    }
    // Reads the assignment stored in the profile file as one number, first byte highest: KeyCode
    // 20 01 06 is stored as 0x200106.
    uint32_t StoredAssignment(int key) const {
        const Json::Value doc = ReadJsonValue(device->ProfilePath());
        return doc["Device"][0]["KeyList"][key]["Assignment"].asUInt();
    }

    CKeySetControlUI* panel = nullptr;
    RecordingPrompts prompts;
};

TEST_F(KeySetControlTest, AReassignedKeyReachesTheKeyboardOnDownload) {
    ASSERT_TRUE(SelectKey(kKeyA));
    EXPECT_EQ(panel->SelectedFunctionPage(), keyset::page::kDefault);
    ASSERT_TRUE(PickFunction(keyset::page::kCombination));
    ASSERT_TRUE(PickComboItem(Combo("keyset_combokey_combo"), 4));  // Ctrl + C
    // Not on the keyboard before the download.
    EXPECT_EQ(TableAt(kKeyA), (KeyCode{0x20, 0x00, 0x04}));

    // After the download, no prompt was shown and the firmware and the profile file both hold the
    // new code. No key edit is pending and the begin/end bracket is closed.
    ASSERT_TRUE(Download());
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(TableAt(kKeyA), (KeyCode{0x20, 0x01, 0x06}));
    EXPECT_EQ(StoredAssignment(kKeyA), 0x200106u);
    EXPECT_FALSE(panel->KeyEditPending());
    EXPECT_EQ(ConfigDepth(), 0);
}

// The macro file is written and the defaults are reloaded before the list is filled, so the macro
// combo offers the new macro as item 0.
TEST_F(KeySetControlTest, AMacroKeyIsDownloadedWithItsMacro) {
    WriteMacros({{{MacroAction::kDown, 0, 4, 10}, {MacroAction::kUp, 0, 4, 0}}});
    device->LoadDefaults();
    panel->FillMacroList(device->MacroNames());
    ASSERT_TRUE(SelectKey(kKeyA));
    ASSERT_TRUE(PickFunction(keyset::page::kMacro));
    ASSERT_TRUE(PickComboItem(Combo("keyset_macro_combo"), 0));
    ASSERT_TRUE(Download());
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(TableAt(kKeyA), (KeyCode{0x70, 0, 0}));  // slot 0
    // The download writes the macro block as well as the key table, and the firmware checks that
    // block and finds it valid.
    EXPECT_TRUE(kb.Firmware([](auto& fw) { return fw.MacroBlockValid(); }));
}

TEST_F(KeySetControlTest, TheDefaultButtonPutsTheKeyBackOnTheKeyboard) {
    ASSERT_TRUE(SelectKey(kKeyA));
    ASSERT_TRUE(PickFunction(keyset::page::kMedia));
    ASSERT_TRUE(PickComboItem(Combo("keyset_media_combo"), 1));  // play/pause
    ASSERT_TRUE(Download());
    ASSERT_EQ(TableAt(kKeyA), (KeyCode{0x30, 0xCD, 0x00}));

    ui.manager.Layout();
    // The default button writes at once, without a second download: firmware, profile file and the
    // panel's function page all return to the key's default.
    ASSERT_TRUE(Click(Control("key_butt_keydefalut")));
    EXPECT_EQ(TableAt(kKeyA), (KeyCode{0x20, 0x00, 0x04}));
    EXPECT_EQ(StoredAssignment(kKeyA), 0x200004u);
    EXPECT_EQ(panel->SelectedFunctionPage(), keyset::page::kDefault);
}

// The same with the skin's own picture, whose keys show their legends.
class KeyCapTest : public KeySetControlTest {
protected:
    // Uses the skin's picture instead of the fixture's own, so the key buttons carry legends that
    // CapText can return.
    KeyCapTest() { picture = testing::SkinPictureXml(); }

    // Throws on an unknown index, so the test stops with the index rather than dereferencing null.
    CDeviceKeyButtonUI& Key(int index) {
        CDeviceKeyButtonUI* key = device->KeyButton(index);
        if (key == nullptr) throw std::runtime_error("no key " + std::to_string(index));
        return *key;
    }
};

// Each case applies a function with the save button, not the download button, and the cap must
// show the function's short legend at once. All cases run in turn on the same key A, each starting
// from the previous case's function.
TEST_F(KeyCapTest, AnAppliedFunctionShowsOnTheKeyCapAtOnce) {
    WriteMacros({{{MacroAction::kDown, 0, 4, 10}, {MacroAction::kUp, 0, 4, 0}}});
    device->LoadDefaults();
    panel->FillMacroList(device->MacroNames());
    struct Case {
        int page;
        const char* combo;
        int item;
        const char* cap;
    };
    const Case cases[] = {
        {keyset::page::kCombination, "keyset_combokey_combo", 4, "C+C"},  // Ctrl + C
        {keyset::page::kMedia, "keyset_media_combo", 1, "Play"},
        {keyset::page::kMacro, "keyset_macro_combo", 0, "M1"},
        {keyset::page::kSystem, "keyset_system_combo", 1, "Sleep"},
    };
    ASSERT_EQ(Key(kKeyA).CapText(), "A");
    for (const Case& c : cases) {
        ASSERT_TRUE(SelectKey(kKeyA));
        ASSERT_TRUE(PickFunction(c.page)) << c.cap;
        ASSERT_TRUE(PickComboItem(Combo(c.combo), c.item)) << c.cap;
        ui.manager.Layout();
        ASSERT_TRUE(Click(Control("key_butt_keysave"))) << c.cap;
        // Before any download: the picture shows what the key will do.
        EXPECT_EQ(Key(kKeyA).CapText(), c.cap);
        EXPECT_FALSE(Key(kKeyA).IsKeyDefault()) << c.cap;
    }
}

TEST_F(KeyCapTest, TheDefaultShowsTheKeysOwnLegendAgain) {
    ASSERT_TRUE(SelectKey(kKeyA));
    ASSERT_TRUE(PickFunction(keyset::page::kMedia));
    ASSERT_TRUE(PickComboItem(Combo("keyset_media_combo"), 1));
    // In this test the pick alone is enough for the cap to show the media legend.
    ASSERT_EQ(Key(kKeyA).CapText(), "Play");

    ui.manager.Layout();
    ASSERT_TRUE(Click(Control("key_butt_keydefalut")));
    EXPECT_EQ(Key(kKeyA).CapText(), "A");
    // After the default, the assigned legend is empty and the cap falls back to the key's own
    // legend "A".
    EXPECT_EQ(Key(kKeyA).AssignedLegend(), "");
    EXPECT_TRUE(Key(kKeyA).IsKeyDefault());
}

TEST_F(KeyCapTest, ADownloadedFunctionShowsAfterTheProfileIsLoadedAgain) {
    ASSERT_TRUE(SelectKey(kKeyA));
    ASSERT_TRUE(PickFunction(keyset::page::kMedia));
    ASSERT_TRUE(PickComboItem(Combo("keyset_media_combo"), 1));
    ASSERT_TRUE(Download());
    // Reloading the profile from file and refreshing the page rebuild the cap from the stored
    // assignment rather than from the panel's state.
    device->LoadProfile();
    device->RefreshPage();
    EXPECT_EQ(Key(kKeyA).CapText(), "Play");
}

TEST_F(KeySetControlTest, KeysWithoutAssignmentAreNotOffered) {
    // Indices from 126 on carry lights only.
    EXPECT_FALSE(SelectKey(130));
    // A refused selection leaves the key layout hidden, so no function can be picked for that key.
    EXPECT_FALSE(Control("keyset_layout").IsVisible());
}

}  // namespace
}  // namespace halvorn
