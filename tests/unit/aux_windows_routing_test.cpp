// The main window's secondary windows on the headless window system: the
// gear and the tray menu open one settings window, the about window shows
// the build's version, the skin frame's background survives a restart, and
// closing any of them leaves the main window answering.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_wnd.h"
#include "app/skin_choice.h"
#include "app/skin_frame.h"
#include "controls/chart_controls.h"
#include "controls/picture_controls.h"
#include "panels/register_panels.h"
#include "platform/hid/virtual_backend.h"
#include "platform/loop/fake_loop.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/headless_window_system.h"
#include "platform/ui/menu.h"
#include "platform/ui/tray_icon.h"
#include "platform/ui/ui_context.h"
#include "tests/support/fake_input_capture.h"
#include "tests/support/file_dialogs_double.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"
#include "windows/about_wnd.h"
#include "windows/app_version.h"
#include "windows/set_wnd.h"
#include "windows/update_info_list_item.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;

// Each test builds its own temporary data folder, headless window system, fake loop and a backend
// with no devices, then calls Start to create the main window. Close followed by Start acts as a
// restart over the same files. hub and loop are declared before the backend and the system that
// are built from them, and the destructor's Close shuts the window before those members go.
class AuxWindowsTest : public ::testing::Test {
protected:
    // Runs before any Start, so every window a test creates finds the registered controls and the
    // shipped skin's resources.
    AuxWindowsTest() {
        RegisterPictureControls(context.Factory());
        RegisterPanelControls(context.Factory());
        RegisterChartControls(context.Factory());
        context.SetSkinFolder(testing::ShippedSkin());
        context.Resources().Load(testing::ShippedSkin() / "res.xml");
        // Start points dataRoot at this folder, so it exists even on the first run.
        std::filesystem::create_directories(UserData());
    }
    // Close does nothing without a window, so tests that never started or already closed are fine.
    ~AuxWindowsTest() override { Close(); }

    // It lies inside the temporary folder, so it outlives Close and Start within one test;
    // settings.json sits beside it, not in it.
    std::filesystem::path UserData() const { return data.Path() / "user"; }

    // A start of the program: the window shown after its first scan.
    void Start() {
        // Every Start builds a new CMainWnd over the same data folder and settings file, so it
        // reads back what the previous run saved.
        window = std::make_unique<CMainWnd>(context, loop, system,
                                            MainWndEnvironment{
                                                .backend = backend,
                                                .dataRoot = UserData(),
                                                .defaultData = testing::ShippedDefaultData(),
                                                .settingsFile = data.Path() / "settings.json",
                                                .desktopLocale = "en_US.UTF-8",
                                                .fileDialogs = &dialogs,
                                                .input = &capture,
                                            });
        // CreateError is streamed so a failed create says why.
        ASSERT_TRUE(window->Create(nullptr, "Halvorn Device")) << window->CreateError();
        frame = system.FrameOf(*window);
        // At most 500 rounds of 10 ms keep a window that never shows from hanging the test; the
        // ASSERT below then fails instead.
        for (int i = 0; i < 500 && !frame->IsShown(); ++i) loop.RunPendingWithin(10ms);
        ASSERT_TRUE(frame->IsShown());
    }

    void Close() {
        if (!window) return;
        window->Shutdown();
        // The pointer is left empty so the destructor's later Close does nothing.
        window.reset();
    }

    // Looks the name up in the main window's paint manager and reports a missing name with the
    // name.
    ui::CControlUI& Control(std::string_view name) {
        ui::CControlUI* control = window->PaintManager().FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return *control;
    }

    void Click(std::string_view name) {
        ASSERT_TRUE(ui::testing::Click(Control(name))) << name;
        // Running pending work after the click means whatever the click posted, such as opening
        // the skin frame, has happened when Click returns.
        loop.RunPending();
    }

