// A disabled layout switches off its whole subtree: every control below it
// looks and acts as one disabled itself, whatever its own flag says.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/container.h"
#include "platform/ui/controls/button.h"
#include "tests/support/ui_actions.h"

namespace halvorn::ui {
namespace {

using testing::DrawCall;
using testing::HeadlessUi;

// The button sits two layouts deep, so that the switch reaches grandchildren.
constexpr const char* kLayout = R"(
<VerticalLayout>
  <HorizontalLayout name="group" height="30">
    <VerticalLayout name="inner">
      <Button name="button" text="Go" normalimage="n.png" hotimage="h.png" disabledimage="d.png"
              textcolor="#FF000001" hottextcolor="#FF000002" disabledtextcolor="#FF000003"
              hotbkcolor="#FF000010" disabledbkcolor="#FF000020"/>
    </VerticalLayout>
    <Option name="option" text="On" selected="true" normalimage="off.png" selectedimage="on.png"
            disabledimage="grey.png" textcolor="#FF000001" selectedtextcolor="#FF000002"
            disabledtextcolor="#FF000003"/>
    <Label name="label" text="x" textcolor="#FF000001" disabledtextcolor="#FF000003"/>
    <Edit name="edit" text="abc" textcolor="#FF000001" disabledtextcolor="#FF000003"/>
  </HorizontalLayout>
  <Edit name="outside" height="30"/>
  <HorizontalLayout name="elsewhere" height="30"/>
</VerticalLayout>)";

// What a paint drew, in a form two paints can be compared by.
std::vector<std::string> Drawn(CControlUI& control) {
    // Paints into a recording canvas at the control's own position, so every draw call is captured
    // instead of shown.
    testing::RecordingCanvas canvas;
    control.DoPaint(canvas, control.GetPos());
    std::vector<std::string> drawn;
    for (const DrawCall& call : canvas.calls) {
        // Each call becomes one string of kind, text, colour and top-left corner; two paints match
        // only if they draw the same things in the same order, and sizes beyond the corner are not
        // compared.
        drawn.push_back(std::to_string(static_cast<int>(call.kind)) + " " + call.text + " " +
                        std::to_string(call.color) + " " + std::to_string(call.rect.left) + "," +
                        std::to_string(call.rect.top));
    }
    return drawn;
}

// Builds kLayout in a headless UI, lays it out and records notifications, so each test can count
// what was reported for a named control.
class DisabledLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(ui.Show(kLayout, {400, 100}), nullptr) << ui.builder.Error();
        ui.manager.Layout();
        // Recording starts only after the layout is shown and laid out, so the counts begin from
        // there.
        ui.manager.SetRecordNotifications(true);
        group = ui.Find("group");
        button = ui.Find<CButtonUI>("button");
        ASSERT_NE(group, nullptr);
        ASSERT_NE(button, nullptr);
    }

    // Counts recorded notifications of the given type whose sender has the given name; one without
    // a sender is never counted. Tests use the result both as a count and, through EXPECT_FALSE,
    // as a yes-or-no.
    int Reported(std::string_view type, std::string_view name) const {
        int count = 0;
        for (const TNotifyUI& n : ui.manager.Recorded()) {
            count += n.type == type && n.sender != nullptr && n.sender->GetName() == name;
        }
        return count;
    }

    HeadlessUi ui;
    CControlUI* group = nullptr;
    CButtonUI* button = nullptr;
};

