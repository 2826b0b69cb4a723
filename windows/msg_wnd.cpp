/*
 * Builds and runs the modal message box. The constructor binds each button's click to closing the
 * window with its result, and InitWindow installs the key filter and focuses the confirm button.
 * The setters fill the title, text and buttons before ShowMessage runs the window modally.
 * ShowMessage then narrows whatever the run returned to the results the chosen buttons allow. The
 * format helpers fill one placeholder of a translated text without interpreting anything else.
 */
#include "windows/msg_wnd.h"

#include "platform/trace/trace.h"
#include "platform/ui/control.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/event.h"
#include "platform/ui/notify.h"
#include "windows/window_dpi.h"

namespace halvorn {

namespace {

constexpr std::string_view kTitleLabel = "MessageTitle";
constexpr std::string_view kTextLabel = "MessageText";
constexpr std::string_view kConfirmButton = "confirm_btn";
constexpr std::string_view kCancelButton = "cancel_btn";
constexpr std::string_view kCloseButton = "closebtn";
constexpr std::string_view kDiscardButton = "discard_btn";
constexpr std::string_view kConfirmText = "msg_confirm_text";
constexpr std::string_view kSaveText = "msg_save_text";

constexpr int kConfirmed = CMsgWnd::kConfirmed;
constexpr int kCancelled = CMsgWnd::kCancelled;

}  // namespace

CMsgWnd::CMsgWnd(const MessageEnv& env) : WindowImplBase(env.context, env.loop, env.system) {
    using ui::TNotifyUI;
    // Each handler is matched by control name; closing with a code ends the modal run with that
    // code as its answer.
    Pump().On(ui::notify_type::kClick, kConfirmButton, [this](TNotifyUI&) { Close(kConfirmed); });
    Pump().On(ui::notify_type::kClick, kCancelButton, [this](TNotifyUI&) { Close(kCancelled); });
    Pump().On(ui::notify_type::kClick, kCloseButton, [this](TNotifyUI&) { Close(kCancelled); });
    Pump().On(ui::notify_type::kClick, kDiscardButton,
              [this](TNotifyUI&) { Close(CMsgWnd::kDiscarded); });
    // Frame buttons, when the skin has them. The frame seam has no maximised
    // state, so a "maxbtn" does nothing.
    Pump().On(ui::notify_type::kClick, "minbtn", [this](TNotifyUI&) {
        if (Frame()) Frame()->Minimize();
    });
    Pump().On(ui::notify_type::kClick, "restorebtn", [this](TNotifyUI&) {
        if (Frame()) Frame()->Restore();
    });
}

void CMsgWnd::InitWindow() {
    // The filter sees each key first; OnKey's true consumes it, and false passes it on.
    PaintManager().SetKeyFilter([this](uint32_t key, uint32_t) { return OnKey(key); });
    // Return confirms from the start, as in any message box.
    if (ui::CControlUI* confirm = PaintManager().FindControl(kConfirmButton)) confirm->SetFocus();
}

bool CMsgWnd::OnKey(uint32_t key) {
    if (key == ui::key::kEscape) {
        Close(kCancelled);
        return true;
    }
    // A focused button answers Return itself (cancel_btn cancels).
    if (key == ui::key::kReturn &&
        dynamic_cast<ui::CButtonUI*>(PaintManager().GetFocus()) == nullptr) {
        Close(kConfirmed);
        return true;
    }
    return false;
}

intptr_t CMsgWnd::HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                      bool& handled) {
    (void)lParam;
    handled = false;
    if (message == kDpiChangedMessage) {
        // The DPI sits in wParam's low word: 0x00780078 gives 0x78, which is 120. The window is
        // then recentred, because the rescale changes its size.
        Rescale(static_cast<int>(wParam & 0xFFFF));
        CenterWindow();
        handled = true;
    }
    return 0;
}

void CMsgWnd::SetTitle(std::string_view title) {
    if (title.empty()) return;
    if (ui::CControlUI* label = PaintManager().FindControl(kTitleLabel)) {
        // The title is plain text, so it is shown as given rather than looked up as a language
        // key.
        label->SetResourceText(false);
        label->SetText(title);
    }
}

void CMsgWnd::SetMessage(std::string_view text, MessageText kind) {
    if (text.empty()) return;
    ui::CControlUI* label = PaintManager().FindControl(kTextLabel);
    if (label == nullptr) return;
    if (kind == MessageText::kKey && !Context().Language().Has(text)) {
        // The key itself is shown: better than an empty box.
        Trace("msgwnd: no text for " + std::string(text));
    }
    // A key stays marked as a resource so the label keeps translating it; a plain text is shown
    // literally.
    label->SetResourceText(kind == MessageText::kKey);
    label->SetText(text);
}

