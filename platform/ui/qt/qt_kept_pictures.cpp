#include "platform/ui/qt/qt_kept_pictures.h"

#include <algorithm>

#include "platform/ui/coverage_tint.h"

namespace halvorn::ui {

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
    light.pixels.clear();
    light.coverage.clear();
    light.places.clear();
    light.under.clear();
    light.over.clear();
    const int width = picture.over.width();
    for (int y = 0; y < shape.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(shape.constScanLine(y));
        const int py = light.at.y() + y;
        if (py < 0 || py >= picture.over.height()) continue;
        const auto* over = reinterpret_cast<const uint32_t*>(picture.over.constScanLine(py));
        for (int x = 0; x < shape.width(); ++x) {
            const int px = light.at.x() + x;
            if (px < 0 || px >= width || line[x] >> 24 == 0) continue;
            if (over[px] >> 24 == 0xFF) continue;  // hidden whatever the colour
            light.pixels.push_back(py * width + px);
            light.coverage.push_back(line[x]);
            light.places.emplace_back(px, py);
            light.under.push_back(
                reinterpret_cast<const uint32_t*>(picture.under.constScanLine(py))[px]);
            light.over.push_back(over[px]);
        }
    }
}

void QtKeptPictures::Compose(Picture& picture, const Light& light, Color color, QImage* device,
                             QPoint origin) {
    tinted_.resize(light.coverage.size());
    TintCoverage(light.coverage, color, tinted_);
    auto* shown = reinterpret_cast<uint32_t*>(picture.shown.bits());
    const std::size_t count = light.pixels.size();
    if (device == nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            shown[light.pixels[i]] =
                SourceOver(light.over[i], SourceOver(tinted_[i], light.under[i]));
        }
        return;
    }
    uchar* bits = device->bits() + origin.y() * device->bytesPerLine() + origin.x() * 4;
    const qsizetype stride = device->bytesPerLine();
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t value = SourceOver(light.over[i], SourceOver(tinted_[i], light.under[i]));
        shown[light.pixels[i]] = value;
        const QPoint at = light.places[i];
        reinterpret_cast<uint32_t*>(bits + at.y() * stride)[at.x()] = value;
    }
}

}  // namespace halvorn::ui
