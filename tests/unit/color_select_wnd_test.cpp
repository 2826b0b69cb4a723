/*
 * Drives the colour picker window headless: the fixture loads the shipped skin, its resources and
 * the English strings. Open installs a modal script that runs a test's clicks and typing on the
 * window while PickColour shows it modally, then returns the window's answer. The options file is
 * saved under a temp "data" folder, with the shipped default data as its fallback. Tests read that
 * file after the window closes to check what was saved. The colour hex helpers are checked on
 * their own at the end.
 */
#include "windows/color_select_wnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/fs/json_file.h"
#include "platform/loop/fake_loop.h"
#include "platform/ui/builder.h"
#include "platform/ui/container.h"
#include "platform/ui/controls/color_palette.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/headless_window_system.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"
#include "windows/colour_options.h"

namespace halvorn {
namespace {

namespace uit = ui::testing;
namespace fs = std::filesystem;

class ColorSelectWndTest : public ::testing::Test {
protected:
    // system_ is built on loop_, and loop_ is declared before system_, so it already exists when
    // system_ is constructed.
    ColorSelectWndTest() : system_(loop_) {
        const fs::path skin = halvorn::testing::ShippedSkin();
        context_.SetSkinFolder(skin);
        context_.Resources().Load(skin / "res.xml");
        context_.Language().LoadFile(skin / "lang" / "lan_en.xml");
    }

    // Everything PickColour needs: the UI context, the loop, the window system, the working data
    // folder and the shipped default data folder.
    ColourWndEnv Env() {
        return {context_, loop_, system_, dir_.Path() / "data",
                halvorn::testing::ShippedDefaultData()};
    }
    fs::path Working() const { return dir_.Path() / "data" / std::string(kColourOptionsFile); }

    // Opens the window on `initial`, runs `user` while it is up, and
    // returns what the window answered.
    ColourPick Open(uint32_t initial, std::function<void(CColorSelectWnd&)> user) {
        // The script gets the headless frame once the window is modal. The reference dynamic_cast
        // throws std::bad_cast if that frame holds another kind of window.
        system_.SetModalScript([user](ui::HeadlessFrame& frame) {
            user(dynamic_cast<CColorSelectWnd&>(frame.Window()));
        });
        // PickColour runs the window and the script to completion before it returns, so the pick
        // reflects everything the script did.
        return PickColour(Env(), nullptr, initial, 96);
    }

    // Throws instead of returning null, so a missing control fails the test with its name rather
    // than crashing.
    static ui::CControlUI& Control(CColorSelectWnd& window, std::string_view name) {
        ui::CControlUI* control = window.PaintManager().FindControl(name);
        if (control == nullptr) throw std::runtime_error("no " + std::string(name));
        return *control;
    }
    // The reference dynamic_cast throws std::bad_cast when the named control is not an option.
    static ui::COptionUI& Option(CColorSelectWnd& window, std::string_view name) {
        return dynamic_cast<ui::COptionUI&>(Control(window, name));
    }
    // Types `text` into an edit (replacing what it shows) and leaves it.
    static void TypeInto(CColorSelectWnd& window, std::string_view edit, std::string_view text) {
        ui::CControlUI& box = Control(window, edit);
        ASSERT_TRUE(uit::Click(box));
        box.SetText(text);
        ASSERT_TRUE(uit::Leave(box));
    }
    static void ClickOn(CColorSelectWnd& window, std::string_view name) {
        ASSERT_TRUE(uit::Click(Control(window, name))) << name;
    }

