/*
 * Builds and updates the rows of the macro editor's action list. Each row is a list element whose
 * children are a name label, a direction label and a delay edit, in that order, and it carries its
 * MacroEvent as one-line JSON text in its user data. MakeActionRow creates the children and passes
 * the row to ShowEvent, which styles and fills them; SetRowEvent and SetRowDelay update a row in
 * place, and RowEvent reads the event back from the user data. Names come as language keys for
 * known keys, mouse buttons and movements, found through the assignable key table.
 */
#include "panels/macro/macro_action_row.h"

#include <json/value.h>
#include <json/writer.h>

#include <string>

#include "models/keys/assignable_keys.h"
#include "platform/fs/json_file.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/paint_manager.h"

namespace halvorn::macro {
namespace {

// The key table type searched for both plain keys and modifiers.
constexpr uint8_t kKeyAssignType = 0x20;

constexpr std::string_view kKeyboardStyle = "macro_label_keyboard_style";
constexpr std::string_view kMouseStyle = "macro_label_mouse_style";
constexpr std::string_view kDownStyle = "macro_label_down_style";
constexpr std::string_view kUpStyle = "macro_label_up_style";
constexpr std::string_view kTextStyle = "macro_label_text_style";

// Looks for a skin that has no styles of its own.
std::string_view FallbackStyle(std::string_view style) {
    // Used when there is no paint manager or it has no default attribute list under the style's
    // name; any other style name gets the text style's look.
    if (style == kKeyboardStyle) return R"(textcolor="#FFE4E7EC" font="7")";
    if (style == kMouseStyle) return R"(textcolor="#FF5CB4FF" font="7")";
    if (style == kDownStyle) return R"(textcolor="#FF7FD48B" font="8" align="center")";
    if (style == kUpStyle) return R"(textcolor="#FFF0A36B" font="8" align="center")";
    return R"(textcolor="#FFE4E7EC" font="8" align="center")";
}

void ApplyStyle(ui::CControlUI& control, std::string_view style, ui::CPaintManagerUI* manager) {
    const std::string* list =
        manager != nullptr ? manager->GetDefaultAttributeList(style) : nullptr;
    control.ApplyAttributeList(list != nullptr ? std::string_view(*list) : FallbackStyle(style));
}

bool IsMovement(const MacroEvent& event) {
    return event.type == kMacroMoveX || event.type == kMacroMoveY;
}

std::string MouseButtonKey(int bit) {
    switch (bit) {
        case 0x01:
            return "mouse_key_left";
        case 0x02:
            return "mouse_key_right";
        case 0x04:
            return "mouse_key_middle";
        case 0x10:
            return "mouse_key_forward";
        case 0x08:
            return "mouse_key_back";
        default:
            return {};
    }
}

void ShowEvent(ui::CControlUI& row, const MacroEvent& event, ui::CPaintManagerUI* manager) {
    auto* container = dynamic_cast<ui::CContainerUI*>(&row);
    // A row with fewer than three children is left as it is; ShowEvent relies on the child order
    // MakeActionRow sets.
    if (container == nullptr || container->GetCount() < 3) return;
    ui::CControlUI* name = container->GetItemAt(0);
    ui::CControlUI* direction = container->GetItemAt(1);
    const bool keyboard = event.type == kMacroKey || event.type == kMacroModifier;
    ApplyStyle(*name, keyboard ? kKeyboardStyle : kMouseStyle, manager);
    name->SetTextPadding({3, 0, 0, 0});
    const std::string key = EventNameKey(event);
    // An event the tables do not know still shows what it holds.
    name->SetResourceText(!key.empty());
    name->SetText(key.empty() ? std::to_string(event.type) + ":" + std::to_string(event.button)
                              : key);
    // Movement rows show the raw button value as plain text instead of a down/up key.
    if (IsMovement(event)) {
        ApplyStyle(*direction, kTextStyle, manager);
        direction->SetResourceText(false);
        direction->SetText(std::to_string(event.button));
    } else {
        const bool down = event.action == MacroAction::kDown;
        ApplyStyle(*direction, down ? kDownStyle : kUpStyle, manager);
        direction->SetResourceText(true);
        direction->SetText(down ? "macro_action_down_text" : "macro_action_up_text");
    }
    // Updates the edit and any event the row already holds; the next line then stores the new
    // event, whose own delay is the one shown.
    SetRowDelay(row, event.delay);
    row.SetUserData(EventToText(event));
}

}  // namespace

std::string EventNameKey(const MacroEvent& event) {
    int row = -1;
    switch (event.type) {
        case kMacroKey:
            // Only codes 1 to 255 fit the table's byte; zero and larger codes get no name. Plain
            // keys go in the third argument, modifiers in the second.
            if (event.button > 0 && event.button <= 0xFF) {
                row = FindAssignableKey(kKeyAssignType, 0, static_cast<uint8_t>(event.button));
            }
            break;
        case kMacroModifier:
            if (event.button > 0 && event.button <= 0xFF) {
                row = FindAssignableKey(kKeyAssignType, static_cast<uint8_t>(event.button), 0);
            }
            break;
        case kMacroMouseButton:
            // An unknown or combined button value gives an empty key, and ShowEvent then shows the
            // raw numbers.
            return MouseButtonKey(event.button);
        case kMacroMoveX:
            // For movements the action carries the direction: down reads as left or up, the other
            // action as right or down.
            return event.action == MacroAction::kDown ? "mouse_move_to_left_text"
                                                      : "mouse_move_to_right_text";
        case kMacroMoveY:
            return event.action == MacroAction::kDown ? "mouse_move_to_up_text"
                                                      : "mouse_move_to_down_text";
        default:
            break;
    }
    return row < 0 ? std::string() : std::string(AssignableKeyName(row));
}

std::string EventToText(const MacroEvent& event) {
    Json::StreamWriterBuilder builder;
    // An empty indentation makes the writer emit the event without line breaks, as the row's user
    // data holds it.
    builder["indentation"] = "";
    return Json::writeString(builder, MacroEventToJson(event));
}

std::optional<MacroEvent> EventFromText(std::string_view text) {
    // Empty user data, as on a row given no event yet, and text that is not a JSON object both
    // give no event.
    if (text.empty()) return std::nullopt;
    Json::Value value;
    if (!ParseJsonText(std::string(text), value) || !value.isObject()) return std::nullopt;
    return MacroEventFromJson(value);
}

std::unique_ptr<ui::CListContainerElementUI> MakeActionRow(const MacroEvent& event,
                                                           ui::CPaintManagerUI* manager) {
    auto row = std::make_unique<ui::CListContainerElementUI>();
    row->SetName(kActionRowName);
    row->SetFixedHeight(kRowHeight);
    row->SetChildPadding(4);
    row->SetAttribute("menu", "true");  // a right click opens the action menu

    auto name = std::make_unique<ui::CLabelUI>();
    name->SetAttribute("mouse", "false");  // clicks belong to the row
    auto direction = std::make_unique<ui::CLabelUI>();
    direction->SetAttribute("mouse", "false");
    direction->SetFixedWidth(70);
    auto delay = std::make_unique<ui::CEditUI>();
    delay->SetName(kDelayEditName);
    ApplyStyle(*delay, kTextStyle, manager);
    delay->SetBkColor(0xFF444444);
    delay->SetFixedHeight(25);
    delay->SetFixedWidth(80);
    delay->SetPadding({0, 2, 6, 0});
    // At most six digits, limited to 0..kMaxMacroDelay.
    delay->SetMaxChar(6);
    delay->SetNumberOnly(true);
    delay->SetNumberRange(0, kMaxMacroDelay);

    row->Add(std::move(name));
    row->Add(std::move(direction));
    row->Add(std::move(delay));
    // All three children are added first, since ShowEvent needs them and then writes the row's
    // user data.
    ShowEvent(*row, event, manager);
    return row;
}

std::optional<MacroEvent> RowEvent(const ui::CControlUI& row) {
    return EventFromText(row.GetUserData());
}

ui::CEditUI* RowDelayEdit(ui::CControlUI& row) {
    auto* container = dynamic_cast<ui::CContainerUI*>(&row);
    if (container == nullptr || container->GetCount() < 3) return nullptr;
    // Null also when the third child is not an edit.
    return dynamic_cast<ui::CEditUI*>(container->GetItemAt(2));
}

void SetRowDelay(ui::CControlUI& row, int delay) {
    if (ui::CEditUI* edit = RowDelayEdit(row)) edit->SetText(std::to_string(delay));
    // A row whose user data holds no readable event gets only the edit's new text.
    if (std::optional<MacroEvent> event = RowEvent(row)) {
        event->delay = delay;
        row.SetUserData(EventToText(*event));
    }
}

void SetRowEvent(ui::CControlUI& row, const MacroEvent& event, ui::CPaintManagerUI* manager) {
    ShowEvent(row, event, manager);
}

}  // namespace halvorn::macro
