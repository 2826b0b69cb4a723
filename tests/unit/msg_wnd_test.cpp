/*
 * Tests the modal message window. ShowMessage and ShowFormattedMessage run a CMsgWnd inside a
 * headless window system, whose modal script is set by WhileShown before each call. The script
 * notes what the window shows into seen_ and then plays the user's answer. The fixture loads the
 * shipped skin and the English language in its constructor and collects trace lines, putting the
 * earlier trace sink back when it is destroyed. The cases cover the return value for each way of
 * answering, the save/discard variant, titles and text lookup, a language switch, placeholder
 * filling, DPI scaling and centring, an owner window, and skins that lack controls or the layout.
 */
#include "windows/msg_wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/loop/fake_loop.h"
#include "platform/trace/trace.h"
#include "platform/ui/builder.h"
#include "platform/ui/headless_window_system.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

namespace uit = ui::testing;

// What the user saw while the message was up.
struct Seen {
    std::string title;
    std::string text;
    bool confirmShown = false;
    bool cancelShown = false;
    // True only when the frame is modal and has an owner; no parent gives false.
    bool modalOverOwner = false;
    ui::Size size;
    std::string windowClass;
    std::string frameTitle;
};

class MsgWndTest : public ::testing::Test {
protected:
    // system_ takes loop_, which is declared before it and so is built first.
    MsgWndTest() : system_(loop_) {
        UseSkin(halvorn::testing::ShippedSkin());
        context_.Language().LoadFile(halvorn::testing::ShippedSkin() / "lang" / "lan_en.xml");
        // SetTraceSink hands back the sink it replaces. The destructor restores it so the lambda,
        // which captures this, does not outlive traces_.
        previousSink_ = SetTraceSink([this](std::string_view text) { traces_.emplace_back(text); });
    }
    ~MsgWndTest() override { SetTraceSink(previousSink_); }

    // Tests that swap in a temporary skin call this again, so later windows load that skin's
    // res.xml.
    void UseSkin(const std::filesystem::path& skin) {
        context_.SetSkinFolder(skin);
        context_.Resources().Load(skin / "res.xml");
    }

    MessageEnv Env() { return {context_, loop_, system_}; }

    // Runs `user` while the message is up, after noting what it shows.
    void WhileShown(std::function<void(CMsgWnd&, ui::HeadlessFrame&)> user) {
        // Each call replaces the earlier script. Note runs before the user action, so seen_ holds
        // what was first shown. An empty user lets the modal end unanswered, which the "nobody
        // answers" case shows returns 0.
        system_.SetModalScript([this, user](ui::HeadlessFrame& frame) {
            auto& window = dynamic_cast<CMsgWnd&>(frame.Window());
            seen_ = Note(window, frame);
            if (user) user(window, frame);
        });
    }

    // Each control is read only if it exists, so a skin without it leaves the field at its default
    // (empty or false).
    static Seen Note(CMsgWnd& window, const ui::HeadlessFrame& frame) {
        Seen seen;
        ui::CPaintManagerUI& manager = window.PaintManager();
        if (ui::CControlUI* title = manager.FindControl("MessageTitle"))
            seen.title = title->GetText();
        if (ui::CControlUI* text = manager.FindControl("MessageText")) seen.text = text->GetText();
        if (ui::CControlUI* confirm = manager.FindControl("confirm_btn")) {
            seen.confirmShown = confirm->IsVisible();
        }
        if (ui::CControlUI* cancel = manager.FindControl("cancel_btn")) {
            seen.cancelShown = cancel->IsVisible();
        }
        seen.modalOverOwner = frame.InModal() && frame.Owner() != nullptr;
        seen.size = frame.ClientSize();
        seen.windowClass = window.GetWindowClassName();
        seen.frameTitle = frame.Title();
        return seen;
    }

    // False when the control is missing or the click is refused; the tests rely on this for hidden
    // buttons.
    static bool ClickOn(CMsgWnd& window, std::string_view name) {
        ui::CControlUI* control = window.PaintManager().FindControl(name);
        return control != nullptr && uit::Click(*control);
    }

    // Exact match on a whole trace line, not a substring search.
    bool Traced(std::string_view text) const {
        return std::find(traces_.begin(), traces_.end(), text) != traces_.end();
    }

