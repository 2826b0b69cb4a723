#pragma once

// The device picture: holds the key buttons and lets the user select them
// with a dragged rectangle ("click_select_end" when it is released). A
// press and release without a move in between selects nothing. Neither the
// rectangle nor the selection is drawn.

#include <cstdint>
#include <string_view>

#include "platform/ui/controls/layouts.h"

namespace halvorn {

class CSelectPanelUI : public ui::CVerticalLayoutUI {
public:
    std::string_view GetClass() const override { return "SelectPanel"; }
    void DoEvent(ui::UIEvent& event) override;
    // An animated picture changes its keys' lights in every frame: the
    // canvas keeps the picture and composes only the lights into it, and the
    // keys are painted again only when something else about them changed.
    void DoPaint(ui::Canvas& canvas, const ui::Rect& dirty) override;
    // While its kept picture is shown: it replaces what lies under it.
    bool PaintsOpaque(ui::Canvas& canvas, const ui::Rect& rect) override;

    const ui::Rect& Selection() const { return selection_; }
    bool IsDragging() const { return dragging_; }

private:
    // Every "DeviceKeyButton" child: selected when it overlaps the rectangle.
    void SelectTouchedKeys();
    // The keys can be painted layer by layer (under their lights, lights,
    // over them) and look as painted in turn: no key overlaps another child
    // or leaves the area its clip allows.
    bool PaintsInLayers() const;
    // The kept picture is still the picture.
    bool KeptIsCurrent(ui::Canvas& canvas) const;
    void PaintLayer(ui::Canvas& canvas, const ui::Rect& dirty);

    bool pressed_ = false;
    bool dragging_ = false;
    ui::Point anchor_{};
    ui::Point current_{};
    ui::Rect selection_{};
    // Changes whenever the picture changed other than in its lights.
    uint64_t version_ = 0;
    uint64_t unkeptVersion_ = 0;  // a version the canvas could not keep
    int keepTries_ = 0;           // of this version
};

}  // namespace halvorn
