#pragma once

// Enabling a whole part of the macro editor at once. A container's own
// state does not reach its children, so these set every control of the
// subtree; a control the skin writes as enabled="false" or mouse="false"
// stays so.

#include <string>

#include "platform/ui/control.h"

namespace halvorn::macro {

inline void SetEnabledTree(ui::CControlUI* root, bool on) {
    if (root == nullptr) return;
    root->FindControl([on](ui::CControlUI* c) {
        const std::string written = c->GetAttribute("enabled");
        c->SetEnabled(on && (written.empty() || ui::ParseBool(written)));
        return false;
    });
}

inline void SetMouseTree(ui::CControlUI* root, bool on) {
    if (root == nullptr) return;
    root->FindControl([on](ui::CControlUI* c) {
        const std::string written = c->GetAttribute("mouse");
        c->SetMouseEnabled(on && (written.empty() || ui::ParseBool(written)));
        return false;
    });
}

}  // namespace halvorn::macro
