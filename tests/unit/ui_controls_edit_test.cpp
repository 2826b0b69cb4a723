// Edits as the user types in them: limits, editing keys, number ranges and
// the notifications the window sees.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls/edit.h"
#include "tests/support/ui_actions.h"

namespace halvorn::ui {
namespace {

using testing::HeadlessUi;
using Types = std::vector<std::string>;

// An edit with the attributes, a rich edit under it, recording on.
CEditUI* ShowEdit(HeadlessUi& ui, const std::string& attributes) {
    // The attributes are pasted into the Edit tag, so each test varies the edit without writing
    // its own layout.
    const std::string xml = "<VerticalLayout><Edit name=\"edit\" height=\"30\" " + attributes +
                            "/><RichEdit name=\"rich\" height=\"60\"/><Control/></VerticalLayout>";
    // A layout that fails to build yields nullptr, and the caller reports the builder's error.
    if (!ui.Show(xml, {200, 200})) return nullptr;
    ui.manager.Layout();
    ui.manager.SetRecordNotifications(true);
    return ui.Find<CEditUI>("edit");
}

// Counts recorded notifications of one type; each comparison adds 0 or 1.
int CountOf(const HeadlessUi& ui, std::string_view type) {
    int n = 0;
    for (const TNotifyUI& m : ui.manager.Recorded()) n += m.type == type;
    return n;
}

class EditTest : public ::testing::Test {
protected:
    CEditUI& Show(const std::string& attributes) {
        CEditUI* edit = ShowEdit(ui, attributes);
        EXPECT_NE(edit, nullptr) << ui.builder.Error();
        return *edit;
    }
    Types Recorded() const {
        Types out;
        for (const TNotifyUI& n : ui.manager.Recorded()) {
            if (n.type != "msenter" && n.type != "msleave") out.push_back(n.type);
        }
        return out;
    }
    int Count(std::string_view type) const { return CountOf(ui, type); }

