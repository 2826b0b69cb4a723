#pragma once

// Device pictures kept between paints (Canvas::ShowKeptPicture): what lies
// under their lights, what lies over them, and the picture as shown, into
// which a frame composes only the lights that changed.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/ui/qt/qt_image_cache.h"

namespace halvorn::ui {

// Qt's raster "source over" of premultiplied `source` onto `dest`, rounded
// as its painter rounds when it draws an image.
uint32_t SourceOver(uint32_t source, uint32_t dest);

class QtKeptPictures {
public:
    struct Light {
        QPoint at;  // in the picture
        QtImageCache::ShapeKey shape;
        Color color = 0;
        // The shape's pixels (row by row) that the light colours and that
        // the layer over it does not hide.
        std::vector<int> pixels;
    };
    struct Picture {
        const void* owner = nullptr;
        uint64_t version = 0;
        QRect area;                 // where it lies, in the painter's coordinates
        QImage under;               // the device's pixels under the lights
        QImage over;                // what lies over them, alone (premultiplied)
        QImage shown;               // the device's pixels with everything
        std::vector<Light> lights;  // in the order they are painted
    };

    static constexpr std::size_t kCapacity = 4;

    Picture* Find(const void* owner, uint64_t version, const QRect& area);
    // A fresh picture for `owner`, in place of its old one.
    Picture& Add(const void* owner);
    void Drop(const void* owner);
    void Clear() { pictures_.clear(); }
    std::size_t Size() const { return pictures_.size(); }

    // Notes in `light` the pixels of `coverage` (its shape) that show
    // through `picture`'s over layer.
    static void FindPixels(const Picture& picture, const QImage& coverage, Light& light);
    // Colours `light` with `tinted` (its shape in its new colour) in the
    // shown picture: the light over what lies under it, the over layer on top.
    static void Compose(Picture& picture, const Light& light, const QImage& tinted);

private:
    std::deque<Picture> pictures_;  // oldest first
};

}  // namespace halvorn::ui
