/*
 * Keeps decoded skin images and white coverage shapes for drawing. Get loads a file once for each
 * mask colour and turns pixels of the mask's RGB fully transparent. Tinted fills that image's
 * coverage with an opaque tint. Failed loads are cached as empty entries, so they are not tried
 * again. Shape draws white antialiased rounded fills, borders or lit keys into a bounded cache,
 * and TintedShape colours a shape through TintCoverage.
 */
#include "platform/ui/qt/qt_image_cache.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QString>
#include <span>

#include "platform/ui/coverage_tint.h"

namespace halvorn::ui {

namespace {

QImage MaskedCopy(QImage image, Color mask) {
    // Non-premultiplied, so the RGB compared is the stored colour whatever the alpha. Mask
    // 0xFFFF00FF matches every pixel of RGB FF00FF.
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = mask & 0x00FFFFFFu;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0x00FFFFFFu) == key) line[x] = 0;
        }
    }
    return image;
}

}  // namespace

const QImage* QtImageCache::Get(const std::filesystem::path& file, Color mask) {
    Key key{file.string(), mask, 0, false};
    auto found = images_.find(key);
    if (found == images_.end()) {
        QImage image(QString::fromStdString(file.string()));
        std::optional<QImage> entry;
        if (!image.isNull()) {
            // Only unmasked images become premultiplied; masked copies stay ARGB32.
            entry = mask != 0 ? MaskedCopy(std::move(image), mask)
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        found = images_.emplace(std::move(key), std::move(entry)).first;
    }
    // Null when the file could not be read; the failure stays cached under its key.
    return found->second ? &*found->second : nullptr;
}

const QImage* QtImageCache::Tinted(const std::filesystem::path& file, Color mask, Color tint) {
    Key key{file.string(), mask, tint, true};
    auto found = images_.find(key);
    if (found == images_.end()) {
        std::optional<QImage> entry;
        if (const QImage* base = Get(file, mask)) {
            QImage shape = base->convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&shape);
            // SourceIn keeps each pixel's alpha and replaces its colour with the tint, which is
            // forced opaque.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(shape.rect(), QColor::fromRgb(tint | 0xFF000000u));
            painter.end();
            entry = std::move(shape);
        }
        found = images_.emplace(std::move(key), std::move(entry)).first;
    }
    return found->second ? &*found->second : nullptr;
}

const QImage* QtImageCache::Shape(const ShapeKey& key) {
    // Out-of-range sizes are not cached, and the caller draws such shapes itself.
    if (key.width <= 0 || key.height <= 0 || key.width > kLargestShape ||
        key.height > kLargestShape) {
        return nullptr;
    }
    if (auto found = shapes_.find(key); found != shapes_.end()) return &found->second;
    // Eviction follows creation order; a hit does not renew an entry.
    if (shapes_.size() >= kShapeCapacity) {
        shapes_.erase(shapeOrder_.front());
        shapeOrder_.pop_front();
    }
    QImage image(key.width, key.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (key.kind < 0) {
        // A lit key: the rim and the bar as kept apart, laid one over the
        // other, so that it looks exactly as the two painted in turn.
        const int bar = -key.kind;
        const QImage* rim = Shape({key.width, key.height, key.roundX, key.roundY, 1});
        // Copied before the glow's lookup, which can evict the rim and free the image it points
        // to.
        const QImage rimCopy = rim != nullptr ? *rim : QImage();
        const QImage* glow = Shape({key.width - 2 * bar, bar, bar, bar, 0});
        if (rim == nullptr || glow == nullptr) return nullptr;
        image = rimCopy.copy();
        QPainter painter(&image);
        painter.drawImage(QPoint(bar, key.height - 2 * bar), *glow);
    } else {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color(Qt::white);
        if (key.kind == 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            // The key's round values are halved into the radii that drawRoundedRect takes.
            painter.drawRoundedRect(QRectF(0, 0, key.width, key.height), key.roundX / 2.0,
                                    key.roundY / 2.0);
        } else {
            // The pen is centred on the path: inset by half the width so that
            // the border stays inside the rectangle.
            const double half = key.kind / 2.0;
            QPen pen(color);
            pen.setWidth(key.kind);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(half, half, key.width - key.kind, key.height - key.kind),
                                    key.roundX / 2.0, key.roundY / 2.0);
        }
    }
    shapeOrder_.push_back(key);
    return &shapes_.emplace(key, std::move(image)).first->second;
}

std::size_t QtImageCache::TintedHash::operator()(const TintedKey& key) const {
    const ShapeKey& s = key.shape;
    std::size_t hash = key.color;
    // Folds each field into the colour with a multiply and XOR.
    for (int v : {s.width, s.height, s.roundX, s.roundY, s.kind}) {
        hash = hash * 1000003u ^ static_cast<std::size_t>(v);
    }
    return hash;
}

const QImage* QtImageCache::TintedShape(const ShapeKey& key, Color color) {
    const TintedKey tintedKey{key, color};
    if (const QImage* kept = tinted_.Find(tintedKey)) return kept;
    const QImage* shape = Shape(key);
    if (shape == nullptr) return nullptr;
    QImage image(shape->size(), QImage::Format_ARGB32_Premultiplied);
    // 32-bit scan lines have no padding, so each image is one run of width × height pixels.
    const auto count = static_cast<std::size_t>(shape->width()) * shape->height();
    TintCoverage(std::span(reinterpret_cast<const uint32_t*>(shape->constBits()), count), color,
                 std::span(reinterpret_cast<uint32_t*>(image.bits()), count));
    return tinted_.Keep(tintedKey, std::move(image));
}

}  // namespace halvorn::ui
