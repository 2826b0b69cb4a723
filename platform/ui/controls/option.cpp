/*
 * Options are buttons that hold a selected state; a checkbox is an option that ignores the group
 * attribute. Activating toggles an ungrouped option or selects a grouped one. Selecting a grouped
 * option clears each other selected option with the same group name found under the manager's
 * root, and those send nothing. Painting picks a selected image by state and falls back to the
 * button's look when none fits.
 */
#include "platform/ui/controls/option.h"

#include <vector>

#include "platform/ui/notify.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/ui_text.h"

namespace halvorn::ui {

void COptionUI::SetAttribute(std::string_view rawName, std::string_view value) {
    const std::string name = AsciiLower(rawName);
    CButtonUI::SetAttribute(name, value);
    if (name == "group") {
        SetGroup(value);
    } else if (name == "selected") {
        // Passes false, so selecting from attributes sends nothing; grouped peers are still
        // cleared.
        Selected(ParseBool(value), false);
    } else if (name == "selectedimage") {
        SetSelectedImage(value);
    } else if (name == "selectedhotimage") {
        SetSelectedHotImage(value);
    } else if (name == "selectedpushedimage") {
        selectedPushedImage_ = std::string(value);
    } else if (name == "selectedforeimage") {
        selectedForeImage_ = std::string(value);
    } else if (name == "selectedtextcolor") {
        SetSelectedTextColor(ParseColor(value));
    } else if (name == "selectedbkcolor") {
        SetSelectedBkColor(ParseColor(value));
    }
}

void COptionUI::SetSelectedImage(std::string_view image) {
    selectedImage_ = std::string(image);
    Invalidate();
}

void COptionUI::SetSelectedHotImage(std::string_view image) {
    selectedHotImage_ = std::string(image);
    Invalidate();
}

void COptionUI::SetSelectedBkColor(Color color) {
    selectedBkColor_ = color;
    Invalidate();
}

void COptionUI::Selected(bool selected, bool notify) {
    // Setting the current state again does nothing: no repaint, no notice, peers untouched.
    if (selected_ == selected) return;
    selected_ = selected;
    Invalidate();
    if (!group_.empty()) {
        // The one that leaves a group says nothing: the newcomer reports.
        if (!selected) return;
        UnselectGroupPeers();
    }
    if (notify) Notify(notify_type::kSelectChanged, selected ? 1 : 0);
}

void COptionUI::UnselectGroupPeers() {
    // Without a manager or a root no peers are cleared, so two options in a group can both end up
    // selected.
    if (manager_ == nullptr || manager_->GetRoot() == nullptr) return;
    std::vector<COptionUI*> peers;
    manager_->GetRoot()->FindControl([&](CControlUI* control) {
        auto* option = dynamic_cast<COptionUI*>(control);
        if (option != nullptr && option != this && option->selected_ && option->group_ == group_) {
            peers.push_back(option);
        }
        return false;  // visit the whole tree
    });
    for (COptionUI* peer : peers) {
        // Cleared directly rather than through Selected, so the peers send nothing.
        peer->selected_ = false;
        peer->Invalidate();
    }
}

bool COptionUI::Activate() {
    if (!CButtonUI::Activate()) return false;
    // Runs only when the button's Activate sent "click"; a grouped option clicked while selected
    // stays selected.
    Selected(group_.empty() ? !selected_ : true);
    return true;
}

void COptionUI::PaintStatusImage(Canvas& canvas) {
    // A greyed option looks greyed whatever it holds: an "on" look would
    // offer a choice the user cannot change.
    if (!selected_ || !IsEnabled()) {
        CButtonUI::PaintStatusImage(canvas);
        return;
    }
    // 0 means no selected background; otherwise it fills under the images.
    if (selectedBkColor_ != 0) canvas.FillRect(GetPos(), selectedBkColor_);
    const std::string* image = nullptr;
    // Pushed wins over hot, and hot over the plain selected image.
    if (IsPushed() && !selectedPushedImage_.empty()) {
        image = &selectedPushedImage_;
    } else if (IsHot() && !selectedHotImage_.empty()) {
        image = &selectedHotImage_;
    } else if (!selectedImage_.empty()) {
        image = &selectedImage_;
    }
    if (image == nullptr) {
        // No selected look for this state: the button's own, but a selected
        // background stays in front of the hot and pushed ones.
        PaintButtonImages(canvas, selectedBkColor_ == 0);
        return;
    }
    DrawImage(canvas, *image);
    // The selected fore image replaces the button's one rather than being drawn over it.
    const std::string& fore = !selectedForeImage_.empty() ? selectedForeImage_ : foreImage_;
    if (!fore.empty()) DrawImage(canvas, fore);
}

Color COptionUI::StateTextColor() const {
    // A selected text colour of 0 counts as unset and the button's state colour is used.
    if (selected_ && IsEnabled() && selectedTextColor_ != 0) return selectedTextColor_;
    return CButtonUI::StateTextColor();
}

void CCheckBoxUI::SetAttribute(std::string_view rawName, std::string_view value) {
    const std::string name = AsciiLower(rawName);
    // Checkboxes drop the group attribute, so each one toggles on its own.
    if (name == "group") return;
    COptionUI::SetAttribute(name, value);
}

}  // namespace halvorn::ui
