/*
 * Paints a device key or light dot as layers: cap, light, then marks, legend and border. The page
 * sets the light state, and only a changed state repaints just the dot's area. Attributes give the
 * light and key-set images, the legend fonts and the layouts the key belongs to. ShowLayout moves
 * the key and swaps its legend per layout and remembers where it started. The key-default flag,
 * the editing flag and an assigned legend each change what the marks and text layers draw.
 */
#include "controls/device_key_button.h"

#include <algorithm>
#include <optional>

#include "platform/ui/controls/paint_util.h"
#include "platform/ui/image_string.h"
#include "platform/ui/notify.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/ui_text.h"

namespace halvorn {

namespace {

// The pages' colour word (red in the low byte) as the tint's opaque ARGB.
ui::Color TintOf(uint32_t colour) {
    // Moves the low byte into the red position of the ARGB word. Example: 0x0000FF, red 255,
    // becomes 0xFFFF0000.
    const uint32_t red = colour & 0xFF;
    const uint32_t green = (colour >> 8) & 0xFF;
    const uint32_t blue = (colour >> 16) & 0xFF;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

std::size_t CodePoints(std::string_view utf8) {
    std::size_t count = 0;
    // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx). Example: "é" is two bytes and
    // counts as one.
    for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
    return count;
}

// The skin's accent (selected tabs, primary buttons), a little brighter.
constexpr ui::Color kAccent = 0xFF4C9EFF;

}  // namespace

void CDeviceKeyButtonUI::SetAttribute(std::string_view rawName, std::string_view value) {
    const std::string name = ui::AsciiLower(rawName);
    // The base keeps every attribute's text; it acts on none of these.
    CButtonUI::SetAttribute(name, value);
    if (name == "lightimage") {
        lightImage_ = std::string(value);
        Invalidate();
    } else if (name == "keysetimage") {
        keySetImage_ = std::string(value);
        Invalidate();
    } else if (name == "keyunsetimage") {
        // Stored without a repaint, unlike the other two images.
        keyUnsetImage_ = std::string(value);
    } else if (name == "layouts") {
        SetLayouts(value);
    } else if (name == "layouttext") {
        SetLayoutTexts(value);
    } else if (name == "legendfont") {
        const std::size_t comma = value.find(',');
        // Example: "12" sets both fonts to 12; "12,9" gives 12 for one character and 9 for longer
        // names; a number that does not parse gives -1, the button's own font.
        legendCharFont_ = ui::ParseInt(value.substr(0, comma), -1);
        legendFont_ = comma == std::string_view::npos ? legendCharFont_
                                                      : ui::ParseInt(value.substr(comma + 1), -1);
    }
    // "gmnametextcolor": layouts still carry it; nothing shows the text it was for.
}

void CDeviceKeyButtonUI::DoEvent(ui::UIEvent& event) {
    if (event.type == ui::UIEventType::DoubleClick && IsEnabled() &&
        GetPos().Contains(event.point)) {
        // The button's own press handling pushes and captures it.
        CButtonUI::DoEvent(event);
        // A double click outside the button, or on a disabled one, still reaches the base but
        // sends no notification.
        Notify(ui::notify_type::kDoubleClick);
        return;
    }
    CButtonUI::DoEvent(event);
}

// Without a light image the colour itself shows: a dot ("light_N") is
// filled, a key gets a lit rim and an underglow bar, so that its legend
// stays readable.
void CDeviceKeyButtonUI::PaintLightGlow(ui::Canvas& canvas) {
    const ui::Rect& pos = GetPos();
    if (pos.Empty()) return;
    // Opacities above 255 are capped so they fit the alpha byte.
    const uint32_t alpha = std::min<uint32_t>(lightOpacity_, 255);
    const ui::Color colour = alpha << 24 | (TintOf(lightColor_) & 0xFFFFFFu);
    if (GetName().starts_with("light_")) {
        // Corner radii as large as the dot itself round it into a pill or circle.
        canvas.FillRoundRect(pos, {pos.Width(), pos.Height()}, colour);
        return;
    }
    // The underglow bar is at least 2 pixels thick.
    const int bar = std::max(2, Scaled(3));
    canvas.DrawKeyLight(pos, bar, GetBorderRound(), colour);
}

void CDeviceKeyButtonUI::DoPaint(ui::Canvas& canvas, const ui::Rect& dirty) {
    if (GetPos().Intersected(dirty).Empty()) return;
    switch (canvas.Layer()) {
        case ui::LightLayer::kAll:
            // The whole picture through the base, whose status-image step is this class's override
            // and so adds the light and marks.
            CButtonUI::DoPaint(canvas, dirty);
            break;
        case ui::LightLayer::kUnder:
            PaintBkColor(canvas);
            PaintBkImage(canvas);
            CButtonUI::PaintStatusImage(canvas);
            break;
        case ui::LightLayer::kLights:
            PaintLight(canvas);
            break;
        case ui::LightLayer::kOver:
            PaintMarks(canvas);
            PaintText(canvas);
            PaintBorder(canvas);
            break;
    }
}

void CDeviceKeyButtonUI::PaintStatusImage(ui::Canvas& canvas) {
    CButtonUI::PaintStatusImage(canvas);
    PaintLight(canvas);
    PaintMarks(canvas);
}

void CDeviceKeyButtonUI::PaintLight(ui::Canvas& canvas) {
    // The image string is parsed on every paint; a string that does not parse draws nothing and
    // falls back to no glow either.
    if (lit_ && !lightImage_.empty()) {
        if (std::optional<ui::ImageSpec> image = ui::ParseImageString(lightImage_)) {
            image->tint = TintOf(lightColor_);
            image->tintOpacity = static_cast<int>(std::min<uint32_t>(lightOpacity_, 255));
            image->lit = true;
            const ui::Rect where = ui::ImageDestination(*image, GetPos(), ui::ScaleFactor(*this));
            image->dest.reset();  // resolved into `where`
            if (!where.Empty()) canvas.DrawImage(where, *image);
        }
    } else if (lit_ && lightOpacity_ > 0) {
        PaintLightGlow(canvas);
    }
}

void CDeviceKeyButtonUI::PaintMarks(ui::Canvas& canvas) {
    if (!keyDefault_) {
        if (!keySetImage_.empty()) {
            DrawImage(canvas, keySetImage_);
        } else {
            const ui::Rect& pos = GetPos();
            // The fallback marker is a round accent dot in the top-right corner, at least 3 pixels
            // wide and at least 2 in from the edges.
            const int dot = std::max(3, Scaled(5));
            const int inset = std::max(2, Scaled(3));
            canvas.FillRoundRect({pos.right - inset - dot, pos.top + inset, pos.right - inset,
                                  pos.top + inset + dot},
                                 {dot, dot}, kAccent);
        }
    }
    if (editing_) canvas.DrawBorder(GetPos(), std::max(2, Scaled(2)), kAccent, GetBorderRound());
}

void CDeviceKeyButtonUI::PaintText(ui::Canvas& canvas) {
    if (assignedLegend_.empty()) {
        CButtonUI::PaintText(canvas);
        return;
    }
    // The button's font is switched only while the legend is drawn and put back after, so its own
    // text keeps its font; -1 leaves it unchanged.
    const int own = GetFont();
    // One character reads large, a word has to fit the cap.
    const bool oneCharacter = CodePoints(assignedLegend_) == 1;
    const int font = oneCharacter ? legendCharFont_ : legendFont_;
    if (font >= 0) SetFont(font);
    DrawLabelText(canvas, assignedLegend_, kAccent);
    SetFont(own);
}

namespace {

// "name" or "name=value" tokens between spaces.
template <typename F>
void ForEachToken(std::string_view value, F&& take) {
    // Splits on single spaces; doubled spaces make empty tokens, which are skipped. Example: "us
    // iso=20,90,44,112" yields "us" with no value, then "iso" with "20,90,44,112"; "a=" yields an
    // empty value that is present.
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t end = value.find(' ', start);
        if (end == std::string_view::npos) end = value.size();
        const std::string_view token = value.substr(start, end - start);
        start = end + 1;
        if (token.empty()) continue;
        const std::size_t equals = token.find('=');
        take(token.substr(0, equals), equals == std::string_view::npos
                                          ? std::optional<std::string_view>()
                                          : token.substr(equals + 1));
    }
}

}  // namespace

void CDeviceKeyButtonUI::SetLayouts(std::string_view value) {
    // Replaces the whole list, so any layout texts set before are lost.
    layouts_.clear();
    ForEachToken(value, [this](std::string_view name, std::optional<std::string_view> pos) {
        LayoutPlace place;
        place.name = std::string(name);
        if (pos) place.pos = ui::ParseRect(*pos);
        layouts_.push_back(std::move(place));
    });
}

void CDeviceKeyButtonUI::SetLayoutTexts(std::string_view value) {
    ForEachToken(value, [this](std::string_view name, std::optional<std::string_view> text) {
        for (LayoutPlace& place : layouts_) {
            // Only layouts already listed take a text, and a token without "=" sets nothing.
            if (place.name == name && text) place.text = std::string(*text);
        }
    });
}

bool CDeviceKeyButtonUI::ShowLayout(std::string_view layout) {
    // A key without layouts belongs to all of them and is left untouched.
    if (layouts_.empty()) return true;
    for (const LayoutPlace& place : layouts_) {
        if (place.name != layout) continue;
        // The position and text before the first move are kept once, so a later layout without its
        // own place returns the key to them.
        if (!homePos_) {
            homePos_ = GetFloatPos();
            homeText_ = GetText();
        }
        const ui::Rect pos = place.pos.value_or(*homePos_);
        const std::string& text = place.text ? *place.text : homeText_;
        if (text != GetText()) SetText(text);
        if (pos != GetFloatPos()) {
            // Through the attribute, so that size and the parent's layout follow.
            CButtonUI::SetAttribute(
                "pos", std::to_string(pos.left) + "," + std::to_string(pos.top) + "," +
                           std::to_string(pos.right) + "," + std::to_string(pos.bottom));
        }
        // Only the first entry with that name is used.
        return true;
    }
    // The key is not in this layout; nothing is changed.
    return false;
}

void CDeviceKeyButtonUI::SetAssignedLegend(std::string_view legend) {
    if (legend == assignedLegend_) return;
    assignedLegend_ = std::string(legend);
    Invalidate();
}

std::string CDeviceKeyButtonUI::CapText() const {
    return assignedLegend_.empty() ? GetText() : assignedLegend_;
}

void CDeviceKeyButtonUI::SetEditing(bool editing) {
    if (editing == editing_) return;
    editing_ = editing;
    Invalidate();
}

bool CDeviceKeyButtonUI::StoreLightState(uint32_t colour, uint32_t opacity, bool lit) {
    // An unchanged state returns false, and SetLightState then repaints nothing.
    if (colour == lightColor_ && opacity == lightOpacity_ && lit == lit_) return false;
    lightColor_ = colour;
    lightOpacity_ = opacity;
    lit_ = lit;
    return true;
}

void CDeviceKeyButtonUI::SetLightState(uint32_t colour, uint32_t opacity, bool lit) {
    // Only a dot that changed is painted again: the pages refresh their
    // lights every 5 ms, and a whole picture each time would keep a core busy.
    if (StoreLightState(colour, opacity, lit)) InvalidateLight();
}

void CDeviceKeyButtonUI::InvalidateLight() {
    ui::CPaintManagerUI* manager = GetManager();
    // A hidden key, or one not yet in a window, marks nothing to repaint.
    if (manager != nullptr && IsVisible()) manager->InvalidateLights(GetPos());
}

void CDeviceKeyButtonUI::SetKeyDefault(bool isDefault) {
    if (isDefault == keyDefault_) return;
    keyDefault_ = isDefault;
    Invalidate();
}

}  // namespace halvorn
