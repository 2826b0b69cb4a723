#pragma once

// The headset's voice effect panel: the effect's switch and its four types.
// The panel shows; CHeadsetAudio keeps and handles. Setters change the
// controls without notifications.

#include <string>
#include <string_view>

#include "panels/audio/named_controls.h"
#include "platform/ui/controls/layouts.h"

namespace halvorn {

class CMagicControlUI : public ui::CHorizontalLayoutUI {
public:
    static constexpr int kTypes = 4;

    CMagicControlUI() : controls_(*this) {}
    std::string_view GetClass() const override { return "MagicControl"; }

    // Sets the switch and enables the type options only while it is on.
    void SetMagicEnabled(bool on);
    bool IsMagicEnabled();
    // Unselects the types, selects n when it is 1..4; remembers n, or 0.
    void SelectMagicType(int n);
    int GetMagicType() const { return magicType_; }

    // As on the voice panel.
    void SetAvailable(bool available);
    bool IsAvailable() const { return available_; }
    void SetStatus(std::string_view textId);

    static std::string TypeOptionName(int n) { return "magic_option_" + std::to_string(n); }

private:
    NamedControls controls_;
    int magicType_ = 0;
    bool available_ = true;
};

}  // namespace halvorn
