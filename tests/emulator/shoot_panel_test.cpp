// The recoil panel of the skin on a mouse page wired to a virtual mouse:
// choosing guns and bullets, editing a bullet, restoring, importing,
// exporting, and downloading the four patterns into the mouse's memory.

#include "panels/recoil/shoot_control_ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "controls/picture_controls.h"
#include "models/mouse_device.h"
#include "panels/register_panels.h"
#include "platform/fs/json_file.h"
#include "platform/fs/temp_files.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/option.h"
#include "tests/support/file_dialogs_double.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/recording_prompts.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"
#include "tests/support/virtual_mouse.h"

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using recoil::Bullet;
using recoil::ShootPatternFiles;
using ui::testing::Click;
using ui::testing::Leave;
using ui::testing::TypeText;

// The fixture is also a notifier, so UI events from the shown window reach the panel together with
// the mouse page it edits.
class ShootPanelTest : public ::testing::Test, public ui::INotifyUI {
protected:
    // Registers the skin and the control factories before the XML is shown, then sets the device's
    // folders and calls Initialize before the panel takes its folders from the device. Prompts and
    // dialogs are set before InitPanel, and the notifier is added last, once the panel is ready.
    void SetUp() override {
        ui.context.SetSkinFolder(ShippedSkin());
        RegisterPictureControls(ui.context.Factory());
        RegisterPanelControls(ui.context.Factory());
        // The page built from the XML gets the fixture's virtual mouse backend, so a save in the
        // panel reaches the emulated mouse.
        ui.context.Factory().Register("OvantisMouseDevice", [this] {
            return std::make_unique<COvantisMouseDevice>(mouse.backend);
        });
        const std::string xml =
            "<Window><VerticalLayout><OvantisMouseDevice name=\"mouse_page\"><VerticalLayout>"
            "<Include source=\"XML/CustomControlXML/ShootControl.xml\"/>"
            "</VerticalLayout></OvantisMouseDevice></VerticalLayout></Window>";
        // A failed build reports the builder's error rather than only a null window.
        ASSERT_NE(ui.Show(xml, {1000, 200}), nullptr) << ui.builder.Error();
        device = ui.Find<COvantisMouseDevice>("mouse_page");
        panel = ui.Find<CShootControlUI>("ShootControlItem");
        ASSERT_TRUE(device && panel);
        device->SetDataFolder(data.Path());
        device->SetDefaultDataFolder(ShippedDefaultData());
        device->SetDefaultsIndex(1);
        device->Initialize();
        // The panel writes gun files into the device's data folder inside the temporary directory.
        // The shipped defaults are what fill it first and what reset restores.
        panel->SetFolders(device->DeviceDataFolder(), ShippedDefaultData());
        panel->SetPrompts(&prompts);
        panel->SetFileDialogs(&dialogs);
        panel->InitPanel();
        ui.manager.AddNotifier(this);
        ui.manager.Layout();
    }
    // Removes the fixture from the manager's notifiers, so no notification reaches it during
    // destruction.
    void TearDown() override { ui.manager.RemoveNotifier(this); }
    void Notify(ui::TNotifyUI& msg) override {
        // Events arriving before the panel is found are dropped.
        if (panel != nullptr) panel->HandleNotify(msg, *device);
    }

    template <typename T = ui::CControlUI>
    T& Control(const std::string& name) {
        // dynamic_cast checks both the name and the type; a miss throws, and gtest reports the
        // throw as a failed test instead of crashing on a null reference.
        auto* c = dynamic_cast<T*>(panel->FindSubControl(name));
        if (c == nullptr) throw std::runtime_error("no control " + name);
        return *c;
    }
    bool ClickOn(const std::string& name) {
        // Lays out first, so the control's current place is used for the click.
        ui.manager.Layout();
        return Click(Control(name));
    }
    // Types into an edit, then the focus leaves it.
    void Enter(const std::string& edit, const std::string& text) {
        // The edit is emptied before typing, so the typed text replaces the old value. Leaving the
        // edit is what the bound and storage tests below depend on.
        auto& box = Control<ui::CEditUI>(edit);
        ui.manager.Layout();
        ASSERT_TRUE(Click(box));
        box.SetText("");
        ASSERT_TRUE(TypeText(box, text));
        ASSERT_TRUE(Leave(box));
    }
    std::string Shown(const std::string& name) { return Control(name).GetText(); }
    Bullet Stored(int gun, int bullet) {
        // Reads the gun's file from disk through the panel's files, so tests see what was stored,
        // not what is shown.
        return recoil::ReadBullet(panel->Files().Read(gun), bullet);
    }
    fs::path GunFile(int gun) const { return panel->Files().GunPath(gun); }

