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

#include "platform/ui/coverage_tint.h"
#include "platform/ui/qt/qt_image_cache.h"

namespace halvorn::ui {

// Qt's raster "source over" of premultiplied `source` onto `dest`, rounded
// as its painter rounds when it draws an image.
inline uint32_t SourceOver(uint32_t source, uint32_t dest) {
    if (source >= 0xff000000u) return source;
    if (source == 0) return dest;
    return source + ScalePixel(dest, 255 - (source >> 24));
}

class QtKeptPictures {
public:
    // Pixels along one row of the picture.
    struct Run {
        int offset = 0;  // of the first, in the picture's pixels
        QPoint at;       // the first, in the picture
        int length = 0;
    };
    struct Light {
        QPoint at;  // in the picture
        QtImageCache::ShapeKey shape;
        Color color = 0;
        // Most of a light is wholly covered by its shape with nothing over
        // it: there it is its colour over what lies under it, one run of
        // pixels after another.
        std::vector<Run> runs;
        std::vector<uint32_t> runUnder;  // what lies under the runs, in order
        // The other pixels it colours (its antialiased edges, and where the
        // layer over it shows through): where they lie in the picture, the
        // shape's coverage there (in its alpha), and what lies under and
        // over each, so that a frame reads no image.
        std::vector<int> pixels;
        std::vector<QPoint> places;  // the same pixels as points in the picture
        std::vector<uint32_t> coverage;
        std::vector<uint32_t> under;
        std::vector<uint32_t> over;
        // What shows of `runUnder` and `under` through the light in a colour
        // of alpha `scaledFor` (256: not yet worked out): the colour's alpha
        // seldom changes, so a frame only adds its colour to them.
        std::vector<uint32_t> runUnderScaled;
        std::vector<uint32_t> underScaled;
        uint32_t scaledFor = 256;

        std::size_t PixelCount() const { return runUnder.size() + pixels.size(); }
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
    // through `picture`'s over layer, its runs and the rest. The picture's
    // images must be 32-bit pixels without padding.
    static void FindPixels(const Picture& picture, const QImage& shape, Light& light);
    // Colours `light` in `color` (ARGB) in the shown picture: the light
    // over what lies under it, the over layer on top. The same pixels go to
    // `device` too when given, with the picture's top left at `origin`.
    static void Compose(Picture& picture, Light& light, Color color, QImage* device = nullptr,
                        QPoint origin = {});

private:
    std::deque<Picture> pictures_;  // oldest first
};

}  // namespace halvorn::ui
