// The music styles window on the headless window system: what it shows,
// what each way of closing it gives back, and a layout it cannot work with.

#include "windows/music_wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/json_file.h"
#include "platform/loop/fake_loop.h"
#include "platform/trace/trace.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/controls/slider.h"
#include "platform/ui/headless_window_system.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

namespace uit = ui::testing;

// Runs the music styles window modally on a headless window system and checks what it shows, what
// each way of closing it returns, how it handles a layout that lacks a slider it needs, and how it
// handles DPI change messages. The fixture sets up a fake loop, a UI context loaded with the
// shipped skin and English language file, and a trace sink that keeps every traced line. Show
// installs a modal script, hands the open window to the test body and returns ShowMusicWnd's
// result. ShippedStyles builds the starting styles from the audio light entry of the shipped
// default data.
MusicStyleSet ShippedStyles() {
    const Json::Value root = ReadJsonValue(testing::ShippedDefaultData() / "AudioFile.json");
    return MusicStylesFrom(root["Device"]["AudioLightInfo"]);
}

class MusicWndTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so loop_ already exists when system_ is constructed
    // from it.
    MusicWndTest() : system_(loop_) {
        UseSkin(testing::ShippedSkin());
        context_.Language().LoadFile(testing::ShippedSkin() / "lang" / "lan_en.xml");
        // The old sink is kept so the destructor can put it back, and every traced line is stored
        // so Traced can search them later.
        previousSink_ = SetTraceSink([this](std::string_view text) { traces_.emplace_back(text); });
    }
    ~MusicWndTest() override { SetTraceSink(previousSink_); }

    // Points the context at a skin folder and loads that folder's res.xml. A test calls it again
    // to switch to an altered copy of the skin.
    void UseSkin(const std::filesystem::path& skin) {
        context_.SetSkinFolder(skin);
        context_.Resources().Load(skin / "res.xml");
    }

    // The script is installed before ShowMusicWnd so it runs while the window is open. It records
    // the client size in size_ and passes the window to `user`, which is where a test clicks OK or
    // close. A null `user` is allowed. The tests read an empty result as "closed without giving
    // styles back".
    std::optional<MusicStyleSet> Show(const MusicStyleSet& styles,
                                      std::function<void(CMusicWnd&)> user) {
        system_.SetModalScript([this, user](ui::HeadlessFrame& frame) {
            auto& window = dynamic_cast<CMusicWnd&>(frame.Window());
            size_ = frame.ClientSize();
            if (user) user(window);
        });
        return ShowMusicWnd({context_, loop_, system_}, nullptr, styles, 96);
    }

    // Looks the control up by name through the window's paint manager. The dynamic_cast returns
    // null both when the name is missing and when the control is of another type.
    template <typename T = ui::CControlUI>
    static T* Find(CMusicWnd& window, std::string_view name) {
        return dynamic_cast<T*>(window.PaintManager().FindControl(name));
    }

    // A fatal ASSERT inside this void helper ends only the helper, not the calling test body.
    static void Click(CMusicWnd& window, std::string_view name) {
        ui::CControlUI* control = Find(window, name);
        ASSERT_NE(control, nullptr) << name;
        ASSERT_TRUE(uit::Click(*control)) << name;
    }

    // Returns true if any collected trace line contains `part` as a substring.
    bool Traced(std::string_view part) const {
        return std::any_of(traces_.begin(), traces_.end(), [part](const std::string& text) {
            return text.find(part) != std::string::npos;
        });
    }

    ui::UiContext context_;
    loop::FakeLoop loop_;
    ui::HeadlessWindowSystem system_;
    ui::Size size_{};
    std::vector<std::string> traces_;
    TraceSink previousSink_;
};

// `selected` is zero-based, so a value of 2 must select tab3 and leave tab1 unselected. The slider
// checks read the shipped colours of that style.
TEST_F(MusicWndTest, ItShowsTheSelectedStyleAndTheNamesAtItsSize) {
    MusicStyleSet styles = ShippedStyles();
    styles.selected = 2;
    Show(styles, [](CMusicWnd& window) {
        EXPECT_TRUE(Find<ui::COptionUI>(window, "audio_select_tab3")->IsSelected());
        EXPECT_FALSE(Find<ui::COptionUI>(window, "audio_select_tab1")->IsSelected());
        EXPECT_EQ(Find<ui::CSliderUI>(window, "audio_g_slider")->GetValue(), 9);
        EXPECT_EQ(Find<ui::CSliderUI>(window, "audio_r_slider")->GetMaxValue(), 9);
        EXPECT_EQ(Find(window, "audio_edit_name4")->GetText(), "第四组");
        Click(window, "closebtn");
    });
    // size_ is set only when the modal script ran, so this check also shows that the window opened
    // at its declared size.
    EXPECT_EQ(size_, CMusicWnd::kSize);
}