    // These members are declared before ui, so they are built before the UI and destroyed after
    // it; the page built in the UI uses mouse.backend and the data folder.
    VirtualMouse mouse;
    test::TempDir data;
    ui::testing::HeadlessUi ui;
    RecordingPrompts prompts;
    test::RecordingFileDialogs dialogs;
    // Both pointers point into the UI's control tree and are set in SetUp; they own nothing.
    COvantisMouseDevice* device = nullptr;
    CShootControlUI* panel = nullptr;
};

TEST_F(ShootPanelTest, StartsOnGunOneBulletOneWithEveryGunFromTheDefaults) {
    // After InitPanel the panel is complete: gun 0 and bullet 0 are selected, and the index shown
    // counts from 1.
    EXPECT_TRUE(panel->IsComplete());
    EXPECT_EQ(panel->SelectedGun(), 0);
    EXPECT_EQ(panel->SelectedBullet(), 0);
    EXPECT_TRUE(Control<ui::COptionUI>("shoot_gun_op_0").IsSelected());
    EXPECT_TRUE(Control<ui::COptionUI>("bullet_op_0").IsSelected());
    EXPECT_EQ(Shown("bullet_select_index"), "1");
    // All four gun files start as byte-for-byte copies of the shipped defaults.
    for (int gun = 0; gun < 4; ++gun) {
        EXPECT_EQ(ReadJsonFile(GunFile(gun)),
                  ReadJsonFile(ShippedDefaultData() / ShootPatternFiles::FileName(gun)));
    }
    const Bullet first = Stored(0, 0);
    EXPECT_EQ(Shown("bullet_delay_eidt"), std::to_string(first.delay));
    // The boxes say what they take.
    EXPECT_EQ(Shown("bullet_move_bound"), "0 - 255");
    EXPECT_EQ(Shown("bullet_delay_bound"), "0 - 65535");
}

TEST_F(ShootPanelTest, NextOnTheLastBulletStaysThereAndPreviousOnTheFirstToo) {
    // The bullets run from 0 to 29, so option 28 followed by next reaches 29, the last one.
    ASSERT_TRUE(ClickOn("bullet_op_28"));
    ASSERT_TRUE(ClickOn("bullet_selected_next"));
    EXPECT_EQ(panel->SelectedBullet(), 29);
    ASSERT_TRUE(ClickOn("bullet_selected_next"));
    EXPECT_EQ(panel->SelectedBullet(), 29);
    // The index shown is one-based, so bullet 29 shows "30".
    EXPECT_EQ(Shown("bullet_select_index"), "30");
    EXPECT_TRUE(Control<ui::COptionUI>("bullet_op_29").IsSelected());
    EXPECT_FALSE(Control<ui::COptionUI>("bullet_op_28").IsSelected());
    ASSERT_TRUE(ClickOn("bullet_op_0"));
    ASSERT_TRUE(ClickOn("bullet_selected_prev"));
    EXPECT_EQ(panel->SelectedBullet(), 0);
}

TEST_F(ShootPanelTest, AnEditedBulletIsStoredInItsGunOnlyWithItsDirections) {
    ASSERT_TRUE(ClickOn("shoot_gun_op_2"));
    ASSERT_TRUE(ClickOn("bullet_op_4"));
    // Guns 0 and 1 are captured before the edit, to show that only gun 2's file changes.
    const std::string otherGuns[] = {ReadJsonFile(GunFile(0)), ReadJsonFile(GunFile(1))};
    ASSERT_TRUE(ClickOn("bullet_x_check"));  // to the left
    // Clicking the check changes the text key the control shows as well as the stored direction.
    EXPECT_EQ(Control("bullet_x_check").GetRawText(), "mouse_move_to_left_text");
    Enter("bullet_x_eidt", "3");
    Enter("bullet_y_eidt", "7");
    Enter("bullet_delay_eidt", "90");
    // The three entered values and the left direction land in gun 2, bullet 4, and up stays false.
    EXPECT_EQ(Stored(2, 4), (Bullet{.left = true, .x = 3, .up = false, .y = 7, .delay = 90}));
    EXPECT_EQ(ReadJsonFile(GunFile(0)), otherGuns[0]);
    EXPECT_EQ(ReadJsonFile(GunFile(1)), otherGuns[1]);
    // Back on the bullet after another gun: shown as stored.
    ASSERT_TRUE(ClickOn("shoot_gun_op_0"));
    // Returning to gun 2 brings back bullet 4 as selected, and its fields are reloaded from the
    // file.
    ASSERT_TRUE(ClickOn("shoot_gun_op_2"));
    EXPECT_EQ(panel->SelectedBullet(), 4);
    EXPECT_EQ(Shown("bullet_x_eidt"), "3");
    EXPECT_TRUE(Control<ui::COptionUI>("bullet_x_check").IsSelected());
}

