// The keyboard page's system tab as the skin builds it: every control the
// keyboard object drives is there with the right class, and all of them fit
// the 760 x 358 page without covering one another.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/builder.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/controls/slider.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

using ui::CControlUI;
using ui::Rect;

constexpr int kPageWidth = 760;
constexpr int kPageHeight = 358;

std::vector<std::string> Numbered(const std::string& prefix) {
    std::vector<std::string> names;
    for (int n = 0; n < 4; ++n) names.push_back(prefix + std::to_string(n));
    return names;
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST(KeyboardSystemLayoutTest, EveryControlIsThereAndFitsThePage) {
    ui::testing::HeadlessUi ui;
    ui.context.SetSkinFolder(halvorn::testing::ShippedSkin());
    ui::CDialogBuilder builder;
    std::unique_ptr<CControlUI> root =
        builder.Create("XML\\DeviceXml\\keyboard_system.xml", nullptr, ui.manager);
    ASSERT_TRUE(root) << builder.Error();
    EXPECT_EQ(builder.Error(), "");
    ui.manager.AttachDialog(std::move(root));
    ui.manager.SetClientSize({kPageWidth, kPageHeight});
    const Rect page{0, 0, kPageWidth, kPageHeight};

    std::vector<std::string> options = {"winlockflag_option", "wflag_option", "6flag_option"};
    for (const auto& prefix : {"polling_rate_option_", "repeat_delay_check_"}) {
        for (const auto& name : Numbered(prefix)) options.push_back(name);
    }
    std::vector<CControlUI*> controls;
    for (const auto& name : options) {
        auto* option = ui.Find<ui::COptionUI>(name);
        ASSERT_NE(option, nullptr) << name;
        // One of each set is chosen at a time; the flags toggle on their own.
        EXPECT_EQ(option->GetGroup().empty(), name.find("flag_option") != std::string::npos)
            << name;
        controls.push_back(option);
    }
    auto* slider = ui.Find<ui::CSliderUI>("repeat_rate_slider");
    ASSERT_NE(slider, nullptr);
    controls.push_back(slider);
    auto* input = ui.Find<ui::CRichEditUI>("repeat_input_richedit");
    ASSERT_NE(input, nullptr);
    controls.push_back(input);
    CControlUI* label = ui.Find("repeat_delay_time_label1");
    ASSERT_NE(label, nullptr);
    controls.push_back(label);

    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Rect& r = controls[i]->GetPos();
        SCOPED_TRACE(controls[i]->GetName());
        EXPECT_GT(r.Width(), 20);
        EXPECT_GE(r.Height(), 18);
        EXPECT_TRUE(Inside(r, page));
        for (std::size_t k = i + 1; k < controls.size(); ++k) {
            EXPECT_FALSE(Overlap(r, controls[k]->GetPos())) << controls[k]->GetName();
        }
    }
    // The try-out box has room for a few lines.
    EXPECT_GE(input->GetPos().Height(), 60);
}

}  // namespace
}  // namespace halvorn
