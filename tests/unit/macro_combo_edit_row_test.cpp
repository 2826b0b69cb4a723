/*
 * Tests a list row control built from the shipped skin. The fixture registers the picture
 * controls, shows a window holding one row inside a list, and lays it out before it turns on
 * notification recording. The tests check that the row creates two texts and a delay edit limited
 * to 65535, drops the three image attributes given in markup, and reports clicks, the context
 * menu, Return and timers as notifications sent by the row.
 */
#include "controls/combo_edit_container_element.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/picture_controls.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

namespace fs = std::filesystem;

class ComboEditRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui.context.SetSkinFolder(halvorn::testing::ShippedSkin());
        RegisterPictureControls(ui.context.Factory());
        ASSERT_NE(ui.Show("<Window><List name=\"list\">"
                          "<ComboEditContainerElement name=\"row\" height=\"30\" "
                          "normalimage=\"x.png\" hotimage=\"y.png\" selectedimage=\"z.png\"/>"
                          "</List></Window>",
                          {400, 200}),
                  nullptr)
            << ui.builder.Error();
        row = ui.Find<CComboEditContainerElementUI>("row");
        ASSERT_NE(row, nullptr);
        ui.manager.Layout();
        // Recording starts only after Show and Layout, so the notifications the tests count come
        // from their own actions.
        ui.manager.SetRecordNotifications(true);
    }

    // Returns, in order, the sender names of the recorded notifications of one type. The tests
    // compare names, not pointers.
    std::vector<std::string> Sent(std::string_view type) {
        std::vector<std::string> senders;
        for (const ui::TNotifyUI& n : ui.manager.Recorded()) {
            if (n.type == type) senders.push_back(n.sender->GetName());
        }
        return senders;
    }

    ui::testing::HeadlessUi ui;
    CComboEditContainerElementUI* row = nullptr;
};

TEST_F(ComboEditRowTest, BuildsItsContentFromTheSkin) {
    ASSERT_NE(row->Text1(), nullptr);
    ASSERT_NE(row->Text2(), nullptr);
    auto* edit = dynamic_cast<ui::CEditUI*>(row->DelayEdit());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetMaxNum(), 65535);
    EXPECT_TRUE(row->GetAttribute("normalimage").empty());
    EXPECT_TRUE(row->GetAttribute("hotimage").empty());
    EXPECT_TRUE(row->GetAttribute("selectedimage").empty());
}

TEST_F(ComboEditRowTest, ReportsReturnDoubleClickAndContextMenu) {
    ASSERT_TRUE(ui::testing::DoubleClick(*row));
    EXPECT_EQ(Sent("itemclick"), (std::vector<std::string>(2, "row")));  // the press, the double
    ASSERT_TRUE(ui::testing::RightClick(*row));
    EXPECT_EQ(Sent("menu"), std::vector<std::string>{"row"});
    row->SetFocus();
    ui::testing::PressKey(ui.manager, ui::key::kReturn);
    EXPECT_EQ(Sent("return"), std::vector<std::string>{"row"});
    // Once the row is disabled, a second Return adds no notification, so the count stays at the
    // one from the enabled press.
    row->SetEnabled(false);
    ui::testing::PressKey(ui.manager, ui::key::kReturn);
    EXPECT_EQ(Sent("return").size(), 1u);
}

TEST_F(ComboEditRowTest, ReportsItsTimers) {
    ASSERT_TRUE(row->SetTimer(7, 10));
    // Waiting 20 ms covers at least one 10 ms period of timer 7. any_of allows for the timer
    // firing more than once.
    ui::testing::Wait(ui.loop, 20);
    const auto& recorded = ui.manager.Recorded();
    EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), [this](const ui::TNotifyUI& n) {
        return n.type == "timer" && n.sender == row && n.wParam == 7;
    }));
}

}  // namespace
}  // namespace halvorn
