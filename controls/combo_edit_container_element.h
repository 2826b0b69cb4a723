#pragma once

// A list row that builds its content from the skin's
// "XML\CustomControlXML\ComboEditElementItem.xml" when it joins a window (two
// labels "text1" and "text2" and an edit "delay_edit"), for skins that list
// actions with rows of their own. It reports "return" for Enter while it is
// enabled, "itemclick" for a double click, "timer" for its timers and "menu"
// for the context menu. The state images of list items are not its own: it
// ignores normalimage, hotimage and selectedimage.

#include <string_view>

#include "platform/ui/controls/list_item.h"

namespace halvorn {

class CComboEditContainerElementUI : public ui::CListContainerElementUI {
public:
    static constexpr const char* kContentLayout = "XML\\CustomControlXML\\ComboEditElementItem.xml";

    std::string_view GetClass() const override { return "ComboEditContainerElement"; }

    void DoInit() override;
    void SetAttribute(std::string_view name, std::string_view value) override;
    void DoEvent(ui::UIEvent& event) override;

    ui::CControlUI* Text1() { return FindSubControl("text1"); }
    ui::CControlUI* Text2() { return FindSubControl("text2"); }
    ui::CControlUI* DelayEdit() { return FindSubControl("delay_edit"); }
};

}  // namespace halvorn
