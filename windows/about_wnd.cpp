/*
 * Shows the about page. The constructor wires the close and minimise buttons, InitWindow makes
 * Escape and Return close the window and writes the version label once, and a language switch only
 * repaints.
 */
#include "windows/about_wnd.h"

#include "platform/trace/trace.h"
#include "platform/ui/control.h"
#include "platform/ui/event.h"
#include "platform/ui/notify.h"

namespace halvorn {

CAboutWnd::CAboutWnd(const AboutWndEnv& env, std::string_view versionText)
    : WindowImplBase(env.context, env.loop, env.system), versionText_(versionText) {
    using ui::TNotifyUI;
    Pump().On(ui::notify_type::kClick, "closebtn", [this](TNotifyUI&) { Close(0); });
    Pump().On(ui::notify_type::kClick, "minbtn", [this](TNotifyUI&) {
        if (Frame() != nullptr) Frame()->Minimize();
    });
}

std::string CAboutWnd::VersionLabel(const ui::LanguageTable& language, std::string_view version) {
    // No separator is added between the two parts; any blank comes from the translation itself.
    return language.Text("software_rev_text") + std::string(version);
}

void CAboutWnd::InitWindow() {
    PaintManager().SetKeyFilter([this](uint32_t key, uint32_t) {
        if (key != ui::key::kEscape && key != ui::key::kReturn) return false;
        Close(0);
        return true;
    });
    if (ui::CControlUI* label = PaintManager().FindControl("software_ver_label")) {
        // Resource text is turned off so the skin's own translation does not replace the composed
        // label.
        label->SetResourceText(false);
        label->SetText(VersionLabel(Context().Language(), versionText_));
        if (TraceEnabled()) Trace("about: shows " + label->GetText());
    }
}

intptr_t CAboutWnd::HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                        bool& handled) {
    (void)wParam;
    (void)lParam;
    // Left unhandled so the base class still processes every message, the language message
    // included.
    handled = false;
    if (message == kSetLanguageMessage) PaintManager().Invalidate();
    return 0;
}

}  // namespace halvorn