// For each kind of control, three paints are compared: enabled and hovered, under the disabled
// group, and disabled by its own flag.
TEST_F(DisabledLayoutTest, ControlsBelowPaintTheirOwnDisabledLook) {
    for (const char* name : {"button", "option", "label", "edit"}) {
        SCOPED_TRACE(name);
        CControlUI& control = *ui.Find(name);
        // Hovered, so that a hot look would show if the state were ignored.
        testing::MoveTo(control);
        const std::vector<std::string> enabled = Drawn(control);

        // Only the group is switched off here; the control's own flag stays true.
        group->SetEnabled(false);
        const std::vector<std::string> underDisabledLayout = Drawn(control);
        // The group is switched on again before the control is switched off, so the third paint
        // shows the control's own disabled look alone.
        group->SetEnabled(true);
        control.SetEnabled(false);
        const std::vector<std::string> disabledItself = Drawn(control);
        control.SetEnabled(true);

        EXPECT_EQ(underDisabledLayout, disabledItself);
        EXPECT_NE(underDisabledLayout, enabled);
        EXPECT_EQ(Drawn(control), enabled) << "enabled again, it looks as before";
    }
}

TEST_F(DisabledLayoutTest, ControlsBelowTakeNoInput) {
    group->SetEnabled(false);
    // Click and Activate both return false, and neither a click nor a mouse-enter is reported for
    // the button.
    EXPECT_FALSE(testing::Click(*button));
    EXPECT_FALSE(button->Activate());
    EXPECT_FALSE(Reported("click", "button"));
    EXPECT_FALSE(Reported("msenter", "button"));

    // Neither Tab nor the program puts the focus into the switched-off group.
    CControlUI& edit = *ui.Find("edit");
    // The outside edit takes the focus first, so that Tab starts outside the group and would move
    // into it if it could.
    ASSERT_TRUE(testing::Click(*ui.Find("outside")));
    testing::PressKey(ui.manager, key::kTab);
    EXPECT_NE(ui.manager.GetFocus(), &edit);
    edit.SetFocus();
    EXPECT_NE(ui.manager.GetFocus(), &edit);

    // Once the group is on again exactly one click is reported, so the earlier attempts left
    // nothing pending.
    group->SetEnabled(true);
    EXPECT_TRUE(testing::Click(*button));
    EXPECT_EQ(Reported("click", "button"), 1);
}

// The press happens while everything is enabled; disabling the group between press and release
// must cancel the click.
TEST_F(DisabledLayoutTest, APressIsNoClickWhenTheLayoutIsDisabledBeforeTheRelease) {
    ASSERT_TRUE(testing::MoveTo(*button));
    testing::Send(ui.manager, HostInput::Kind::ButtonDown, testing::CentreOf(*button));
    group->SetEnabled(false);
    testing::Send(ui.manager, HostInput::Kind::ButtonUp, testing::CentreOf(*button));
    EXPECT_FALSE(Reported("click", "button"));
}

TEST_F(DisabledLayoutTest, TheFocusedButtonIgnoresKeysOnceItsLayoutIsDisabled) {
    // This click focuses the button and reports one click, which must stay the only one after
    // Return and Space are pressed under the disabled group.
    ASSERT_TRUE(testing::Click(*button));
    ASSERT_EQ(ui.manager.GetFocus(), button);
    group->SetEnabled(false);
    testing::PressKey(ui.manager, key::kReturn);
    testing::PressKey(ui.manager, U' ');
    EXPECT_EQ(Reported("click", "button"), 1) << "only the click before";
}

// The disabled state comes from the ancestor alone: moved under an enabled layout, the button
// reports itself enabled, while the inner layout still reports disabled because its group is off.
TEST_F(DisabledLayoutTest, AControlMovedOutOfTheLayoutIsEnabledAgain) {
    group->SetEnabled(false);
    auto* inner = ui.Find<CContainerUI>("inner");
    auto* elsewhere = ui.Find<CContainerUI>("elsewhere");
    // Take hands ownership back to the caller as a unique_ptr; the button object is then moved
    // under elsewhere by Add, so the raw button pointer still refers to it.
    std::unique_ptr<CControlUI> taken = inner->Take(button);
    ASSERT_NE(taken, nullptr);
    elsewhere->Add(std::move(taken));
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_FALSE(inner->IsEnabled());
}

}  // namespace
}  // namespace halvorn::ui
