// The macro editor on a keyboard page wired to the virtual keyboard:
// deleting a macro renumbers the keys of every profile and the keyboard gets
// the renumbered key table and macro block.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "panels/device_profile_ui.h"
#include "panels/macro/macro_control_ui.h"
#include "panels/register_panels.h"
#include "profile/keyboard_profiledata.h"
#include "tests/support/keyboard_page.h"
#include "tests/support/recording_prompts.h"

namespace halvorn {
namespace {

using testing::KeyboardPageTest;
using testing::RequestsOf;

// Checks that deleting a macro from the macro editor renumbers the macro keys of every saved
// profile and rewrites the virtual keyboard's key table and macro memory. The fixture builds the
// keyboard page from XML with the profile bar and macro editor inserted, adds a profile that
// becomes the device's current one, and wires the editor to recorded prompts. Helpers read the
// firmware back. `TableAt` returns the three key-table bytes at a key's position. `MacroMemory`
// returns the start of the macro memory. `Macro` builds a key code with the macro number in its
// middle byte.
constexpr KeyCode Macro(int number) { return {0x70, static_cast<uint8_t>(number), 0}; }

class MacroControlTest : public KeyboardPageTest {
protected:
    void SetUp() override {
        ui.context.SetSkinFolder(testing::ShippedDefaultData().parent_path() / "skin");
        RegisterPictureControls(ui.context.Factory());
        RegisterPanelControls(ui.context.Factory());
        // The page's XML element is built through this factory, so the page talks to the fixture's
        // virtual keyboard backend.
        ui.context.Factory().Register("OvantisKeyboardDevice", [this] {
            return std::make_unique<COvantisKeyboardDevice>(kb.backend);
        });
        // The test page with the profile bar and the macro editor in it.
        std::string xml = testing::KeyboardPageXml();
        // The panels go in front of the `text_test` label; if that label is missing, `find`
        // returns npos and `insert` throws `std::out_of_range`.
        const std::string panels =
            "<Include source=\"XML/CustomControlXML/DeviceProfile.xml\"/>"
            "<Include source=\"XML/CustomControlXML/MacroControl.xml\"/>";
        xml.insert(xml.find("<Label name=\"text_test\""), panels);
        ASSERT_NE(ui.Show(xml), nullptr) << ui.builder.Error();
        device = ui.Find<COvantisKeyboardDevice>("keyboard_page");
        profiles = ui.Find<CDeviceProfileUI>("DeviceProfileItem");
        panel = ui.Find<CMacroControlUI>("MacroControlItem");
        ASSERT_TRUE(device && profiles && panel);
        // Both data folders are set before `Initialize`.
        device->SetDataFolder(data.Path());
        device->SetDefaultDataFolder(testing::ShippedDefaultData());
        device->Initialize();

        // `AddProfile` must make the new profile the device's current one, as checked on the next
        // line, before `LoadProfile` reads it.
        profiles->SetDeviceType(1);
        profiles->SetPaths(device->DefaultProfilePath(), KindFolder());
        profiles->InitProfileList();
        ASSERT_EQ(profiles->AddProfile(), ProfileResult::kDone);
        ASSERT_EQ(profiles->GetCurrentUUID(), device->GetProfileId());
        device->LoadProfile();

        // The editor works on the same kind folder as the profile bar, so it sees the macros the
        // test writes there.
        panel->SetDataFolder(KindFolder());
        panel->SetPrompts(&prompts);
    }

    // One press and one release of the same usage, so each macro holds a single key.
    std::vector<MacroEvent> OneKey(int usage) {
        return {{MacroAction::kDown, kMacroKey, usage, 5}, {MacroAction::kUp, kMacroKey, usage, 5}};
    }
    // The key table holds three bytes per key position; a key at position 10 reads bytes 30, 31
    // and 32, and `at` throws if the table is shorter.
    KeyCode TableAt(int key) const {
        const int q = device->KeyPositions()[key];
        const auto table = kb.Firmware([](auto& fw) { return fw.KeyTable(); });
        return {table.at(3 * q), table.at(3 * q + 1), table.at(3 * q + 2)};
    }
    std::vector<uint8_t> MacroMemory(std::size_t bytes) const {
        const auto memory = kb.Firmware([](auto& fw) { return fw.MacroMemory(); });
        return {memory.begin(), memory.begin() + static_cast<std::ptrdiff_t>(bytes)};
    }