TEST_F(ShootPanelTest, ADirectionIsStoredAsSoonAsItChanges) {
    ASSERT_TRUE(ClickOn("bullet_op_7"));
    const Bullet before = Stored(0, 7);
    // Only a click, with no Enter: the direction is written to the file at once.
    ASSERT_TRUE(ClickOn("bullet_y_check"));
    // The text key shown follows the new direction, whichever way it started.
    EXPECT_EQ(Control("bullet_y_check").GetRawText(),
              before.up ? "mouse_move_to_down_text" : "mouse_move_to_up_text");
    Bullet after = before;
    after.up = !before.up;
    EXPECT_EQ(Stored(0, 7), after);
}

TEST_F(ShootPanelTest, ValuesPastTheBoundsAreStoredAtTheBoundAndShownSo) {
    // 300 is over the x bound of 255 and 99999 is over the delay bound of 65535; each is stored as
    // its bound.
    Enter("bullet_x_eidt", "300");
    Enter("bullet_delay_eidt", "99999");
    EXPECT_EQ(Stored(0, 0).x, 255);
    EXPECT_EQ(Stored(0, 0).delay, 65535);
    EXPECT_EQ(Shown("bullet_x_eidt"), "255");
    EXPECT_EQ(Shown("bullet_delay_eidt"), "65535");
    // Empty text is not a number and is stored as 0.
    Enter("bullet_y_eidt", "");  // not a number: 0
    EXPECT_EQ(Stored(0, 0).y, 0);
    EXPECT_EQ(Shown("bullet_y_eidt"), "0");
}

TEST_F(ShootPanelTest, AFileThatCannotBeReplacedIsToldAndKeptWhole) {
    // Every write goes through a temporary file beside the gun's: where that
    // cannot be made, the gun's file stays as it was.
    const std::string before = ReadJsonFile(GunFile(0));
    // A directory at the temporary file's path stops that file from being made, so every write of
    // gun 0 fails.
    fs::create_directories(TempFileFor(GunFile(0)));
    Enter("bullet_x_eidt", "99");
    // Exactly one prompt, the store-failure one, is shown for the failed edit.
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"recoil_store_failed_text"}));
    EXPECT_EQ(ReadJsonFile(GunFile(0)), before);
    // The edit falls back to the value still stored instead of keeping the rejected 99.
    EXPECT_EQ(Shown("bullet_x_eidt"), std::to_string(Stored(0, 0).x));
    const fs::path other = data.Path() / "other.shoot";
    // A valid pattern is copied from gun 1, so only the blocked temporary file can make this
    // import fail.
    std::ofstream(other) << ReadJsonFile(GunFile(1));
    dialogs.Answer(other);
    ASSERT_TRUE(ClickOn("shootdate_import_btn"));
    // The import fails with the same message and leaves gun 0's file unchanged.
    EXPECT_EQ(prompts.shown.back(), "recoil_store_failed_text");
    EXPECT_EQ(ReadJsonFile(GunFile(0)), before);
}

TEST_F(ShootPanelTest, ResetRestoresTheSelectedGunOnly) {
    // Every gun gets x = 77 on its first bullet, so a reset reaching past gun 2 would show.
    for (int gun = 0; gun < 4; ++gun) {
        ASSERT_TRUE(ClickOn("shoot_gun_op_" + std::to_string(gun)));
        Enter("bullet_x_eidt", "77");
    }
    ASSERT_TRUE(ClickOn("shoot_gun_op_2"));
    ASSERT_TRUE(ClickOn("shootdate_reset_btn"));
    EXPECT_EQ(ReadJsonFile(GunFile(2)),
              ReadJsonFile(ShippedDefaultData() / ShootPatternFiles::FileName(2)));
    // The fields shown are reloaded from gun 2's restored file.
    EXPECT_NE(Shown("bullet_x_eidt"), "77");
    // The other three guns keep their edit.
    for (int gun : {0, 1, 3}) EXPECT_EQ(Stored(gun, 0).x, 77) << gun;
}

TEST_F(ShootPanelTest, AFileThatIsNoPatternIsRefusedWithAMessageAndTheGunKeepsItsFile) {
    Enter("bullet_x_eidt", "12");
    const std::string before = ReadJsonFile(GunFile(0));
    const fs::path macro = data.Path() / "macro.shoot";
    // Valid JSON with an Events array that the panel still refuses to import as a pattern.
    std::ofstream(macro)
        << R"({"Events": [{"Action": "down", "Type": 10, "Button": 4, "Delay": "30"}]})";
    dialogs.Answer(macro);
    ASSERT_TRUE(ClickOn("shootdate_import_btn"));
    // One open dialog (not a save dialog) was asked for, filtered to .shoot files.
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_FALSE(dialogs.Requests()[0].save);
    EXPECT_EQ(dialogs.Requests()[0].options.filters,
              (std::vector<ui::FileFilter>{{"Shoot Files(*.shoot)", "*.shoot;"}}));
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"recoil_import_failed_text"}));
    EXPECT_EQ(ReadJsonFile(GunFile(0)), before);
    // The earlier edit of gun 0 stays both on disk and on screen.
    EXPECT_EQ(Shown("bullet_x_eidt"), "12");
}