    HeadlessUi ui;
};

TEST(Edit, TypingRespectsTheLimits) {
    struct Case {
        const char* attributes;
        const char* typed;
        const char* text;
        int changes;
    };
    // Each case builds a fresh window so counts do not mix. numberonly keeps digits and drops the
    // minus and the point. Typing past maxchar reports no change, and maxchar counts code points,
    // so two of the three multibyte characters fit.
    const Case cases[] = {
        {"", "Ab 1", "Ab 1", 4},
        {"maxchar=\"4\"", "123456", "1234", 4},
        {"numberonly=\"true\"", "1a2-3.", "123", 3},
        {"readonly=\"true\"", "ab", "", 0},
        {"maxchar=\"2\"", "äö€", "äö", 2},  // code points, not bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        HeadlessUi ui;
        CEditUI* edit = ShowEdit(ui, c.attributes);
        ASSERT_NE(edit, nullptr) << ui.builder.Error();
        ASSERT_TRUE(testing::TypeText(*edit, c.typed));
        EXPECT_EQ(edit->GetText(), c.text);
        EXPECT_EQ(CountOf(ui, "textchanged"), c.changes);
    }
}

TEST_F(EditTest, EditingKeysWorkAtTheCaret) {
    CEditUI& edit = Show("");
    edit.SetText("hello");
    EXPECT_EQ(Count("textchanged"), 0) << "text set by the program is not reported";
    ASSERT_TRUE(testing::Click(edit));
    edit.SetCaret(5);
    // From caret 5, two Lefts reach 3. Backspace deletes the l at 2, leaving helo with the caret
    // at 2, and Delete then removes the l at 2, leaving heo.
    testing::PressKey(ui.manager, key::kLeft);
    testing::PressKey(ui.manager, key::kLeft);
    testing::PressKey(ui.manager, key::kBackspace);
    EXPECT_EQ(edit.GetText(), "helo");
    testing::PressKey(ui.manager, key::kDelete);
    EXPECT_EQ(edit.GetText(), "heo");
    // Home then Backspace, and End then Delete, each do nothing. X goes in at 0, Right at the end
    // does nothing and Ü is appended, so the caret ends at 5 after five code points.
    testing::PressKey(ui.manager, key::kHome);
    testing::PressKey(ui.manager, key::kBackspace);  // nothing before the caret
    ui.manager.HandleInput({.kind = HostInput::Kind::Char, .character = U'X'});
    testing::PressKey(ui.manager, key::kEnd);
    testing::PressKey(ui.manager, key::kDelete);  // nothing after it
    testing::PressKey(ui.manager, key::kRight);
    ui.manager.HandleInput({.kind = HostInput::Kind::Char, .character = U'Ü'});
    // A shortcut is no text.
    ui.manager.HandleInput(
        {.kind = HostInput::Kind::Char, .character = U'c', .modifiers = modifier::kControl});
    EXPECT_EQ(edit.GetText(), "XheoÜ");
    EXPECT_EQ(edit.GetCaret(), 5u);
    // Four reported changes: the Backspace, the Delete, X and Ü.
    EXPECT_EQ(Count("textchanged"), 4);
}

TEST_F(EditTest, ANumberOutOfRangeIsLimitedBeforeKillFocusIsReported) {
    CEditUI& edit = Show("numberonly=\"true\" maxchar=\"6\" minnum=\"0\" maxnum=\"65535\"");
    // 70000 fits within maxchar 6 but exceeds maxnum; the clamp comes when the edit loses focus.
    ASSERT_TRUE(testing::TypeText(edit, "70000"));
    std::string seenAtKillFocus;
    ui.Find("edit")->AddNotifyHandler([&](TNotifyUI& msg) {
        if (msg.type == "killfocus") seenAtKillFocus = msg.sender->GetText();
    });
    // The clamped text is written before killfocus is sent, so the handler reads 65535 and the
    // record ends with textchanged then killfocus.
    ASSERT_TRUE(testing::Leave(edit));
    EXPECT_EQ(edit.GetText(), "65535");
    EXPECT_EQ(seenAtKillFocus, "65535");
    const Types recorded = Recorded();
    ASSERT_GE(recorded.size(), 2u);
    EXPECT_EQ(Types(recorded.end() - 2, recorded.end()), (Types{"textchanged", "killfocus"}));
}

TEST_F(EditTest, ReturnLimitsTheNumberAndReportsReturn) {
    CEditUI& edit = Show("numberonly=\"true\" minnum=\"10\" maxnum=\"20\"");
    ASSERT_TRUE(testing::TypeText(edit, "5"));
    // 5 is below minnum 10. Return clamps it, reports the change and then reports return.
    testing::PressKey(ui.manager, key::kReturn);
    EXPECT_EQ(edit.GetText(), "10");
    const Types recorded = Recorded();
    EXPECT_EQ(Types(recorded.end() - 2, recorded.end()), (Types{"textchanged", "return"}));
    EXPECT_EQ(ui.manager.GetFocus(), &edit) << "Return keeps the focus";
}

TEST(EditTab, TabMovesTheFocusToTheNextBoxThatCanTakeIt) {
    HeadlessUi ui;
    ASSERT_NE(ui.Show("<VerticalLayout>"
                      "<HorizontalLayout height='30'><Edit name='r'/><Label name='g_label'/>"
                      "<Edit name='g'/><Button name='ok'/><Edit name='b'/></HorizontalLayout>"
                      "<Edit name='off' height='30' enabled='false'/>"
                      "<Edit name='hidden' height='30' visible='false'/>"
                      "<HorizontalLayout height='30' enabled='false'><Edit name='greyed_group'/>"
                      "</HorizontalLayout>"
                      "<RichEdit name='notes' height='60'/></VerticalLayout>",
                      {300, 200}),
              nullptr)
        << ui.builder.Error();
    ui.manager.Layout();
    ui.manager.SetRecordNotifications(true);
    // Typing gives r the focus first. Tab is expected to skip the label, the button, the disabled
    // edit, the hidden one and the edit inside the disabled layout.
    ASSERT_TRUE(testing::TypeText(*ui.Find("r"), "12"));

    auto focused = [&] { return ui.manager.GetFocus() ? ui.manager.GetFocus()->GetName() : ""; };
    std::vector<std::string> order;
    // Four Tabs go from r to g, b and notes, then round to r.
    for (int i = 0; i < 4; ++i) {
        testing::PressKey(ui.manager, key::kTab);
        order.push_back(focused());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"g", "b", "notes", "r"})) << "round the end";
    testing::PressKey(ui.manager, key::kTab, modifier::kShift);
    EXPECT_EQ(focused(), "notes") << "Shift+Tab goes back";

    // The box left hears of it as from a click elsewhere, and Tab types nothing.
    std::vector<std::string> left;
    for (const TNotifyUI& n : ui.manager.Recorded()) {
        if (n.type == "killfocus") left.push_back(n.sender->GetName());
    }
    // Each of the four Tabs and the Shift+Tab sent killfocus to the box it left: five in all.
    EXPECT_EQ(left, (std::vector<std::string>{"r", "g", "b", "notes", "r"}));
    // Tab inserted no character into r or into the rich edit.
    EXPECT_EQ(ui.Find("r")->GetText(), "12");
    EXPECT_EQ(ui.Find("notes")->GetText(), "");
}