    // After a secondary window has gone the main window still answers a click.
    void ExpectMainWindowAnswers() {
        // ASSERT stops before a destroyed window is touched.
        ASSERT_FALSE(window->IsDestroyed());
        EXPECT_TRUE(frame->IsShown());
        Click("closebtn");  // hides to the tray
        EXPECT_FALSE(frame->IsShown());
        // BringToFront is how the window hidden to the tray comes back.
        window->BringToFront();
        EXPECT_TRUE(frame->IsShown());
    }

    // Right-button-up on the single tray icon, then the fake clock moves 20 ms so work due within
    // that delay runs before the menu is read; the chosen item's posted work runs before
    // returning.
    void ChooseFromTrayMenu(std::string_view item) {
        ASSERT_EQ(system.TrayIcons().size(), 1u);
        system.TrayIcons().front()->Click(ui::tray_event::kRightButtonUp);
        loop.Advance(20ms);
        loop.RunPending();
        ASSERT_NE(window->TrayMenu(), nullptr);
        ASSERT_TRUE(window->TrayMenu()->Choose(item));
        loop.RunPending();
    }

    // Frames() may still list destroyed frames, so those are skipped and only live windows of the
    // class are counted.
    int FramesOfClass(std::string_view className) const {
        int count = 0;
        for (ui::HeadlessFrame* f : system.Frames()) {
            if (!f->IsDestroyed() && f->Window().GetWindowClassName() == className) ++count;
        }
        return count;
    }

    test::TempDir data;
    testing::FakeCapture capture;
    test::RecordingFileDialogs dialogs;
    testing::NoDevices hub;
    hid::VirtualBackend backend{hub};
    ui::UiContext context;
    loop::FakeLoop loop;
    ui::HeadlessWindowSystem system{loop};
    std::unique_ptr<CMainWnd> window;
    // Owned by the headless system and taken again on every Start.
    ui::HeadlessFrame* frame = nullptr;
};

// The modal script runs while the settings window is shown, inside the click on setbtn, so
// everything in it is done before that Click returns.
TEST_F(AuxWindowsTest, TheGearOpensOneSettingsWindowAndClosingItEndsOnlyIt) {
    Start();
    int seen = 0;
    bool modalOverMain = false;
    system.SetModalScript([&](ui::HeadlessFrame& shown) {
        // Other modal windows are ignored.
        if (shown.Window().GetWindowClassName() != "SetWnd") return;
        modalOverMain = shown.Owner() == frame;
        // A second click while it is open only brings it forward.
        ASSERT_TRUE(ui::testing::Click(Control("setbtn")));
        // Counted after the second click, so 1 means that click made no new settings frame.
        seen = FramesOfClass("SetWnd");
        // The desktop's close button: this window goes, the program stays.
        shown.Window().HandleMessage(ui::window_message::kClose, 0, 0);
    });
    Click("setbtn");
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(modalOverMain);
    // Once the modal window has ended, the main window no longer holds a settings window.
    EXPECT_EQ(window->SettingsWindow(), nullptr);
    EXPECT_EQ(FramesOfClass("SetWnd"), 0);
    ExpectMainWindowAnswers();
}

// No update server is configured here, so the status label shows the translated
// update_no_server_text; CloseForExit ends the modal from inside the script.
TEST_F(AuxWindowsTest, WithoutAnUpdateServerTheSettingsWindowSaysSo) {
    Start();
    std::string status;
    system.SetModalScript([&](ui::HeadlessFrame& shown) {
        auto& settings = dynamic_cast<CSetWnd&>(shown.Window());
        status = settings.PaintManager().FindControl("Update_Status_text")->GetText();
        settings.CloseForExit();
    });
    Click("setbtn");
    EXPECT_EQ(status, context.Language().Text("update_no_server_text"));
}

