#include "platform/ui/qt/qt_kept_pictures.h"

#include <algorithm>

namespace halvorn::ui {

namespace {

// x * a / 255 per byte, rounded as Qt's BYTE_MUL.
uint32_t ByteMul(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

}  // namespace

uint32_t SourceOver(uint32_t source, uint32_t dest) {
    if (source >= 0xff000000u) return source;
    if (source == 0) return dest;
    return source + ByteMul(dest, 255 - (source >> 24));
}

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

void QtKeptPictures::FindPixels(const Picture& picture, const QImage& coverage, Light& light) {
    light.pixels.clear();
    const int width = coverage.width();
    for (int y = 0; y < coverage.height(); ++y) {
        const auto* shape = reinterpret_cast<const uint32_t*>(coverage.constScanLine(y));
        const int py = light.at.y() + y;
        if (py < 0 || py >= picture.over.height()) continue;
        const auto* over = reinterpret_cast<const uint32_t*>(picture.over.constScanLine(py));
        for (int x = 0; x < width; ++x) {
            const int px = light.at.x() + x;
            if (px < 0 || px >= picture.over.width() || shape[x] >> 24 == 0) continue;
            if (over[px] >> 24 == 0xFF) continue;  // hidden whatever the colour
            light.pixels.push_back(y * width + x);
        }
    }
}

void QtKeptPictures::Compose(Picture& picture, const Light& light, const QImage& tinted) {
    const int width = tinted.width();
    const auto* colour = reinterpret_cast<const uint32_t*>(tinted.constBits());
    const auto* under = reinterpret_cast<const uint32_t*>(picture.under.constBits());
    const auto* over = reinterpret_cast<const uint32_t*>(picture.over.constBits());
    auto* shown = reinterpret_cast<uint32_t*>(picture.shown.bits());
    const qsizetype underStride = picture.under.bytesPerLine() / 4;
    const qsizetype overStride = picture.over.bytesPerLine() / 4;
    const qsizetype shownStride = picture.shown.bytesPerLine() / 4;
    for (int i : light.pixels) {
        const int x = light.at.x() + i % width;
        const int y = light.at.y() + i / width;
        const uint32_t lit = SourceOver(colour[i], under[y * underStride + x]);
        shown[y * shownStride + x] = SourceOver(over[y * overStride + x], lit);
    }
}

}  // namespace halvorn::ui
