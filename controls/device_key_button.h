#pragma once

// One key or one light dot on a device picture. A lit dot draws its light
// image tinted with the colour the device page computes; a key whose
// assignment differs from its default shows the key-set marker. A double
// click pushes the key and sends "dbclick"; the rest is the button's. Without
// a key-set image a key off its default shows a small accent dot. A key
// given another function shows that function's short name in the accent
// colour in place of its own legend.
//
// Attributes (besides the button's, names without regard to case):
// lightimage, keysetimage, keyunsetimage (stored only), gmnametextcolor
// (accepted, no effect); layouts: the keyboard layouts the key belongs to,
// each a name, with "=left,top,right,bottom" where the key sits elsewhere
// than its "pos" ("us iso=20,90,44,112"); layouttext: the legends a layout
// writes otherwise than "text" ("jis=BS"); legendfont: the font of a
// function's short name, "F" or "F1,F2" (F1 for one character, F2 for
// more; default the button's own).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls/button.h"

namespace halvorn {

class CDeviceKeyButtonUI : public ui::CButtonUI {
public:
    std::string_view GetClass() const override { return "DeviceKeyButton"; }

    void SetAttribute(std::string_view name, std::string_view value) override;
    void DoEvent(ui::UIEvent& event) override;
    // By the canvas's layer: under the light the cap (colours, images), the
    // light, over it the marks, legend and border.
    void DoPaint(ui::Canvas& canvas, const ui::Rect& dirty) override;
    void PaintStatusImage(ui::Canvas& canvas) override;
    void PaintText(ui::Canvas& canvas) override;

    // colour: red + 256 * green + 65536 * blue as the pages compute it
    // (byte 0 the first channel of the image tint); opacity 0..255. Repaints
    // the dot when the state changes.
    void SetLightState(uint32_t colour, uint32_t opacity, bool lit);
    // The same without the repaint, for a page that repaints the dots it
    // changed together; true when the state changed.
    bool StoreLightState(uint32_t colour, uint32_t opacity, bool lit);
    // Repaints the dot for a new light state only: a kept picture of the
    // keys stays valid.
    void InvalidateLight();
    uint32_t LightColor() const { return lightColor_; }
    uint32_t LightOpacity() const { return lightOpacity_; }
    bool IsLit() const { return lit_; }

    // Repaints when the flag changes.
    void SetKeyDefault(bool isDefault);
    bool IsKeyDefault() const { return keyDefault_; }

    void SetSelected(bool selected) { selected_ = selected; }
    bool IsSelected() const { return selected_; }

    // The key the key page edits wears an accent outline. Repaints when the
    // flag changes.
    void SetEditing(bool editing);
    bool IsEditing() const { return editing_; }

    // Moves the key to where it sits in `layout`, with that layout's
    // legend; false when the key is not part of that layout (it stays as
    // it is). A key without a "layouts"
    // attribute belongs to every layout as it is.
    bool ShowLayout(std::string_view layout);

    // The short name of the key's new function, drawn in place of the
    // legend; empty shows the legend again. Repaints when it changes.
    void SetAssignedLegend(std::string_view legend);
    const std::string& AssignedLegend() const { return assignedLegend_; }
    // What the key cap shows: the assigned legend, else the button's text.
    std::string CapText() const;

    const std::string& LightImage() const { return lightImage_; }
    const std::string& KeySetImage() const { return keySetImage_; }
    const std::string& KeyUnsetImage() const { return keyUnsetImage_; }

private:
    void PaintLight(ui::Canvas& canvas);
    void PaintLightGlow(ui::Canvas& canvas);
    void PaintMarks(ui::Canvas& canvas);
    void SetLayouts(std::string_view value);
    // After "layouts": the texts of its layouts.
    void SetLayoutTexts(std::string_view value);

    struct LayoutPlace {
        std::string name;
        std::optional<ui::Rect> pos;      // none: "pos"
        std::optional<std::string> text;  // none: "text"
    };

    std::string lightImage_;
    std::string keySetImage_;
    std::string keyUnsetImage_;
    uint32_t lightColor_ = 255;
    uint32_t lightOpacity_ = 200;
    bool lit_ = false;
    bool keyDefault_ = true;
    bool selected_ = false;
    bool editing_ = false;
    std::vector<LayoutPlace> layouts_;
    std::optional<ui::Rect> homePos_;  // "pos" and "text" before the first move
    std::string homeText_;
    std::string assignedLegend_;
    int legendFont_ = -1;
    int legendCharFont_ = -1;
};

}  // namespace halvorn