TEST_F(AuxWindowsTest, ALanguageChosenInTheSettingsWindowReachesEveryWindowAtOnce) {
    Start();
    // The run starts in English at index 1 of the language list.
    ASSERT_EQ(window->LanguageIndex(), 1);  // English
    std::string shownThen;
    system.SetModalScript([&](ui::HeadlessFrame& shown) {
        auto& settings = dynamic_cast<CSetWnd&>(shown.Window());
        auto* combo = dynamic_cast<ui::CComboUI*>(
            settings.PaintManager().FindControl("Language_combox_info"));
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(combo->SelectItem(0, true));  // 简体中文
        // Both windows draw their texts from the one table, switched now.
        shownThen = context.Language().Text("set_title_text") + "|" +
                    context.Language().Text(Control("app_title").GetText());
        settings.CloseForExit();
    });
    Click("setbtn");
    EXPECT_EQ(window->LanguageIndex(), 0);
    EXPECT_EQ(shownThen, "设置|" + context.Language().Text("main_title_text"));
    // Makes sure the key has an entry of its own, so the comparison above compares translated text
    // rather than the key.
    EXPECT_NE(context.Language().Text("main_title_text"), "main_title_text");
    ExpectMainWindowAnswers();
}

// A row marked as updating makes the settings window refuse a plain close, read from its log not
// ending with endmodal 0; closing the main window then ends the modal with 0 and destroys the main
// window.
TEST_F(AuxWindowsTest, ExitEndsTheProgramEvenWithARowBeingUpdated) {
    Start();
    bool refused = false;
    bool ended = false;
    system.SetModalScript([&](ui::HeadlessFrame& shown) {
        auto& settings = dynamic_cast<CSetWnd&>(shown.Window());
        // Stands for a row a downloader is working on.
        auto& list = dynamic_cast<ui::CContainerUI&>(
            *settings.PaintManager().FindControl("device_update_list_info"));
        auto row = std::make_unique<CUpdateInfoListItemUI>();
        CUpdateInfoListItemUI& busy = *row;
        list.Add(std::move(row));
        // The row is built against the settings window's paint manager after it joins the list.
        busy.Build(settings.PaintManager(), nullptr);
        busy.SetStatus(CUpdateInfoListItemUI::kUpdating);
        settings.SendMessage(ui::window_message::kClose);
        refused = shown.Log().back() != "endmodal 0";     // the desktop's close waits
        window->SendMessage(ui::window_message::kClose);  // the program ends
        ended = shown.Log().back() == "endmodal 0";
    });
    Click("setbtn");
    EXPECT_TRUE(refused);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(window->IsDestroyed());
}

// The about window comes from the tray menu; its label is the translated prefix followed by
// kAppVersionText.
TEST_F(AuxWindowsTest, TheAboutWindowShowsTheBuildsVersion) {
    Start();
    std::string label;
    system.SetModalScript([&](ui::HeadlessFrame& shown) {
        ASSERT_EQ(shown.Window().GetWindowClassName(), "AboutWnd");
        label = shown.Window().PaintManager().FindControl("software_ver_label")->GetText();
        // Only one, however often it is asked for.
        ChooseFromTrayMenu("about_menu");
        EXPECT_EQ(FramesOfClass("AboutWnd"), 1);
        // The desktop's close button ends this window only.
        shown.Window().HandleMessage(ui::window_message::kClose, 0, 0);
    });
    ChooseFromTrayMenu("about_menu");
    EXPECT_EQ(label, context.Language().Text("software_rev_text") + std::string(kAppVersionText));
    // Ties the constant to the project version the test build defines.
    EXPECT_EQ(kAppVersionText, "V" + std::string(HALVORN_TEST_PROJECT_VERSION));
    ExpectMainWindowAnswers();
}

