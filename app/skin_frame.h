#pragma once

// The small pop-up under the main window's skin button where the user picks
// the window's background: one of the skin's images, a colour, a picture of
// their own (through the file dialog) or the skin's own background again.
// Each pick goes to `chosen` at once; the frame closes when it loses the
// focus (but not while its file dialog is up).

#include <functional>
#include <string>

#include "app/skin_choice.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/window.h"

namespace halvorn {

class CSkinFrame : public ui::WindowImplBase {
public:
    using Chosen = std::function<void(const SkinChoice&)>;
    // The filter list of the custom picture's dialog.
    static constexpr std::string_view kPictureFilters = "(*.png) | *.png |(*.*)|*.*||";

    CSkinFrame(WindowImplBase& parent, ui::IFileDialogs* dialogs, Chosen chosen);

    std::string GetWindowClassName() const override { return "UISkinFrame"; }
    std::string GetSkinFile() const override { return "skin.xml"; }
    bool IsFrameless() const override { return true; }
    intptr_t HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                 bool& handled) override;

    // Creates the frame under `anchor` (a control of the parent): right
    // edges aligned, its top at the anchor's bottom; false when the layout
    // cannot be built.
    bool Open(const ui::CControlUI& anchor);

private:
    void ShowPage(int page);
    void PickCustomPicture();

    WindowImplBase& parent_;
    ui::IFileDialogs* dialogs_;
    Chosen chosen_;
    bool dialogUp_ = false;
};

}  // namespace halvorn