    // Key message_text_22 at 96 DPI with no parent and no title; its English text is checked in
    // the language-switch test.
    int Ask(MessageButtons buttons = MessageButtons::kConfirmCancel) {
        return ShowMessage(Env(), nullptr, {}, "message_text_22", 96, MessageText::kKey, buttons);
    }

    ui::UiContext context_;
    loop::FakeLoop loop_;
    ui::HeadlessWindowSystem system_;
    // Stays empty if no window ever ran, which the ASSERT_TRUE(seen_) checks catch.
    std::optional<Seen> seen_;
    std::vector<std::string> traces_;
    TraceSink previousSink_;
};

// Builds XML_MSG straight through the builder without a window. The builder must report no error,
// and every control the window looks up must exist.
TEST_F(MsgWndTest, TheSkinsLayoutBuildsCleanlyWithEveryControlTheWindowUses) {
    ui::CPaintManagerUI manager(context_, loop_);
    ui::CDialogBuilder builder;
    std::unique_ptr<ui::CControlUI> root = builder.Create("XML_MSG", nullptr, manager);
    ASSERT_NE(root, nullptr) << builder.Error();
    EXPECT_EQ(builder.Error(), "") << "no unknown class, no missing include";
    manager.AttachDialog(std::move(root));
    for (const char* name :
         {"MessageTitle", "MessageText", "confirm_btn", "cancel_btn", "discard_btn", "closebtn"}) {
        EXPECT_NE(manager.FindControl(name), nullptr) << name;
    }
    // A non-empty caption rect means the layout marks a draggable title area.
    EXPECT_NE(manager.GetCaptionRect(), ui::Rect{}) << "the skin draws the title bar";
}