TEST_F(ShootPanelTest, AnExportedGunImportedUnderAnotherIsTheSameFile) {
    Enter("bullet_y_eidt", "21");
    const fs::path out = data.Path() / "gun1.shoot";
    dialogs.Answer(out);
    // The export goes through a save dialog and writes gun 0, which is selected and holds y = 21.
    ASSERT_TRUE(ClickOn("shootdate_export_btn"));
    ASSERT_TRUE(dialogs.Requests().at(0).save);
    ASSERT_TRUE(ClickOn("shoot_gun_op_3"));
    dialogs.Answer(out);
    ASSERT_TRUE(ClickOn("shootdate_import_btn"));
    // No prompt means the import of the exported file succeeded.
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(ReadJsonFile(GunFile(3)), ReadJsonFile(GunFile(0)));
    EXPECT_EQ(Shown("bullet_y_eidt"), "21");
}

TEST_F(ShootPanelTest, SaveDownloadsTheFourWholePatternsIntoTheMouse) {
    auto& protocol = device->CommandProtocol();
    // The panel saves through the device's command protocol, so the wired channel is opened on the
    // virtual mouse first and the device connected.
    ASSERT_TRUE(protocol.WiredChannel().Open(kMouseProtocolPath, true, true, true, false));
    protocol.SetOpen(true);
    protocol.SetChannelMode(1);
    device->Connect();
    ASSERT_TRUE(ClickOn("bullet_op_1"));
    Enter("bullet_x_eidt", "9");
    // Save sends all four guns, not only the edited bullet.
    ASSERT_TRUE(ClickOn("shootdate_save_btn"));
    EXPECT_TRUE(prompts.shown.empty());
    const auto memory = mouse.Mouse([](auto& fw) { return fw.Shoot().Memory(); });
    EXPECT_TRUE(mouse.Mouse([](auto& fw) { return fw.Shoot().BlockValid(); }));
    // 24 header bytes, then four records of 4 + 4 x 180 bytes.
    constexpr std::size_t kLength = 40 + 4 * 4 * 180;
    // 40 + 2880 = 2920 is the same as 24 + 4 × (4 + 720).
    ASSERT_GE(memory.size(), kLength);
    // Bytes 2 and 3 hold the block's length in little-endian order.
    EXPECT_EQ(memory[2] | memory[3] << 8, static_cast<int>(kLength));
    for (int gun = 0; gun < 4; ++gun) {
        // Gun offsets come out as 24, 748, 1472 and 2196, each stored at bytes 16 + 2 × gun.
        const std::size_t offset = 24 + gun * (4 + 4 * 180);
        EXPECT_EQ(memory[16 + 2 * gun] | memory[17 + 2 * gun] << 8, static_cast<int>(offset));
        // Each record opens with its count of 180. In the check below, byte 24 + 4 + 32 + 3 = 63
        // is event 8 of gun 0, and it holds the 9 entered for bullet 2.
        EXPECT_EQ(memory[offset] | memory[offset + 1] << 8, 180);
    }
    // Bullet 2's x move: event 8 of gun 0, its button byte.
    EXPECT_EQ(memory[24 + 4 + 4 * 8 + 3], 9);
}

TEST_F(ShootPanelTest, APatternTheMouseCannotHoldIsRefusedAndTold) {
    auto& protocol = device->CommandProtocol();
    ASSERT_TRUE(protocol.WiredChannel().Open(kMouseProtocolPath, true, true, true, false));
    protocol.SetOpen(true);
    protocol.SetChannelMode(1);
    device->Connect();
    // A hand-made file far longer than 30 bullets: past the recoil memory.
    Json::Value doc = panel->Files().Read(0);
    // Appending 600 default events to gun 0 makes its record larger than the recoil memory.
    for (int i = 0; i < 600; ++i) doc["Events"].append(recoil::DefaultEvent(i));
    ASSERT_TRUE(panel->Files().Write(0, doc));
    // Writing the file directly skips the panel's own editing; any result of SaveToMouse other
    // than 1 means failure.
    EXPECT_NE(panel->SaveToMouse(*device), 1);
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"message_text_16"}));
    // After the refusal, the mouse holds no valid block.
    EXPECT_FALSE(mouse.Mouse([](auto& fw) { return fw.Shoot().BlockValid(); }));
}

}  // namespace
}  // namespace halvorn::testing