// The translation is joined to the version with nothing added between: "Version " gives "Version
// V2.3.4" and "版本:" gives "版本:V2.3.4".
TEST(AboutWnd, VersionJoinsTheTranslationAsItIs) {
    ui::LanguageTable language;
    language.Set("software_rev_text", "Version ");
    EXPECT_EQ(CAboutWnd::VersionLabel(language, "V2.3.4"), "Version V2.3.4");
    language.Set("software_rev_text", "版本:");
    EXPECT_EQ(CAboutWnd::VersionLabel(language, "V2.3.4"), "版本:V2.3.4");
}

// The frame the skin button opened, after running what its click posted.
CSkinFrame* OpenedFrame(CMainWnd& window) {
    CSkinFrame* skin = window.SkinFrame();
    // Null for no frame or a destroyed one, so callers can ASSERT on the result.
    return skin != nullptr && !skin->IsDestroyed() ? skin : nullptr;
}

// Unlike Control, reports nothing; callers check the result.
ui::CControlUI* FirstNamed(ui::WindowImplBase& window, std::string_view name) {
    return window.PaintManager().FindControl(name);
}

// Opens the skin frame, switches it to colours, clicks a swatch and expects the main root to take
// that swatch's background with no image; after a restart the colour and the kColour choice are
// back.
TEST_F(AuxWindowsTest, APickedColourIsThereAfterARestart) {
    Start();
    Click("skinbtn");
    CSkinFrame* skin = OpenedFrame(*window);
    ASSERT_NE(skin, nullptr);
    // Under the button, right edges aligned.
    const ui::Rect button = Control("skinbtn").GetPos();
    const ui::HeadlessFrame* skinFrame = system.FrameOf(*skin);
    // The button's position is in client coordinates, mapped to the screen to compare with the
    // frame's screen rectangle.
    EXPECT_EQ(skinFrame->ScreenRect().right, frame->ClientToScreen({button.right, 0}).x);
    EXPECT_EQ(skinFrame->ScreenRect().top, frame->ClientToScreen({0, button.bottom}).y);
    ui::CControlUI* colour = FirstNamed(*skin, "skin_color_btn");
    ASSERT_NE(colour, nullptr);
    const ui::Color picked = colour->GetBkColor();
    ASSERT_TRUE(ui::testing::Click(*FirstNamed(*skin, "skin_color")));
    // Laid out again after the page switch and before the swatch is clicked.
    skin->PaintManager().Layout();
    ASSERT_TRUE(ui::testing::Click(*colour));
    EXPECT_EQ(Control("root").GetBkColor(), picked);
    EXPECT_TRUE(Control("root").GetBkImage().empty());
    // Clicking elsewhere takes the focus from the frame: it goes.
    skin->HandleMessage(ui::window_message::kActivate, 0, 0);
    EXPECT_TRUE(skin->IsDestroyed());
    ExpectMainWindowAnswers();

    Close();
    Start();
    EXPECT_EQ(Control("root").GetBkColor(), picked);
    EXPECT_EQ(window->Skin().kind, SkinChoice::Kind::kColour);
}

// A picture button carries its image path in its user data. A cancelled custom dialog keeps the
// image and the frame, the image survives a restart, and reset restores the root's first colour
// with the default kind stored.
TEST_F(AuxWindowsTest, PicturesAndTheDefaultAreKeptAndACancelledDialogChangesNothing) {
    Start();
    const ui::Color own = Control("root").GetBkColor();
    Click("skinbtn");
    CSkinFrame* skin = OpenedFrame(*window);
    ASSERT_NE(skin, nullptr);
    ui::CControlUI* picture = FirstNamed(*skin, "skin_image_btn");
    const std::string image = picture->GetUserData();
    ASSERT_FALSE(image.empty());
    ASSERT_TRUE(ui::testing::Click(*picture));
    EXPECT_EQ(Control("root").GetBkImage(), image);

    dialogs.Cancel();
    ASSERT_TRUE(ui::testing::Click(*FirstNamed(*skin, "skin_Custom")));
    EXPECT_EQ(Control("root").GetBkImage(), image);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    // One dialog request, offering png as the default suffix.
    EXPECT_EQ(dialogs.Requests()[0].options.defaultSuffix, "png");
    EXPECT_FALSE(skin->IsDestroyed());

    Close();
    Start();
    EXPECT_EQ(Control("root").GetBkImage(), image);
    Click("skinbtn");
    skin = OpenedFrame(*window);
    ASSERT_NE(skin, nullptr);
    ASSERT_TRUE(ui::testing::Click(*FirstNamed(*skin, "skin_reset")));
    EXPECT_TRUE(Control("root").GetBkImage().empty());
    EXPECT_EQ(Control("root").GetBkColor(), own);
    Close();
    Start();
    EXPECT_EQ(window->Skin().kind, SkinChoice::Kind::kDefault);
}

