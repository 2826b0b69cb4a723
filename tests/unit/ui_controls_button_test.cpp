// Buttons, options and check boxes as the user drives them: what the
// window's notifiers see, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/option.h"
#include "tests/support/ui_actions.h"

namespace halvorn::ui {
namespace {

using testing::HeadlessUi;
using Types = std::vector<std::string>;

// Two options share the group dir and a third sits alone in size, so selection can be checked
// within and across groups. The check box is given a group that the test expects it to drop.
constexpr const char* kLayout = R"(
<VerticalLayout>
  <Edit name="edit" height="30"/>
  <Button name="ok" height="30" text="OK"/>
  <HorizontalLayout height="30">
    <Option name="left" group="dir" selected="true"/>
    <Option name="right" group="dir"/>
    <Option name="other" group="size"/>
  </HorizontalLayout>
  <CheckBox name="multi" height="30" group="ignored"/>
  <Label name="label" height="30" text="x"/>
</VerticalLayout>)";

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(ui.Show(kLayout, {300, 200}), nullptr) << ui.builder.Error();
        // Laying out gives every control the position that the simulated clicks aim at. Recording
        // is turned on last so the record starts with the tests' own input.
        ui.manager.Layout();
        ui.manager.SetRecordNotifications(true);
    }
    Types Recorded() const {
        Types out;
        // Pointer enter and leave messages are dropped so the expected lists hold only the steps
        // under test; each entry is the type followed by the sender's name.
        for (const TNotifyUI& n : ui.manager.Recorded()) {
            if (n.type != "msenter" && n.type != "msleave")
                out.push_back(n.type + " " + n.sender->GetName());
        }
        return out;
    }

    HeadlessUi ui;
};

TEST_F(ButtonTest, ClickFromAnEditReportsFocusThenClick) {
    ASSERT_TRUE(testing::Click(*ui.Find("edit")));
    ASSERT_TRUE(testing::Click(*ui.Find("ok")));
    // Clicking the edit focuses it. Clicking the button then moves the focus, reported as
    // killfocus before setfocus, and only after that comes the click.
    EXPECT_EQ(Recorded(), (Types{"setfocus edit", "killfocus edit", "setfocus ok", "click ok"}));
}

// What a window's notifier sees when the user types in an edit and then
// picks an option: the order the handlers rely on.
TEST_F(ButtonTest, AWindowNotifierSeesTheUsersStepsInOrder) {
    // A notifier added to the manager sees each notification as it is sent, apart from the
    // recording the other tests read.
    struct Notifier : INotifyUI {
        void Notify(TNotifyUI& msg) override {
            if (msg.type != "msenter" && msg.type != "msleave") {
                seen.push_back(msg.type + " " + msg.sender->GetName());
            }
        }
        Types seen;
    } notifier;
    ui.manager.AddNotifier(&notifier);
    ASSERT_TRUE(testing::TypeText(*ui.Find("edit"), "42"));
    ASSERT_TRUE(testing::SelectOption(*ui.Find<COptionUI>("right")));
    ui.manager.RemoveNotifier(&notifier);
    // Typing 42 reports one textchanged per character, and selecting the option reports click
    // before selectchanged.
    EXPECT_EQ(notifier.seen,
              (Types{"setfocus edit", "textchanged edit", "textchanged edit", "killfocus edit",
                     "setfocus right", "click right", "selectchanged right"}));
}

TEST_F(ButtonTest, ReleasingOutsideIsNoClickAndComingBackIs) {
    auto& ok = *ui.Find<CButtonUI>("ok");
    const Point inside = testing::CentreOf(ok);
    const Point outside{inside.x, ok.GetPos().bottom + 40};
    using Kind = HostInput::Kind;
    testing::Send(ui.manager, Kind::MouseMove, inside);
    testing::Send(ui.manager, Kind::ButtonDown, inside);
    // The button stays pressed while the pointer stays over it. Moving out clears the pushed
    // state, so the release outside gives no click.
    EXPECT_TRUE(ok.IsPushed());
    testing::Send(ui.manager, Kind::MouseMove, outside);
    EXPECT_FALSE(ok.IsPushed());
    testing::Send(ui.manager, Kind::ButtonUp, outside);
    EXPECT_EQ(Recorded(), (Types{"setfocus ok"}));

    // Coming back inside before the release restores the press, so this time a click is reported.
    // No second setfocus appears, because the button kept the focus.
    testing::Send(ui.manager, Kind::ButtonDown, inside);
    testing::Send(ui.manager, Kind::MouseMove, outside);
    testing::Send(ui.manager, Kind::MouseMove, inside);
    testing::Send(ui.manager, Kind::ButtonUp, inside);
    EXPECT_EQ(Recorded(), (Types{"setfocus ok", "click ok"}));
}