// confirm gives 1 and cancel, close, Escape, a desktop close or no answer give 0. Return follows
// focus: with nothing focused it confirms (1), and on the focused cancel button it gives 0.
TEST_F(MsgWndTest, EachWayOfAnsweringGivesOneOrZero) {
    using Action = std::function<void(CMsgWnd&)>;
    // Returns an action that presses code in the window's paint manager, with focus as the window
    // left it.
    auto key = [](uint32_t code) {
        return [code](CMsgWnd& w) { uit::PressKey(w.PaintManager(), code); };
    };
    struct Case {
        const char* what;
        Action action;
        int expected;
    };
    const Case cases[] = {
        {"confirm_btn", [](CMsgWnd& w) { ASSERT_TRUE(ClickOn(w, "confirm_btn")); }, 1},
        {"cancel_btn", [](CMsgWnd& w) { ASSERT_TRUE(ClickOn(w, "cancel_btn")); }, 0},
        {"closebtn", [](CMsgWnd& w) { ASSERT_TRUE(ClickOn(w, "closebtn")); }, 0},
        {"Return on the focused confirm button", key(ui::key::kReturn), 1},
        {"Escape on the focused confirm button", key(ui::key::kEscape), 0},
        {"Escape with nothing focused",
         [](CMsgWnd& w) {
             w.PaintManager().SetFocus(nullptr);
             uit::PressKey(w.PaintManager(), ui::key::kEscape);
         },
         0},
        {"Return with nothing focused",
         [](CMsgWnd& w) {
             w.PaintManager().SetFocus(nullptr);
             uit::PressKey(w.PaintManager(), ui::key::kReturn);
         },
         1},
        {"Return on the focused cancel button",
         [](CMsgWnd& w) {
             w.PaintManager().FindControl("cancel_btn")->SetFocus();
             uit::PressKey(w.PaintManager(), ui::key::kReturn);
         },
         0},
        {"the desktop closes the window",
         [](CMsgWnd& w) { w.HandleMessage(ui::window_message::kClose, 0, 0); }, 0},
        {"nobody answers", [](CMsgWnd&) {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // c is captured by reference; that is sound here because the script runs inside Ask in the
        // same iteration.
        WhileShown([&](CMsgWnd& window, ui::HeadlessFrame&) { c.action(window); });
        EXPECT_EQ(Ask(), c.expected);
        ASSERT_TRUE(seen_);
        EXPECT_TRUE(seen_->cancelShown);
        // An empty frame list shows the window is destroyed before ShowMessage returns, so each
        // case starts with no window.
        EXPECT_TRUE(system_.Frames().empty()) << "the window goes with its answer";
    }
}

// With kSaveDiscardCancel, confirm returns 1, discard 2, and cancel, the close button or a desktop
// close 0. The confirm button reads "Save" and the discard button is shown.
TEST_F(MsgWndTest, ASaveQuestionAnswersSaveDontSaveOrCancel) {
    const struct {
        const char* what;
        const char* button;  // clicked; none: the window is closed by the desktop
        int expected;
    } cases[] = {
        {"save", "confirm_btn", 1},
        {"don't save", "discard_btn", 2},
        {"cancel", "cancel_btn", 0},
        {"the close button", "closebtn", 0},
        {"the desktop closes the window", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string confirmText;
        bool discardShown = false;
        WhileShown([&](CMsgWnd& window, ui::HeadlessFrame&) {
            window.PaintManager().Layout();  // as the first paint does
            confirmText = window.PaintManager().FindControl("confirm_btn")->GetText();
            discardShown = window.PaintManager().FindControl("discard_btn")->IsVisible();
            if (c.button != nullptr) {
                ASSERT_TRUE(ClickOn(window, c.button));
            } else {
                window.HandleMessage(ui::window_message::kClose, 0, 0);
            }
        });
        EXPECT_EQ(Ask(MessageButtons::kSaveDiscardCancel), c.expected);
        ASSERT_TRUE(seen_);
        EXPECT_TRUE(seen_->cancelShown);
        EXPECT_TRUE(discardShown);
        EXPECT_EQ(confirmText, "Save");
    }
    // The other questions keep "OK" and no third button.
    bool discardShown = true;
    WhileShown([&](CMsgWnd& window, ui::HeadlessFrame&) {
        discardShown = window.PaintManager().FindControl("discard_btn")->IsVisible();
        EXPECT_FALSE(ClickOn(window, "discard_btn")) << "a hidden button takes no click";
        ASSERT_TRUE(ClickOn(window, "cancel_btn"));
    });
    // The default buttons give 0 on cancel, and the title falls back to "Message" when none is
    // given.
    EXPECT_EQ(Ask(), 0);
    EXPECT_FALSE(discardShown);
    EXPECT_EQ(seen_->title, "Message");
}

// kConfirm hides cancel, so only confirm answers (1). The window class is "MsgWnd" and the frame
// title "msgwnd".
TEST_F(MsgWndTest, ANoticeHasOnlyTheConfirmButtonAndTheSkinsTitle) {
    WhileShown([](CMsgWnd& window, ui::HeadlessFrame&) {
        EXPECT_FALSE(ClickOn(window, "cancel_btn")) << "a hidden button takes no click";
        ASSERT_TRUE(ClickOn(window, "confirm_btn"));
    });
    EXPECT_EQ(ShowMessage(Env(), nullptr, {}, "message_text_7", 96, MessageText::kKey,
                          MessageButtons::kConfirm),
              1);
    ASSERT_TRUE(seen_);
    EXPECT_TRUE(seen_->confirmShown);
    EXPECT_FALSE(seen_->cancelShown);
    EXPECT_EQ(seen_->title, "Message");
    EXPECT_EQ(seen_->text,
              "Writing the settings to the device failed. Check the connection and try again.");
    EXPECT_EQ(seen_->windowClass, "MsgWnd");
    EXPECT_EQ(seen_->frameTitle, "msgwnd");
}

// kPlain shows the string as given and skips lookup. A non-empty title replaces the default.
TEST_F(MsgWndTest, AGivenTitleAndPlainTextShowAsWritten) {
    WhileShown({});
    ShowMessage(Env(), nullptr, "Halvorn", "message_text_7", 96, MessageText::kPlain,
                MessageButtons::kConfirm);
    ASSERT_TRUE(seen_);
    EXPECT_EQ(seen_->title, "Halvorn");
    EXPECT_EQ(seen_->text, "message_text_7") << "plain text is not looked up";
}

// seen_ is noted before the switch, so it holds the English text. after is read from the same
// control once the cn file loads, which shows that keyed text is looked up again while shown.
TEST_F(MsgWndTest, AKeyedTextFollowsALanguageSwitchWhileShown) {
    std::string after;
    WhileShown([&](CMsgWnd& window, ui::HeadlessFrame&) {
        ASSERT_TRUE(
            context_.SwitchLanguage("cn", halvorn::testing::ShippedSkin() / "lang" / "lan_cn.xml"));
        after = window.PaintManager().FindControl("MessageText")->GetText();
    });
    Ask();
    EXPECT_EQ(seen_->text, "Restore the default settings? Your changes will be lost.");
    EXPECT_EQ(after, "确定要恢复默认设置吗？当前的修改将会丢失。");
}

// An unknown key still shows a window: the id is used as the text, a trace line names it, and
// confirm still returns 1.
TEST_F(MsgWndTest, AMissingTextIdShowsTheIdAndIsTraced) {
    WhileShown([](CMsgWnd& window, ui::HeadlessFrame&) { ClickOn(window, "confirm_btn"); });
    EXPECT_EQ(ShowMessage(Env(), nullptr, {}, "message_text_99", 96, MessageText::kKey,
                          MessageButtons::kConfirm),
              1);
    EXPECT_EQ(seen_->text, "message_text_99");
    EXPECT_TRUE(Traced("msgwnd: no text for message_text_99"));
}

// -102 goes into the integer placeholder of message_text_16. A formatted message offers only
// confirm.
TEST_F(MsgWndTest, AFormattedMessageFillsInTheIntegerOfItsTranslation) {
    WhileShown({});
    ShowFormattedMessage(Env(), nullptr, "message_text_16", -102, 96);
    ASSERT_TRUE(seen_);
    EXPECT_EQ(seen_->text,
              "Writing to the device failed (code -102). Reconnect the device and try again.");
    EXPECT_FALSE(seen_->cancelShown);
}

// Only the first %d or %i takes the value and %% becomes %. Other conversions such as %s stay as
// written and take no value. A trailing lone % is kept, and an empty format stays empty.
TEST(FormatMessageText, FillsTheFirstIntegerPlaceholderAndNothingElse) {
    struct Case {
        const char* format;
        long long value;
        const char* expected;
    };
    const Case cases[] = {
        {"failed (%d).", 7, "failed (7)."},
        {"%i of them", -3, "-3 of them"},
        {"%d and %d", 1, "1 and %d"},
        {"100%% done, %d left", 2, "100% done, 2 left"},
        {"%s then %d", 5, "%s then 5"},  // a stray conversion reads no argument
        {"no number", 9, "no number"},
        {"ends with %", 9, "ends with %"},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatMessageText(c.format, c.value), c.expected) << c.format;
    }
}

// The same rule for the first %s, with %d left alone. The value goes in literally, so a % inside
// it is not read as a conversion.
TEST(FillMessageText, FillsTheFirstTextPlaceholderAndNothingElse) {
    struct Case {
        const char* format;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"kept as %s", "/d/a b.broken", "kept as /d/a b.broken"},
        {"%s and %s", "x", "x and %s"},
        {"100%% of %s", "it", "100% of it"},
        {"%d then %s", "x", "%d then x"},
        {"none", "x", "none"},
        {"value %s", "50%d", "value 50%d"},  // the value is not read as a format
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FillMessageText(c.format, c.value), c.expected) << c.format;
    }
}