// The blue slider change on tab2 is visible through Styles() while the window is open. Leaving
// through closebtn still gives back no value.
TEST_F(MusicWndTest, ClosingWithTheCloseButtonLeavesTheStylesUnchanged) {
    const std::optional<MusicStyleSet> result = Show(ShippedStyles(), [](CMusicWnd& window) {
        Click(window, "audio_select_tab2");
        ASSERT_TRUE(uit::MoveSlider(*Find<ui::CSliderUI>(window, "audio_b_slider"), 7));
        // colours[1][2] is style index 1 (tab2) and channel index 2 (the blue slider).
        EXPECT_EQ(window.Styles().colours[1][2], 7) << "the edit is seen while open";
        Click(window, "closebtn");
    });
    EXPECT_FALSE(result.has_value());
}

// tab4 is style index 3. The expected colour {2, 0, 9} is that style with red set to 2, and style
// 0 must come back as shipped.
TEST_F(MusicWndTest, OkGivesTheEditedStyleAndItsSelection) {
    const std::optional<MusicStyleSet> result = Show(ShippedStyles(), [](CMusicWnd& window) {
        Click(window, "audio_select_tab4");
        ASSERT_TRUE(uit::MoveSlider(*Find<ui::CSliderUI>(window, "audio_r_slider"), 2));
        Click(window, "okbtn");
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->selected, 3);
    EXPECT_EQ(result->colours[3], (std::array<uint8_t, 3>{2, 0, 9}));
    EXPECT_EQ(result->colours[0], ShippedStyles().colours[0]);
}

// Emptying name edit 2 and then moving the focus away restores its default name. A name set
// directly on edit 3 is returned as typed when OK is clicked.
TEST_F(MusicWndTest, AnErasedNameComesBackAsItsDefault) {
    const std::optional<MusicStyleSet> result = Show(ShippedStyles(), [](CMusicWnd& window) {
        ui::CControlUI* edit = Find(window, "audio_edit_name2");
        ASSERT_TRUE(uit::Click(*edit));
        edit->SetText("");
        Click(window, "audio_select_tab1");  // the focus leaves the edit
        EXPECT_EQ(edit->GetText(), "第二组") << "the edit shows it again";
        ui::CControlUI* other = Find(window, "audio_edit_name3");
        other->SetText("Chill");
        Click(window, "okbtn");
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->names[1], "第二组");
    EXPECT_EQ(result->names[2], "Chill");
}

// Copies the whole skin into a temporary folder and renames the green slider in music.xml. The
// window can then not find audio_g_slider, so it must trace that name and return no value without
// the modal script ever running.
TEST_F(MusicWndTest, ALayoutWithoutASliderIsTracedAndClosedNotACrash) {
    test::TempDir dir;
    std::filesystem::copy(testing::ShippedSkin(), dir.Path() / "skin",
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path layout = dir.Path() / "skin" / "XML" / "music.xml";
    std::string text = test::ReadText(layout);
    const std::size_t at = text.find("audio_g_slider");
    ASSERT_NE(at, std::string::npos);
    // 14 is the length of "audio_g_slider". The replacement has the same length, so the rest of
    // the file is unchanged.
    text.replace(at, 14, "audio_x_slider");
    test::WriteText(layout, text);
    UseSkin(dir.Path() / "skin");
    bool shown = false;
    const std::optional<MusicStyleSet> result =
        Show(ShippedStyles(), [&shown](CMusicWnd&) { shown = true; });
    EXPECT_FALSE(shown);
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(Traced("audio_g_slider"));
}

TEST_F(MusicWndTest, ItTakesTheScalesTheDesktopHasAndFallsBackToTheNormalOne) {
    struct Case {
        int dpi;
        int shown;
        bool traced;
    };
    // Each case gives the DPI in the message, the DPI that should end up in the context, and
    // whether the error trace is expected. 120 and 48 are taken as they are, while 100 falls back
    // to 96 and is traced.
    for (const Case c : {Case{120, 120, false}, Case{48, 48, false}, Case{100, 96, true}}) {
        // Traces are cleared and the DPI is reset to 96 on every round, so each case starts alike
        // and a trace from an earlier case cannot match.
        traces_.clear();
        context_.SetDpi(96);
        Show(ShippedStyles(), [&c](CMusicWnd& window) {
            window.HandleMessage(CMsgWnd::kDpiChangedMessage, static_cast<uintptr_t>(c.dpi), 0);
            Click(window, "closebtn");
        });
        EXPECT_EQ(context_.Dpi(), c.shown) << c.dpi;
        EXPECT_EQ(Traced("SET_WND DPI SET ERROR"), c.traced) << c.dpi;
    }
}

}  // namespace
}  // namespace halvorn