    ui::UiContext context_;
    loop::FakeLoop loop_;
    ui::HeadlessWindowSystem system_;
    test::TempDir dir_;
};

// Builds the dialog layout straight into a paint manager without opening a window, to check the
// layout's declared size and that every control the window looks up exists. Each swatch index in
// both rows must be an option.
TEST_F(ColorSelectWndTest, TheLayoutHasEveryControlAndTheWindowsSize) {
    ui::CPaintManagerUI manager(context_, loop_);
    ui::CDialogBuilder builder;
    auto root = builder.Create("PalletDialog.xml", nullptr, manager);
    ASSERT_NE(root, nullptr) << builder.Error();
    EXPECT_EQ(builder.Error(), "");
    manager.AttachDialog(std::move(root));
    EXPECT_EQ(manager.GetInitSize(), (ui::Size{800, 572}));
    for (const char* name :
         {"Pallet", "color_edit_r", "color_edit_g", "color_edit_b", "color_show_btn", "7color",
          "7color_layout", "okbtn", "closebtn", "laterbtn"}) {
        EXPECT_NE(manager.FindControl(name), nullptr) << name;
    }
    for (int i = 0; i < kColourSwatchCount; ++i) {
        for (const std::string prefix : {"color_option_", "collect_color_option_"}) {
            EXPECT_NE(dynamic_cast<ui::COptionUI*>(manager.FindControl(prefix + std::to_string(i))),
                      nullptr)
                << prefix << i;
        }
    }
}

// Only okbtn answers 1. Every other way of closing answers 0.
TEST_F(ColorSelectWndTest, EachWayOfClosingGivesItsResultAndColour) {
    struct Case {
        const char* what;
        std::function<void(CColorSelectWnd&)> action;
        int result;
    };
    const Case cases[] = {
        {"okbtn after a preset",
         [](CColorSelectWnd& w) {
             ClickOn(w, "color_option_4");
             ClickOn(w, "okbtn");
         },
         1},
        {"closebtn", [](CColorSelectWnd& w) { ClickOn(w, "closebtn"); }, 0},
        {"laterbtn", [](CColorSelectWnd& w) { ClickOn(w, "laterbtn"); }, 0},
        {"Escape", [](CColorSelectWnd& w) { uit::PressKey(w.PaintManager(), ui::key::kEscape); },
         0},
        // The title bar's close: only this window's run ends.
        {"the desktop's close",
         [](CColorSelectWnd& w) { w.SendMessage(ui::window_message::kClose, 0, 0); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens a fresh window on the same initial colour.
        const ColourPick pick = Open(0xFF123456, c.action);
        EXPECT_EQ(pick.result, c.result);
        // The program goes on: nothing asked its loop to end.
        loop_.SetIdleLimit(std::chrono::milliseconds(20));
        EXPECT_EQ(loop_.Run(), -1);
        if (c.result == 1) {
            EXPECT_EQ(pick.colour, 0xFF00FF00u) << "the preset's colour";
        }
    }
}

// OK normally answers 1, but when the palette control has been taken out of the window, it answers
// 2 instead.
TEST_F(ColorSelectWndTest, OkWithoutAPaletteGivesTwo) {
    const ColourPick pick = Open(0xFF123456, [](CColorSelectWnd& w) {
        ui::CControlUI& palette = Control(w, "Pallet");
        ASSERT_TRUE(dynamic_cast<ui::CContainerUI&>(*palette.GetParent()).Remove(&palette));
        ClickOn(w, "okbtn");
    });
    EXPECT_EQ(pick.result, 2);
}

// 0xFF0A141E splits into channels 0x0A, 0x14 and 0x1E, which the edits show as 10, 20 and 30. The
// preview and the palette show the whole value, and 7color_layout starts hidden.
TEST_F(ColorSelectWndTest, TheInitialColourShowsInEveryControl) {
    Open(0xFF0A141E, [](CColorSelectWnd& w) {
        EXPECT_EQ(Control(w, "color_edit_r").GetText(), "10");
        EXPECT_EQ(Control(w, "color_edit_g").GetText(), "20");
        EXPECT_EQ(Control(w, "color_edit_b").GetText(), "30");
        EXPECT_EQ(Control(w, "color_show_btn").GetBkColor(), 0xFF0A141Eu);
        EXPECT_EQ(dynamic_cast<ui::CColorPaletteUI&>(Control(w, "Pallet")).GetSelectColor(),
                  0xFF0A141Eu);
        EXPECT_FALSE(Control(w, "7color_layout").IsVisible());
        ClickOn(w, "okbtn");
    });
}

// Typed text is clamped to 0..255, and anything that doesn't parse becomes 0. 300 and 99999 show
// 255, an empty edit, "abc" and -5 show 0, and " 7" reads as 7. The changed channel is put back
// into the colour: green 255 on 10, 20, 30 gives 0xFF0AFF1E.
TEST_F(ColorSelectWndTest, TypedChannelsAreBoundedAndShownBounded) {
    struct Case {
        const char* edit;
        const char* typed;
        const char* shown;
        uint32_t colour;
    };
    // From 10, 20, 30.
    const Case cases[] = {
        {"color_edit_g", "300", "255", 0xFF0AFF1E},   {"color_edit_b", "", "0", 0xFF0A1400},
        {"color_edit_r", "abc", "0", 0xFF00141E},     {"color_edit_r", "-5", "0", 0xFF00141E},
        {"color_edit_b", "99999", "255", 0xFF0A14FF}, {"color_edit_g", " 7", "7", 0xFF0A071E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " '" + c.typed + "'");
        // Capturing c by reference is fine because Open finishes the script before the loop moves
        // on.
        const ColourPick pick = Open(0xFF0A141E, [&c](CColorSelectWnd& w) {
            TypeInto(w, c.edit, c.typed);
            EXPECT_EQ(Control(w, c.edit).GetText(), c.shown);
            EXPECT_EQ(Control(w, "color_show_btn").GetBkColor(), c.colour);
            ClickOn(w, "okbtn");
        });
        EXPECT_EQ(pick.result, 1);
        EXPECT_EQ(pick.colour, c.colour) << "the other channels stay";
    }
}

// From black, picking collected slot 3 and typing 255 for red stores "FFFF0000" in slot 3.
// UserData "1" marks the slot as filled, and the selected item becomes 3. Slot 2 was never
// touched, so its UserData stays empty.
TEST_F(ColorSelectWndTest, AColourPickedIntoACollectedSlotIsKeptForTheNextOpening) {
    Open(0xFF000000, [](CColorSelectWnd& w) {
        ClickOn(w, "collect_color_option_3");
        TypeInto(w, "color_edit_r", "255");
        ClickOn(w, "okbtn");
    });
    const Json::Value stored = ReadJsonValue(Working());
    const Json::Value& slot = stored["coloroptioninfo"]["palletDialogcollectcoloroption"][3];
    EXPECT_EQ(slot["color"].asString(), "FFFF0000") << "opaque red";
    EXPECT_EQ(slot["UserData"].asString(), "1");
    EXPECT_EQ(stored["coloroptioninfo"]["palletDialogcollectcoloroption_selectitem"].asInt(), 3);
    EXPECT_EQ(stored["coloroptioninfo"]["palletDialogcollectcoloroption"][2]["UserData"].asString(),
              "");

    // Reopened on another colour: slot 3 holds red, and choosing it gives red.
    const ColourPick pick = Open(0xFF0000FF, [](CColorSelectWnd& w) {
        // The saved slot comes back with its colour and its selection.
        EXPECT_EQ(Option(w, "collect_color_option_3").GetBkColor(), 0xFFFF0000u);
        EXPECT_TRUE(Option(w, "collect_color_option_3").IsSelected());
        ClickOn(w, "collect_color_option_5");  // an empty slot: the colour stays
        EXPECT_EQ(Control(w, "color_show_btn").GetBkColor(), 0xFF0000FFu);
        // Choosing the filled slot sets the colour, so OK answers red rather than the blue the
        // window was opened on.
        ClickOn(w, "collect_color_option_3");
        ClickOn(w, "okbtn");
    });
    EXPECT_EQ(pick.colour, 0xFFFF0000u);
}

// Changing the preset and setting it back, then closing with laterbtn, must still write a file
// identical to the shipped one. So the writer has to reproduce the shipped formatting exactly.
TEST_F(ColorSelectWndTest, TheFileIsWrittenByteForByteInTheStoredForm) {
    const std::string shipped =
        ReadJsonFile(halvorn::testing::ShippedDefaultData() / std::string(kColourOptionsFile));
    ASSERT_FALSE(shipped.empty());
    // Another preset and back: the presets are written, as shipped.
    Open(0xFF000000, [](CColorSelectWnd& w) {
        ClickOn(w, "color_option_1");
        ClickOn(w, "color_option_0");
        ClickOn(w, "laterbtn");
    });
    EXPECT_EQ(ReadJsonFile(Working()), shipped);

    // With collected slot 1 selected, each preset click puts that preset's colour into slot 1, and
    // the last click (preset 0) decides what is kept.
    Open(0xFF000000, [](CColorSelectWnd& w) {
        ClickOn(w, "collect_color_option_1");
        ClickOn(w, "color_option_2");
        ClickOn(w, "color_option_0");  // opaque red
        ClickOn(w, "laterbtn");
    });
    const std::string written = ReadJsonFile(Working());
    // The expected fragment in the writer's exact layout: slot 0 empty with "00000000", and slot 1
    // filled with "FFFF0000".
    const std::string slots =
        "      \"palletDialogcollectcoloroption\" : \n      [\n"
        "         {\n"
        "            \"UserData\" : \"\",\n"
        "            \"color\" : \"00000000\"\n"
        "         },\n"
        "         {\n"
        "            \"UserData\" : \"1\",\n"
        "            \"color\" : \"FFFF0000\"\n"
        "         },\n";
    // Searching for the fragment keeps the check independent of the rest of the file, which is
    // printed on failure.
    EXPECT_NE(written.find(slots), std::string::npos) << written;
    EXPECT_NE(written.find("\"palletDialogcollectcoloroption_selectitem\" : 1,\n"),
              std::string::npos);
}

// An unparseable working file is copied to BrokenCopyPath with its bytes unchanged, the window
// falls back to the shipped selection, and the working file is replaced by a valid object.
TEST_F(ColorSelectWndTest, ADamagedFileIsKeptAndTheDefaultsServe) {
    fs::create_directories(Working().parent_path());
    ASSERT_TRUE(WriteTextFile(Working(), "{ not json"));
    Open(0xFF000000, [](CColorSelectWnd& w) {
        EXPECT_TRUE(Option(w, "color_option_0").IsSelected()) << "the shipped selection";
        ClickOn(w, "laterbtn");
    });
    EXPECT_EQ(ReadJsonFile(BrokenCopyPath(Working())), "{ not json");
    EXPECT_TRUE(ReadJsonValue(Working()).isObject()) << "replaced by the shipped copy";
}

// ColourHex always writes eight upper-case digits, keeping leading zeros. ParseColourHex also
// accepts lower case, and rejects an empty string, too few or too many digits, non-hex characters
// and a sign.
TEST(ColourHexTest, EightUpperCaseDigitsBothWays) {
    EXPECT_EQ(ColourHex(0xFFFF0000), "FFFF0000");
    EXPECT_EQ(ColourHex(0x000A0B0C), "000A0B0C");
    EXPECT_EQ(ParseColourHex("ff80c0ff"), 0xFF80C0FFu);
    for (const char* bad : {"", "FFF", "FFFF00000", "GG000000", "-FFF0000"}) {
        EXPECT_EQ(ParseColourHex(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace halvorn