// The expected sizes are 400x196 scaled by dpi/96 (144 gives 1.5 x 400 = 600 and 1.5 x 196 = 294).
// 100 and 0 are outside the scales, so they fall back to 96 and write the trace line.
TEST_F(MsgWndTest, ADpiOutsideTheScalesIsTracedAndShownAt96) {
    struct Case {
        int dpi;
        int applied;
        ui::Size size;
        bool traced;
    };
    for (const Case& c : {Case{144, 144, {600, 294}, false}, Case{100, 96, {400, 196}, true},
                          Case{72, 72, {300, 147}, false}, Case{48, 48, {200, 98}, false},
                          Case{0, 96, {400, 196}, true}, Case{192, 192, {800, 392}, false}}) {
        SCOPED_TRACE(c.dpi);
        // Reset to 120 before each case so the applied value is known to come from this call, not
        // from the previous case.
        context_.SetDpi(120);
        traces_.clear();
        WhileShown({});
        ShowMessage(Env(), nullptr, {}, "message_text_5", c.dpi, MessageText::kKey,
                    MessageButtons::kConfirm);
        // ShowMessage writes the DPI into the shared context, so it reaches every window using
        // that context.
        EXPECT_EQ(context_.Dpi(), c.applied) << "every window takes the scale";
        EXPECT_EQ(seen_->size, c.size);
        EXPECT_EQ(Traced("MSG_WND DPI SET ERROR"), c.traced);
    }
}