    testing::RecordingPrompts prompts;
    CDeviceProfileUI* profiles = nullptr;
    CMacroControlUI* panel = nullptr;
};

TEST_F(MacroControlTest, DeletingAMacroRenumbersEveryProfileAndRewritesTheKeyboard) {
    WriteMacros({OneKey(0x04), OneKey(0x05), OneKey(0x06)});
    // The other profile uses macro 2, the current one macro 2 and macro 0.
    CKeyboardProfiledata other;
    other.SetProfilePath(profiles->GetProfilePathAt(1));
    other.LoadProfile(profiles->GetProfilePathAt(1));
    auto otherKeys = other.GetKeyList();
    otherKeys.at(30).assignment = Macro(2);
    other.SetKeyList(otherKeys);
    ASSERT_TRUE(other.SaveProfile());
    Assign({{22, Macro(2)}, {43, Macro(0)}});
    // Reloaded so the device holds the assignments just written, and the macro list is loaded so
    // the editor shows all three macros.
    device->LoadProfile();
    panel->LoadMacroList();
    Connect();
    // Cleared so the requests checked below come only from the delete.
    kb.device->ClearRequests();

    // Index 1 is the middle macro, the one holding key 0x05. Macro numbers above it drop by one,
    // so 2 becomes 1, and 0 is unchanged. The remaining macros keep their names.
    panel->SelectMacro(1);
    // The single answer confirms the one question the delete asks; nothing is only shown.
    prompts.answers = {true};
    ASSERT_TRUE(panel->DeleteSelectedMacro(device));
    EXPECT_EQ(prompts.asked, std::vector<std::string>{"message_text_4"});
    EXPECT_TRUE(prompts.shown.empty());

    EXPECT_EQ(MacroStore(KindFolder()).Count(), 2);
    EXPECT_EQ(device->MacroNames(), (std::vector<std::string>{"macro_1", "macro_3"}));
    EXPECT_EQ(device->KeyList().at(22).assignment, Macro(1));
    EXPECT_EQ(device->KeyList().at(43).assignment, Macro(0));
    // Reloaded from disk to see what the delete wrote to the other profile.
    other.LoadProfile(profiles->GetProfilePathAt(1));
    EXPECT_EQ(other.GetKeyList().at(30).assignment, Macro(1));

    // Slots in key order: macro 1 (the old third) for key 22, macro 0 for 43.
    EXPECT_EQ(TableAt(22), (KeyCode{0x70, 0, 0}));
    // Key 22, which follows the deleted macro, gets slot 0, and key 43 gets slot 1, because slots
    // follow key order rather than macro numbers.
    EXPECT_EQ(TableAt(43), (KeyCode{0x70, 1, 0}));
    EXPECT_FALSE(RequestsOf(kb.ProtocolRequests(), 0x15).empty());
    // Byte 4 is checked against 2, the macros left. Bytes 16 and 17 give the offset of the first
    // macro, low byte first: 0x20, 0x00 gives 32, so 40 bytes are read.
    const auto header = MacroMemory(20);
    EXPECT_EQ(header[4], 2);
    const int first = header[16] | header[17] << 8;
    const auto block = MacroMemory(static_cast<std::size_t>(first) + 8);
    EXPECT_EQ(block[first + 6], 0x80 | kMacroKey);  // the first event: a press
    EXPECT_EQ(block[first + 7], 0x06);              // of the old third macro's key
    EXPECT_EQ(ConfigDepth(), 0);
}

}  // namespace
}  // namespace halvorn