TEST_F(ButtonTest, ReturnAndSpaceClickTheFocusedButtonUnlessDisabled) {
    ui.Find("ok")->SetFocus();
    // Return and Space each click the focused button; a letter does not.
    testing::PressKey(ui.manager, key::kReturn);
    testing::PressKey(ui.manager, U' ');
    testing::PressKey(ui.manager, 'A');
    EXPECT_EQ(Recorded(), (Types{"setfocus ok", "click ok", "click ok"}));

    // Disabling takes the focus away; a disabled button does nothing.
    ui.Find("ok")->SetEnabled(false);
    testing::PressKey(ui.manager, key::kReturn);
    // Activate refuses a disabled button, and the Return pressed above produced no click.
    EXPECT_FALSE(ui.Find("ok")->Activate());
    EXPECT_EQ(Recorded(), (Types{"setfocus ok", "click ok", "click ok", "killfocus ok"}));
}

TEST_F(ButtonTest, SelectingAnOptionUnselectsItsGroupAndOnlyTheNewOneReports) {
    auto& left = *ui.Find<COptionUI>("left");
    auto& right = *ui.Find<COptionUI>("right");
    auto& other = *ui.Find<COptionUI>("other");
    ASSERT_TRUE(left.IsSelected());
    // Passing false as the second argument changes the state without a notification, as the record
    // below confirms.
    other.Selected(true, false);

    ASSERT_TRUE(testing::SelectOption(right));
    EXPECT_FALSE(left.IsSelected());
    EXPECT_TRUE(other.IsSelected()) << "another group is left alone";
    EXPECT_EQ(Recorded(), (Types{"setfocus right", "click right", "selectchanged right"}));
    // The selectchanged for a selection carries wParam 1.
    EXPECT_EQ(ui.manager.Recorded().back().wParam, 1);

    // A click on the selected one of a group changes nothing.
    ASSERT_TRUE(testing::Click(right));
    EXPECT_TRUE(right.IsSelected());
    EXPECT_EQ(Recorded().back(), "click right");

    // Programmatic: the group holds, the report only on request.
    left.Selected(true, false);
    EXPECT_FALSE(right.IsSelected());
    EXPECT_EQ(Recorded().back(), "click right");
    // The one-argument form reports selectchanged and still unselects the other member of the
    // group.
    right.Selected(true);
    EXPECT_FALSE(left.IsSelected());
    EXPECT_EQ(Recorded().back(), "selectchanged right");
}

TEST_F(ButtonTest, CheckBoxTogglesBothWaysAndIgnoresGroups) {
    auto& multi = *ui.Find<CCheckBoxUI>("multi");
    // The group attribute from the layout is dropped for a check box.
    EXPECT_TRUE(multi.GetGroup().empty());
    ASSERT_TRUE(testing::SelectOption(multi));
    // A second click unchecks it, which is also reported as selectchanged, this time with wParam
    // 0.
    ASSERT_TRUE(testing::Click(multi));
    EXPECT_FALSE(multi.GetCheck());
    EXPECT_EQ(Recorded(), (Types{"setfocus multi", "click multi", "selectchanged multi",
                                 "click multi", "selectchanged multi"}));
    EXPECT_EQ(ui.manager.Recorded().back().wParam, 0);
}