TEST_F(MsgWndTest, ADpiChangeWhileShownRescalesAndCentresTheWindow) {
    ui::Size after;
    int dpiAfter = 0;
    WhileShown([&](CMsgWnd& window, ui::HeadlessFrame& frame) {
        // Both 16-bit halves of the argument are 0x90 (144). The window ends at 144 DPI with the
        // 600x294 size from the 144 row, and "center" is the last frame log entry.
        window.HandleMessage(CMsgWnd::kDpiChangedMessage, 0x00900090, 0);
        after = frame.ClientSize();
        dpiAfter = window.Dpi();
        EXPECT_EQ(frame.Log().back(), "center");
    });
    Ask();
    EXPECT_EQ(dpiAfter, 144);
    EXPECT_EQ(after, (ui::Size{600, 294}));
}

TEST_F(MsgWndTest, WithAParentItIsCentredAndModalOverIt) {
    // The owner is itself a CMsgWnd, created and shown so the message can be modal over it. This
    // overload takes the owner instead of an Env.
    CMsgWnd owner(Env());
    ASSERT_TRUE(owner.Create(nullptr, "owner")) << owner.CreateError();
    owner.ShowWindow();
    std::vector<std::string> log;
    WhileShown([&](CMsgWnd& window, ui::HeadlessFrame& frame) {
        log = frame.Log();
        ClickOn(window, "confirm_btn");
    });
    EXPECT_EQ(ShowMessage(owner, {}, "message_text_4", 96, MessageText::kKey,
                          MessageButtons::kConfirmCancel),
              1);
    EXPECT_TRUE(seen_->modalOverOwner);
    // Centring may appear anywhere in the log before the click, not only as the last entry.
    EXPECT_NE(std::find(log.begin(), log.end(), "center"), log.end());
    EXPECT_TRUE(owner.IsVisible()) << "the owner stays";
}

TEST_F(MsgWndTest, ASkinWithoutSomeControlsStillAsks) {
    test::TempDir skin;
    std::filesystem::create_directories(skin / "XML");
    // res.xml maps XML_MSG to a layout holding only confirm_btn, with no title, text, cancel or
    // close controls.
    test::WriteText(skin / "res.xml", R"(<Res><Item name="XML_MSG" file="XML\msg.xml"/></Res>)");
    test::WriteText(skin / "XML" / "msg.xml", R"(<Window size="300,120">
        <VerticalLayout><Button name="confirm_btn" height="40"/><Control/></VerticalLayout>
      </Window>)");
    UseSkin(skin.Path());
    WhileShown([](CMsgWnd& window, ui::HeadlessFrame&) { ClickOn(window, "confirm_btn"); });
    // The missing controls do not stop the question, and confirm still returns 1.
    EXPECT_EQ(ShowMessage(Env(), nullptr, "title", "message_text_22", 96, MessageText::kKey,
                          MessageButtons::kConfirmCancel),
              1);
    EXPECT_TRUE(seen_->confirmShown);
}

TEST_F(MsgWndTest, AMessageThatCannotBeShownIsNoConfirmation) {
    test::TempDir skin;
    // An empty resource list leaves XML_MSG undefined, so no layout can be built.
    test::WriteText(skin / "res.xml", "<Res/>");
    UseSkin(skin.Path());
    WhileShown([](CMsgWnd&, ui::HeadlessFrame&) { ADD_FAILURE() << "nothing to show"; });
    // Nothing is shown, so the script never runs and ADD_FAILURE stays silent. The call returns 0,
    // as for a refusal, and leaves no frame behind.
    EXPECT_EQ(Ask(), 0);
    EXPECT_TRUE(system_.Frames().empty());
}

}  // namespace
}  // namespace halvorn
