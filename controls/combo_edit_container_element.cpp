/*
 * Adds to the base list row: its content built from a fixed skin layout when the layout gave it
 * none, three list-item image attributes dropped, and its own reports for Enter, double clicks,
 * timers and context menus. DoInit runs the base init first and builds content only once the row
 * has a manager. DoEvent consumes those four event kinds and hands every other event to the base
 * row.
 */
#include "controls/combo_edit_container_element.h"

#include "platform/trace/trace.h"
#include "platform/ui/builder.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/ui_text.h"

namespace halvorn {

void CComboEditContainerElementUI::DoInit() {
    ui::CListContainerElementUI::DoInit();
    // Without a manager there is nothing to build with; a row that already has children keeps the
    // layout's content.
    if (GetManager() == nullptr || GetCount() > 0) return;  // content given by the layout
    ui::CDialogBuilder builder;
    if (builder.CreateInto(kContentLayout, nullptr, *GetManager(), *this) == nullptr) {
        // A failed build is only traced; the row stays without children.
        Trace("combo edit row without content: " + builder.Error());
    }
}

void CComboEditContainerElementUI::SetAttribute(std::string_view name, std::string_view value) {
    const std::string lower = ui::AsciiLower(name);
    // Dropped before the base sees them, so these names never reach the base row; the match
    // ignores case.
    if (lower == "normalimage" || lower == "hotimage" || lower == "selectedimage") return;
    ui::CListContainerElementUI::SetAttribute(name, value);
}

void CComboEditContainerElementUI::DoEvent(ui::UIEvent& event) {
    switch (event.type) {
        case ui::UIEventType::KeyDown:
            if (event.key == ui::key::kReturn) {
                // Enter is consumed even when the row is disabled; it just sends nothing then.
                if (IsEnabled()) Notify(ui::notify_type::kReturn);
                return;
            }
            break;
        case ui::UIEventType::DoubleClick:
            if (IsEnabled()) Notify(ui::notify_type::kItemClick);
            return;
        case ui::UIEventType::Timer:
            // Timers and the context menu are reported whether or not the row is enabled; neither
            // reaches the base row.
            Notify(ui::notify_type::kTimer, event.timerId);
            return;
        case ui::UIEventType::ContextMenu:
            Notify(ui::notify_type::kMenu, event.point.x, event.point.y);
            return;
        default:
            break;
    }
    ui::CListContainerElementUI::DoEvent(event);
}

}  // namespace halvorn