void CMsgWnd::SetButtons(MessageButtons buttons) {
    const bool save = buttons == MessageButtons::kSaveDiscardCancel;
    if (ui::CControlUI* cancel = PaintManager().FindControl(kCancelButton)) {
        // Cancel shows for both the two-button and the three-button sets; discard shows only for
        // the save question.
        cancel->SetVisible(buttons != MessageButtons::kConfirm);
    }
    if (ui::CControlUI* discard = PaintManager().FindControl(kDiscardButton)) {
        discard->SetVisible(save);
    }
    if (ui::CControlUI* confirm = PaintManager().FindControl(kConfirmButton)) {
        confirm->SetVisible(true);
        // "OK" beside "Don't save" would not say what it does.
        confirm->SetResourceText(true);
        confirm->SetText(save ? kSaveText : kConfirmText);
    }
}

void CMsgWnd::ApplyDpi(int dpi) { Rescale(dpi); }

// Keeps the scale that RescaleWindow reports as applied, which need not be the one asked for.
void CMsgWnd::Rescale(int dpi) { dpi_ = RescaleWindow(*this, dpi, "MSG_WND DPI SET ERROR"); }

int ShowMessage(const MessageEnv& env, ui::WindowImplBase* parent, std::string_view title,
                std::string_view text, int dpi, MessageText kind, MessageButtons buttons) {
    CMsgWnd window(env);
    if (!window.Create(parent, "msgwnd")) {
        Trace("msgwnd: cannot show " + std::string(text) + ": " + window.CreateError());
        return kCancelled;
    }
    window.SetTitle(title);
    window.SetMessage(text, kind);
    // Scaled before centring, so the centre is computed for the final size.
    window.ApplyDpi(dpi);
    window.SetButtons(buttons);
    window.CenterWindow();
    if (TraceEnabled()) Trace("msgwnd: shows " + std::string(text));
    // -1: the run ended without an answer.
    int answer = window.ShowModal();
    // Anything but 1 becomes 0, except a 2 when the save question offered it. Both -1 and a stray
    // 2 after a two-button box end as 0.
    if (answer != CMsgWnd::kDiscarded || buttons != MessageButtons::kSaveDiscardCancel) {
        answer = answer == kConfirmed ? kConfirmed : kCancelled;
    }
    if (TraceEnabled()) Trace("msgwnd: answered " + std::to_string(answer));
    return answer;
}

int ShowMessage(ui::WindowImplBase& parent, std::string_view title, std::string_view text, int dpi,
                MessageText kind, MessageButtons buttons) {
    return ShowMessage(MessageEnv::Of(parent), &parent, title, text, dpi, kind, buttons);
}

namespace {

// `format` with its first placeholder of one of `conversions` replaced by
// `value`, and "%%" as "%".
std::string FillFirst(std::string_view format, std::string_view conversions,
                      std::string_view value) {
    std::string out;
    out.reserve(format.size() + value.size());
    bool filled = false;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A '%' at the very end sees '\0' and is copied as it is.
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        // Checked first, so "%%d" yields a literal "%d" and is never filled.
        if (c == '%' && next == '%') {
            out += '%';
            ++i;
        } else if (c == '%' && !filled && next != '\0' &&
                   conversions.find(next) != std::string_view::npos) {
            out += value;
            filled = true;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string FormatMessageText(std::string_view format, long long value) {
    // std::to_string keeps the sign, so -3 fills in as "-3".
    return FillFirst(format, "di", std::to_string(value));
}

std::string FillMessageText(std::string_view format, std::string_view value) {
    return FillFirst(format, "s", value);
}

int ShowFormattedMessage(const MessageEnv& env, ui::WindowImplBase* parent, std::string_view key,
                         long long value, int dpi) {
    // A missing key is only traced; the box is still shown with whatever Text returns for it.
    if (!env.context.Language().Has(key)) Trace("msgwnd: no text for " + std::string(key));
    const std::string text = FormatMessageText(env.context.Language().Text(key), value);
    // An empty title keeps the skin's. The text is already filled, so it is shown as plain text
    // and not as a key.
    return ShowMessage(env, parent, {}, text, dpi, MessageText::kPlain, MessageButtons::kConfirm);
}

}  // namespace halvorn
