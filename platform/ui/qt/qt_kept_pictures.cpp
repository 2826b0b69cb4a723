/*
 * Keeps up to four device pictures, at most one per owner, and recolours their lights in place
 * without reading any image during a frame. FindPixels walks a light's traced shape, clipped to
 * the picture, and splits the pixels it colours into runs (wholly covered, with nothing over them)
 * and the rest, copying what lies under and over each. Compose then writes the light's colour into
 * the shown image, and into the device when given, from those copies alone. FindPixels must run
 * for a light before Compose; it resets `scaledFor`, so the next Compose works out the scaled
 * under values again.
 */
#include "platform/ui/qt/qt_kept_pictures.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/coverage_tint.h"

namespace halvorn::ui {

// Only the owner's first picture is looked at: a changed version or area gives null, so the caller
// treats the old picture as gone and builds a fresh one with Add.
QtKeptPictures::Picture* QtKeptPictures::Find(const void* owner, uint64_t version,
                                              const QRect& area) {
    for (Picture& picture : pictures_) {
        if (picture.owner == owner) {
            return picture.version == version && picture.area == area ? &picture : nullptr;
        }
    }
    return nullptr;
}

QtKeptPictures::Picture& QtKeptPictures::Add(const void* owner) {
    // Dropping first keeps one picture per owner, so a new owner at capacity evicts the oldest
    // owner's picture.
    Drop(owner);
    if (pictures_.size() >= kCapacity) pictures_.pop_front();
    Picture& picture = pictures_.emplace_back();
    picture.owner = owner;
    return picture;
}

void QtKeptPictures::Drop(const void* owner) {
    std::erase_if(pictures_, [owner](const Picture& p) { return p.owner == owner; });
}

void QtKeptPictures::FindPixels(const Picture& picture, const QImage& shape, Light& light) {
    light.runs.clear();
    light.runUnder.clear();
    light.pixels.clear();
    light.places.clear();
    light.coverage.clear();
    light.under.clear();
    light.over.clear();
    light.runUnderScaled.clear();
    light.underScaled.clear();
    // 256 can never equal an 8-bit alpha, so the next Compose always works out the scaled values.
    light.scaledFor = 256;
    const int width = picture.over.width();
    for (int y = 0; y < shape.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(shape.constScanLine(y));
        const int py = light.at.y() + y;
        // Rows outside the picture are skipped; columns outside it fail `shows` below.
        if (py < 0 || py >= picture.over.height()) continue;
        const auto* over = reinterpret_cast<const uint32_t*>(picture.over.constScanLine(py));
        const auto* under = reinterpret_cast<const uint32_t*>(picture.under.constScanLine(py));
        bool inRun = false;
        for (int x = 0; x < shape.width(); ++x) {
            const int px = light.at.x() + x;
            const bool shows = px >= 0 && px < width && line[x] >> 24 != 0 &&
                               over[px] >> 24 != 0xFF;  // else hidden whatever the colour
            // Runs take only pixels the shape covers fully and whose over pixel is wholly empty.
            // In a row whose shape alphas are FF, FF, 80, FF with nothing over them, pixels 0 and
            // 1 make one run of length 2, pixel 2 goes to the rest, and pixel 3 starts a new run.
            if (shows && line[x] >> 24 == 0xFF && over[px] == 0) {
                if (!inRun) light.runs.push_back({py * width + px, QPoint(px, py), 0});
                inRun = true;
                ++light.runs.back().length;
                light.runUnder.push_back(under[px]);
                continue;
            }
            // Any other pixel ends the current run, so a run never spans a partial or hidden
            // pixel; each row also starts outside a run.
            inRun = false;
            if (!shows) continue;
            light.pixels.push_back(py * width + px);
            light.places.emplace_back(px, py);
            light.coverage.push_back(line[x]);
            light.under.push_back(under[px]);
            light.over.push_back(over[px]);
        }
    }
}

void QtKeptPictures::Compose(Picture& picture, Light& light, Color color, QImage* device,
                             QPoint origin) {
    // Each pixel is what Qt's painter gives for the light drawn over what
    // lies under it and the over layer drawn on top: the light's colour
    // scaled by the coverage (c), over under (u), below over (o):
    //   o + (c + u * (1 - alpha(c))) * (1 - alpha(o))
    // rounded channel by channel as the painter rounds. Only c changes with
    // the colour; u's part changes with the colour's alpha alone.
    const uint32_t colour = Premultiplied(color);
    const uint32_t alpha = colour >> 24;
    // The scaled values depend only on the colour's alpha, so a change of colour at the same alpha
    // reuses them.
    if (light.scaledFor != alpha) {
        light.runUnderScaled.resize(light.runUnder.size());
        for (std::size_t i = 0; i < light.runUnder.size(); ++i) {
            // A run is wholly covered, so what lies under it keeps 255 - alpha of itself: at alpha
            // 0x80 it is scaled by 0x7F.
            light.runUnderScaled[i] = ScalePixel(light.runUnder[i], 255 - alpha);
        }
        light.underScaled.resize(light.under.size());
        for (std::size_t i = 0; i < light.under.size(); ++i) {
            // At an edge the light's own alpha is the colour's alpha scaled by the coverage: for
            // an opaque colour and coverage 0x40 it is 0x40, and the under pixel is scaled by
            // 0xBF.
            const uint32_t tintedAlpha = ScalePixel(alpha, light.coverage[i] >> 24);
            light.underScaled[i] = ScalePixel(light.under[i], 255 - tintedAlpha);
        }
        light.scaledFor = alpha;
    }
    auto* shown = reinterpret_cast<uint32_t*>(picture.shown.bits());
    uchar* bits = nullptr;
    qsizetype stride = 0;
    if (device != nullptr) {
        // `bits` points at the picture's top left on the device, at 4 bytes a pixel.
        bits = device->bits() + origin.y() * device->bytesPerLine() + origin.x() * 4;
        stride = device->bytesPerLine();
    }
    auto onDevice = [&](QPoint at) {
        return reinterpret_cast<uint32_t*>(bits + at.y() * stride) + at.x();
    };

    // The runs: nothing over them and wholly covered.
    const uint32_t* scaled = light.runUnderScaled.data();
    for (const Run& run : light.runs) {
        uint32_t* to = shown + run.offset;
        // An opaque colour hides everything under it, so the run is simply filled.
        if (alpha == 255) {
            std::fill_n(to, run.length, colour);
        } else {
            // With nothing over a run (o = 0), the formula reduces to c + u * (1 - alpha(c)).
            for (int i = 0; i < run.length; ++i) to[i] = colour + scaled[i];
        }
        // The scaled under values are stored run after run, so advancing by each run's length
        // keeps them aligned with the next run.
        scaled += run.length;
        if (bits != nullptr) std::copy_n(to, run.length, onDevice(run.at));
    }

    // The rest, without branches (a scale by 255 keeps a pixel as it is,
    // one by 0 gives nothing), four pixels at a time.
    using Lanes = uint32_t __attribute__((vector_size(16)));
    constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(uint32_t);
    auto load = [](const std::vector<uint32_t>& from, std::size_t at) {
        Lanes lanes;
        // memcpy loads four values that need not be aligned for the vector type.
        std::memcpy(&lanes, from.data() + at, sizeof lanes);
        return lanes;
    };
    const std::size_t count = light.pixels.size();
    std::size_t i = 0;
    // Whole groups of four only; the last zero to three pixels are done one at a time below with
    // the same formula.
    for (; i + kLanes <= count; i += kLanes) {
        const Lanes over = load(light.over, i);
        const Lanes lit = ScaleChannels<Lanes>(Lanes{} + colour, load(light.coverage, i) >> 24) +
                          load(light.underScaled, i);
        const Lanes value = over + ScaleChannels<Lanes>(lit, 255 - (over >> 24));
        for (std::size_t k = 0; k < kLanes; ++k) {
            // Lane by lane, since the pixels lie anywhere in the picture.
            shown[light.pixels[i + k]] = value[k];
            if (bits != nullptr) *onDevice(light.places[i + k]) = value[k];
        }
    }
    for (; i < count; ++i) {
        const uint32_t lit = ScalePixel(colour, light.coverage[i] >> 24) + light.underScaled[i];
        const uint32_t value = light.over[i] + ScalePixel(lit, 255 - (light.over[i] >> 24));
        shown[light.pixels[i]] = value;
        if (bits != nullptr) *onDevice(light.places[i]) = value;
    }
}

}  // namespace halvorn::ui
