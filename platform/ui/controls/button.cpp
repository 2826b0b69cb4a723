/*
 * Implements a push button on top of the label. Mouse presses, drags and releases drive the
 * captured and pushed flags, and a release inside the button, Return or Space sends a click.
 * Painting picks a background colour, a state image and a fore image from the pushed, hot, focused
 * and enabled states, and picks the text colour in the same way. Each attribute goes to the label
 * first, then to the image and text-colour sets, and only then to the button's own names.
 */
#include "platform/ui/controls/button.h"

#include "platform/ui/notify.h"
#include "platform/ui/ui_text.h"

namespace halvorn::ui {

CButtonUI::CButtonUI() {
    // Centres the caption, replacing the base control's left-aligned default.
    SetTextAlign(text_align::kCenter | text_align::kVCenter | text_align::kSingleLine);
}

void CButtonUI::SetAttribute(std::string_view rawName, std::string_view value) {
    // The name is lowered once, so every comparison below ignores case.
    const std::string name = AsciiLower(rawName);
    CLabelUI::SetAttribute(name, value);
    // Each set reports whether it knew the name; the button's own names are tried only when
    // neither set did.
    if (images_.SetAttribute(name, value) || textColors_.SetAttribute(name, value)) {
        Invalidate();
    } else if (name == "foreimage") {
        SetForeImage(value);
    } else if (name == "hotforeimage") {
        // These values are stored without a repaint and show on the next paint.
        hotForeImage_ = std::string(value);
    } else if (name == "hotbkcolor") {
        hotBkColor_ = ParseColor(value);
    } else if (name == "pushedbkcolor") {
        pushedBkColor_ = ParseColor(value);
    } else if (name == "disabledbkcolor") {
        disabledBkColor_ = ParseColor(value);
    }
}

void CButtonUI::SetNormalImage(std::string_view image) {
    images_.normal = std::string(image);
    Invalidate();
}
void CButtonUI::SetHotImage(std::string_view image) {
    images_.hot = std::string(image);
    Invalidate();
}
void CButtonUI::SetPushedImage(std::string_view image) {
    images_.pushed = std::string(image);
    Invalidate();
}
void CButtonUI::SetFocusedImage(std::string_view image) {
    images_.focused = std::string(image);
    Invalidate();
}
void CButtonUI::SetDisabledImage(std::string_view image) {
    images_.disabled = std::string(image);
    Invalidate();
}
void CButtonUI::SetForeImage(std::string_view image) {
    foreImage_ = std::string(image);
    Invalidate();
}

void CButtonUI::DoEvent(UIEvent& event) {
    switch (event.type) {
        case UIEventType::ButtonDown:
        case UIEventType::DoubleClick:
            // A press outside the rectangle or on a disabled button is still consumed and not
            // passed to the parent.
            if (IsEnabled() && GetPos().Contains(event.point)) {
                captured_ = true;
                pushed_ = true;
                Invalidate();
            }
            return;
        case UIEventType::MouseMove:
            if (captured_) {
                // While captured, dragging off the button drops the pushed look and coming back
                // restores it; the capture itself continues.
                bool over = GetPos().Contains(event.point);
                if (over != pushed_) {
                    pushed_ = over;
                    Invalidate();
                }
                return;
            }
            break;
        case UIEventType::ButtonUp:
            if (captured_) {
                captured_ = false;
                pushed_ = false;
                Invalidate();
                // Any release ends the capture, but only a release inside clicks, so dragging off
                // cancels the click.
                if (GetPos().Contains(event.point)) Activate();
                return;
            }
            break;
        case UIEventType::KeyDown:
            // Other keys, and keys sent to a disabled button, bubble up.
            if (IsEnabled() && IsKeyboardEnabled() &&
                (event.key == key::kReturn || event.key == U' ')) {
                Activate();
                return;
            }
            break;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

bool CButtonUI::Activate() {
    // The click is sent only when the label's Activate says the button can act.
    if (!CLabelUI::Activate()) return false;
    Notify(notify_type::kClick);
    return true;
}

void CButtonUI::PaintButtonImages(Canvas& canvas, bool stateColours) {
    const bool enabled = IsEnabled();
    // Without state colours the caller's background is kept. Otherwise pushed beats hot and hot
    // beats disabled; if the chosen colour is unset, nothing is filled.
    if (!stateColours) {
        // nothing over the caller's own background
    } else if (enabled && pushed_ && pushedBkColor_ != 0) {
        canvas.FillRect(GetPos(), pushedBkColor_);
    } else if (enabled && IsHot() && hotBkColor_ != 0) {
        canvas.FillRect(GetPos(), hotBkColor_);
    } else if (!enabled && disabledBkColor_ != 0) {
        canvas.FillRect(GetPos(), disabledBkColor_);
    }
    const std::string& image = images_.Pick(enabled, pushed_, IsHot(), IsFocused());
    if (!image.empty()) DrawImage(canvas, image);
    // While hovered, a hot fore image, if set, replaces the normal one.
    const std::string& fore = IsHot() && !hotForeImage_.empty() ? hotForeImage_ : foreImage_;
    if (!fore.empty()) DrawImage(canvas, fore);
}

void CButtonUI::PaintStatusImage(Canvas& canvas) { PaintButtonImages(canvas); }

Color CButtonUI::StateTextColor() const { return textColors_.Pick(*this, pushed_, IsHot()); }

void CButtonUI::PaintText(Canvas& canvas) { DrawLabelText(canvas, GetText(), StateTextColor()); }

}  // namespace halvorn::ui
