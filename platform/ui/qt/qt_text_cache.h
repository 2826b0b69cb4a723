#pragma once

// Texts laid out and drawn once into transparent images, then only copied:
// a device picture repaints its key legends many times a second, and
// shaping and drawing each legend again costs more than the rest of a frame.
// Copying the image gives the same pixels as drawing the text in place
// (text is blended linearly here, without gamma).

#include <QImage>
#include <QPainter>
#include <QRect>
#include <string>
#include <string_view>

#include "platform/ui/canvas.h"
#include "platform/ui/qt/qt_slot_cache.h"

namespace halvorn::ui {

// Draws `utf8` in `rect` as the skin asks: the font, the colour (0: black)
// and the alignment flags, elided at the end when asked.
void PaintText(QPainter& painter, const QRect& rect, std::string_view utf8, const FontSpec& font,
               Color color, unsigned align);

class QtTextCache {
public:
    static constexpr std::size_t kSlots = 1024;
    static constexpr qsizetype kBudgetBytes = 2 * 1024 * 1024;
    static constexpr int kLargestArea = 256 * 64;

    // Room around the rectangle for glyphs that reach a little past it.
    static constexpr int kMargin = 4;

    // The text as PaintText draws it in a `size` rectangle, cut to the
    // pixels it covers: the image's offset() is where its top left corner
    // lies from the rectangle's. Null when the rectangle is too large to
    // keep or the text reaches past the margin (it is then drawn in place).
    // Valid until the next call.
    const QImage* Get(std::string_view utf8, const FontSpec& font, Color color, unsigned align,
                      QSize size);

    void Clear() { kept_.Clear(); }
    std::size_t Size() const { return kept_.Size(); }

private:
    struct Key {
        std::string text;
        std::string face;
        int fontSize, width, height;
        bool bold, underline, italic;
        Color color;
        unsigned align;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key& key) const;
    };
    // A null image: a text that is drawn in place.
    QtSlotCache<Key, Hash> kept_{kSlots, kBudgetBytes};
};

}  // namespace halvorn::ui