TEST(EditRange, ClampsOnlyNumbers) {
    struct Case {
        long long min, max;
        const char* text;
        const char* result;
    };
    // ApplyNumberRange returns whether it changed the text. Empty, non-numeric and partly numeric
    // text is left alone. A number too large for long long is expected to clamp to the max, and -9
    // below -5 clamps to -5.
    const Case cases[] = {
        {0, 255, "300", "255"},
        {10, 20, "5", "10"},
        {0, 255, "128", "128"},
        {0, 255, "", ""},
        {-5, 5, "-9", "-5"},
        {0, 255, "abc", "abc"},
        {0, 100, "99999999999999999999999", "100"},
        {0, 255, "12x", "12x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CEditUI edit;
        edit.SetNumberRange(c.min, c.max);
        edit.SetText(c.text);
        EXPECT_EQ(edit.ApplyNumberRange(), std::string(c.text) != c.result);
        EXPECT_EQ(edit.GetText(), c.result);
    }
    // Without SetNumberRange nothing is clamped.
    CEditUI open;
    open.SetText("300");
    EXPECT_FALSE(open.ApplyNumberRange()) << "no range, no change";
}

TEST_F(EditTest, PaintsMaskedTextCaretAndClickedCaret) {
    CEditUI& edit = Show("password=\"true\" textpadding=\"4,0,0,0\"");
    edit.SetText("abcd");
    edit.SetFocus();
    testing::RecordingCanvas canvas;
    edit.DoPaint(canvas, edit.GetPos());
    auto texts = canvas.Of(testing::DrawCall::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    // The text is masked as one star per character.
    EXPECT_EQ(texts[0].text, "****");
    auto lines = canvas.Of(testing::DrawCall::Kind::Line);
    ASSERT_EQ(lines.size(), 1u) << "the caret";
    // Each character is 7 pixels wide on the recording canvas: the caret
    // after four of them.
    EXPECT_EQ(lines[0].rect.left, edit.GetPos().left + 4 + 4 * 7);

    // A click between the second and third character puts the caret there.
    const Point at{edit.GetPos().left + 4 + 2 * 7 + 2, testing::CentreOf(edit).y};
    // The click lands 4 + 14 + 2 pixels in, 2 pixels past the end of the second character, so the
    // caret goes before the third.
    testing::Send(ui.manager, HostInput::Kind::ButtonDown, at);
    testing::Send(ui.manager, HostInput::Kind::ButtonUp, at);
    EXPECT_EQ(edit.GetCaret(), 2u);
}

TEST_F(EditTest, RichEditTakesReturnsAndShowsItsTipWhenEmpty) {
    Show("");
    auto& rich = *ui.Find<CRichEditUI>("rich");
    rich.SetTipValue("Type here");
    rich.SetTipValueColor(0xFF808080);
    testing::RecordingCanvas canvas;
    // While empty, the rich edit draws only its tip, in the tip colour.
    rich.DoPaint(canvas, rich.GetPos());
    auto texts = canvas.Of(testing::DrawCall::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Type here");
    EXPECT_EQ(texts[0].color, 0xFF808080u);

    ASSERT_TRUE(testing::TypeText(rich, "ab"));
    // With want-return on, Return inserts a line break and reports no return.
    testing::PressKey(ui.manager, key::kReturn);
    ASSERT_TRUE(testing::TypeText(rich, "c"));
    EXPECT_EQ(rich.GetText(), "ab\nc") << "the click put the caret at the end";
    testing::PressKey(ui.manager, key::kUp);
    ui.manager.HandleInput({.kind = HostInput::Kind::Char, .character = U'X'});
    EXPECT_EQ(rich.GetText(), "aXb\nc");
    testing::PressKey(ui.manager, key::kDown);  // column 2 of a line of one: its end
    ui.manager.HandleInput({.kind = HostInput::Kind::Char, .character = U'Y'});
    testing::PressKey(ui.manager, key::kHome);  // the start of the caret's line
    ui.manager.HandleInput({.kind = HostInput::Kind::Char, .character = U'Z'});
    EXPECT_EQ(rich.GetText(), "aXb\nZcY");
    EXPECT_EQ(Count("return"), 0);

    // With want-return off, Return is reported as return and inserts nothing.
    rich.SetWantReturn(false);
    testing::PressKey(ui.manager, key::kReturn);
    EXPECT_EQ(Count("return"), 1);
    EXPECT_EQ(rich.GetText(), "aXb\nZcY");
}

}  // namespace
}  // namespace halvorn::ui
