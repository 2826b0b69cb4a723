#pragma once

// Skin images loaded once per window system: by file and mask colour, and
// tinted copies by tint colour; traced shapes and laid-out texts. A file that cannot be loaded is
// remembered as missing, so a broken skin costs one failed read per image, not one per paint.

#include <QImage>
#include <compare>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "platform/ui/geometry.h"
#include "platform/ui/qt/qt_slot_cache.h"
#include "platform/ui/qt/qt_text_cache.h"

namespace halvorn::ui {

class QtImageCache {
public:
    // The image, with every pixel of the mask colour (alpha ignored) made
    // transparent when `mask` is not 0; null when the file cannot be read.
    const QImage* Get(const std::filesystem::path& file, Color mask = 0);
    // The image's shape filled with `tint` (the image's alpha kept).
    const QImage* Tinted(const std::filesystem::path& file, Color mask, Color tint);

    void Clear() {
        images_.clear();
        shapes_.clear();
        shapeOrder_.clear();
        tinted_.Clear();
        texts_.Clear();
    }
    size_t Size() const { return images_.size(); }

    // Antialiased rounded shapes traced once, in opaque white, and then only
    // coloured: a device picture repaints the same key caps many times a
    // second, and tracing their curves each time costs more than all the rest
    // of a frame. `kind` 0 is a fill, n > 0 a border n pixels wide, -n a lit
    // key (a 1-pixel rim and a bar n pixels high, see Canvas::DrawKeyLight). Null for
    // shapes too large to keep; the caller then draws directly.
    struct ShapeKey {
        int width, height, roundX, roundY, kind;
        auto operator<=>(const ShapeKey&) const = default;
    };
    static constexpr int kLargestShape = 160;
    static constexpr size_t kShapeCapacity = 256;
    const QImage* Shape(const ShapeKey& key);

    // The shape in `color` (ARGB), as a "source in" fill would colour it.
    // Kept too: a picture shows the same few colours again and again (its
    // key caps, an effect's colour wheel), and a kept one is only drawn.
    static constexpr std::size_t kTintedSlots = 4096;
    static constexpr qsizetype kTintedBudgetBytes = 4 * 1024 * 1024;
    const QImage* TintedShape(const ShapeKey& key, Color color);

    QtTextCache& Texts() { return texts_; }

private:
    using Key = std::tuple<std::string, Color, Color, bool>;  // file, mask, tint, tinted
    std::map<Key, std::optional<QImage>> images_;
    std::map<ShapeKey, QImage> shapes_;
    std::deque<ShapeKey> shapeOrder_;  // oldest first, for eviction
    struct TintedKey {
        ShapeKey shape;
        Color color;
        bool operator==(const TintedKey&) const = default;
    };
    struct TintedHash {
        std::size_t operator()(const TintedKey& key) const;
    };
    QtSlotCache<TintedKey, TintedHash> tinted_{kTintedSlots, kTintedBudgetBytes};
    QtTextCache texts_;
};

}  // namespace halvorn::ui