TEST_F(ButtonTest, PaintsTheImageAndTextColourOfItsState) {
    auto& ok = *ui.Find<CButtonUI>("ok");
    ok.ApplyAttributeList(
        "normalimage=\"n.png\" hotimage=\"h.png\" pushedimage=\"p.png\" disabledimage=\"d.png\" "
        "textcolor=\"#FF000001\" hottextcolor=\"#FF000002\" pushedtextcolor=\"#FF000003\"");
    // Paints the button on its own and returns the first image name and first text colour drawn,
    // or an empty name and 0 when none is drawn.
    auto paint = [&] {
        testing::RecordingCanvas canvas;
        ok.DoPaint(canvas, ok.GetPos());
        auto images = canvas.Of(testing::DrawCall::Kind::Image);
        auto texts = canvas.Of(testing::DrawCall::Kind::Text);
        return std::make_pair(images.empty() ? "" : images[0].text,
                              texts.empty() ? 0u : texts[0].color);
    };
    EXPECT_EQ(paint(), std::make_pair(std::string("n.png"), 0xFF000001u));
    // Hovering switches to the hot image and colour; pressing switches to the pushed ones.
    testing::MoveTo(ok);
    EXPECT_EQ(paint(), std::make_pair(std::string("h.png"), 0xFF000002u));
    testing::Send(ui.manager, HostInput::Kind::ButtonDown, testing::CentreOf(ok));
    EXPECT_EQ(paint(), std::make_pair(std::string("p.png"), 0xFF000003u));
    // Released before disabling so the pushed state does not carry into the disabled check.
    testing::Send(ui.manager, HostInput::Kind::ButtonUp, testing::CentreOf(ok));
    ok.SetEnabled(false);
    EXPECT_EQ(paint().first, "d.png");

    auto& left = *ui.Find<COptionUI>("left");
    // A selected option paints its selected image in place of the normal one.
    left.ApplyAttributeList("normalimage=\"off.png\" selectedimage=\"on.png\"");
    testing::RecordingCanvas canvas;
    left.DoPaint(canvas, left.GetPos());
    ASSERT_EQ(canvas.Of(testing::DrawCall::Kind::Image).size(), 1u);
    EXPECT_EQ(canvas.Of(testing::DrawCall::Kind::Image)[0].text, "on.png");
}

TEST_F(ButtonTest, AGreyedOptionDoesNotKeepItsOnLook) {
    // As the skin draws its options: colours only, or images.
    struct Case {
        const char* name;
        const char* attributes;
    };
    // One case draws its on state with colours only, the other with images. multi is the check
    // box, looked up here as an option.
    const Case cases[] = {
        {"multi",
         "text=\"On\" bkcolor=\"#FF000010\" selectedbkcolor=\"#FF0000AA\" "
         "disabledbkcolor=\"#FF000020\" "
         "textcolor=\"#FF000001\" selectedtextcolor=\"#FF000002\" "
         "disabledtextcolor=\"#FF000003\""},
        {"left",
         "text=\"On\" normalimage=\"off.png\" selectedimage=\"on.png\" disabledimage=\"grey.png\" "
         "textcolor=\"#FF000001\" selectedtextcolor=\"#FF000002\" "
         "disabledtextcolor=\"#FF000003\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& option = *ui.Find<COptionUI>(c.name);
        option.ApplyAttributeList(c.attributes);
        // Selected quietly, then disabled: the paint must use the disabled colours and images, not
        // the selected ones.
        option.Selected(true, false);
        option.SetEnabled(false);
        testing::RecordingCanvas canvas;
        option.DoPaint(canvas, option.GetPos());
        for (const testing::DrawCall& fill : canvas.Of(testing::DrawCall::Kind::Fill)) {
            EXPECT_NE(fill.color, 0xFF0000AAu) << "the selected background";
        }
        for (const testing::DrawCall& image : canvas.Of(testing::DrawCall::Kind::Image)) {
            EXPECT_NE(image.text, "on.png");
        }
        const auto texts = canvas.Of(testing::DrawCall::Kind::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].color, 0xFF000003u) << "greyed text";

        // Enabled again, it shows what it holds.
        option.SetEnabled(true);
        testing::RecordingCanvas enabled;
        option.DoPaint(enabled, option.GetPos());
        const auto fills = enabled.Of(testing::DrawCall::Kind::Fill);
        const auto images = enabled.Of(testing::DrawCall::Kind::Image);
        // Either look counts, since each case sets only one of the selected background colour or
        // the selected image.
        EXPECT_TRUE(std::any_of(fills.begin(), fills.end(),
                                [](const auto& f) { return f.color == 0xFF0000AAu; }) ||
                    std::any_of(images.begin(), images.end(),
                                [](const auto& i) { return i.text == "on.png"; }));
    }
}

}  // namespace
}  // namespace halvorn::ui