// A file named like a picture but holding text must give the default skin and a message, which the
// script reads and ends with 1.
TEST_F(AuxWindowsTest, APictureThatCannotBeReadGivesTheDefaultAndAMessage) {
    const std::filesystem::path notPicture = data.Path() / "holiday.png";
    std::ofstream(notPicture) << "not a picture";
    Start();
    std::string told;
    system.SetModalScript([&](ui::HeadlessFrame& shown) {
        told = shown.Window().PaintManager().FindControl("MessageText")->GetText();
        shown.EndModal(1);
    });
    Click("skinbtn");
    CSkinFrame* skin = OpenedFrame(*window);
    ASSERT_NE(skin, nullptr);
    dialogs.Answer(notPicture);
    ASSERT_TRUE(ui::testing::Click(*FirstNamed(*skin, "skin_Custom")));
    EXPECT_EQ(told, context.Language().Text("skin_image_unreadable_text"));
    EXPECT_TRUE(Control("root").GetBkImage().empty());
    EXPECT_EQ(window->Skin().kind, SkinChoice::Kind::kDefault);

    // A picture chosen in an earlier run that is gone now: the same, once
    // the window shows.
    Close();
    const std::filesystem::path gone = data.Path() / "gone.png";
    // The stored choice lives in the user data folder and names a path never created.
    WriteSkinChoice(UserData() / kSkinChoiceFile, SkinChoice::Image(gone.string()));
    told.clear();
    Start();
    // The message comes from work posted once the window shows, so pending work runs again first.
    loop.RunPending();
    EXPECT_EQ(told, context.Language().Text("skin_image_unreadable_text"));
    EXPECT_TRUE(Control("root").GetBkImage().empty());
    // The stored choice itself is reset to default, not only the shown background.
    EXPECT_EQ(ReadSkinChoice(UserData() / kSkinChoiceFile).kind, SkinChoice::Kind::kDefault);
}

// Three choices are written in turn over a file that already holds another section and an extra
// key in the skin section; each reads back equal, the other entries survive all three writes, and
// a missing file reads as a default SkinChoice.
TEST(SkinChoiceFile, WrittenChoicesReadBackAndOtherEntriesStay) {
    test::TempDir folder;
    const std::filesystem::path file = folder.Path() / "main.ini";
    std::ofstream(file) << "[OTHER]\nKEEP=1\n[SKINIMAGE]\nFLAGS=1\nIMAGE=old.png\nEXTRA=x\n";
    const SkinChoice cases[] = {
        SkinChoice::Colour(0xFF1C2636),
        SkinChoice::Image("/home/me/Pictures/a b.png"),
        SkinChoice{},
    };
    for (const SkinChoice& choice : cases) {
        ASSERT_TRUE(WriteSkinChoice(file, choice));
        EXPECT_EQ(ReadSkinChoice(file), choice);
    }
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("[OTHER]\nKEEP=1\n"), std::string::npos);
    EXPECT_NE(text.find("EXTRA=x"), std::string::npos);
    EXPECT_EQ(ReadSkinChoice(folder.Path() / "missing.ini"), SkinChoice{});
}

}  // namespace
}  // namespace halvorn
