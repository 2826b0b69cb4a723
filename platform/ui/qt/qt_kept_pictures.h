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
// as its painter rounds when it draws an image (its BYTE_MUL).
inline uint32_t SourceOver(uint32_t source, uint32_t dest) {
    if (source >= 0xff000000u) return source;
    if (source == 0) return dest;
    const uint32_t a = 255 - (source >> 24);
    uint32_t t = (dest & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    uint32_t x = ((dest >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return source + (x | t);
}

class QtKeptPictures {
public:
    struct Light {
        QPoint at;  // in the picture
        QtImageCache::ShapeKey shape;
        Color color = 0;
        // The pixels the light colours and the layer over it does not hide:
        // where they lie in the picture (row by row), and the shape's
        // coverage there (in its alpha).
        std::vector<int> pixels;
        std::vector<uint32_t> coverage;
        std::vector<QPoint> places;  // the same pixels as points in the picture
        // What lies under and over each of them, so that a frame reads no image.
        std::vector<uint32_t> under;
        std::vector<uint32_t> over;
    };
    struct Picture {
        const void* owner = nullptr;
        uint64_t version = 0;
        QRect area;                 // where it lies, in the painter's coordinates
        QImage behind;              // the device's pixels before the picture was painted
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

    // Notes in `light` the pixels of `shape` (its traced shape) that show
    // through `picture`'s over layer. The picture's images must be 32-bit
    // pixels without padding.
    static void FindPixels(const Picture& picture, const QImage& shape, Light& light);
    // Colours `light` in `color` (ARGB) in the shown picture: the light
    // over what lies under it, the over layer on top. The same pixels go to
    // `device` too when given, with the picture's top left at `origin`.
    void Compose(Picture& picture, const Light& light, Color color, QImage* device = nullptr,
                 QPoint origin = {});

private:
    std::deque<Picture> pictures_;  // oldest first
    std::vector<uint32_t> tinted_;  // a light's pixels in its colour
};

}  // namespace halvorn::ui
