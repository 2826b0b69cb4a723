#pragma once

// The about window: the skin's page with the program's version, which the
// build stamps from the project's version. The version label is the
// translated "software_rev_text" joined to the version text, set when the
// window opens; the skin's own texts follow a language switch.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/loop/message_loop.h"
#include "platform/ui/ui_context.h"
#include "platform/ui/window.h"

namespace halvorn {

struct AboutWndEnv {
    ui::UiContext& context;
    loop::MessageLoop& loop;
    ui::IWindowSystem& system;
};

class CAboutWnd : public ui::WindowImplBase {
public:
    static constexpr uint32_t kSetLanguageMessage = 3089;

    explicit CAboutWnd(const AboutWndEnv& env, std::string_view versionText);

    std::string GetWindowClassName() const override { return "AboutWnd"; }
    std::string GetSkinFile() const override { return "AboutWnd.xml"; }
    void InitWindow() override;
    intptr_t HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                 bool& handled) override;

    // The label's text: the translation of "software_rev_text" as the
    // language has it (a trailing blank stays) followed by the version.
    static std::string VersionLabel(const ui::LanguageTable& language, std::string_view version);

private:
    std::string versionText_;
};

}  // namespace halvorn
