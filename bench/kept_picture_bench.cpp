// A frame of the animated keyboard picture: its 132 key lights in a new
// colour. Composed into the kept picture (what a frame costs now) against
// the keys' caps, lights and borders drawn again with the painter (what
// each frame cost when the keys were painted whole; their legends not
// counted).

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <vector>

#include "platform/ui/qt/qt_image_cache.h"
#include "platform/ui/qt/qt_kept_pictures.h"

namespace halvorn::ui {
namespace {

// 6 rows of 22 keys make the 132 lights composed per frame.
constexpr int kRows = 6;
constexpr int kColumns = 22;
// The three shapes share every field but the last, so each one is its own cache entry.
constexpr QtImageCache::ShapeKey kCap{22, 22, 5, 5, 0};
constexpr QtImageCache::ShapeKey kBorder{22, 22, 5, 5, 1};
constexpr QtImageCache::ShapeKey kLight{22, 22, 5, 5, -3};

// 26 px pitch across, 30 px down, and a 4 px margin: row 1, column 2 sits at (56, 34).
QPoint KeyAt(int row, int column) { return {4 + 26 * column, 4 + 30 * row}; }

struct Keyboard {
    Keyboard() {
        // 8 + 26 × 22 by 8 + 30 × 6 gives a 580 × 188 picture with the same 4 px margin on each
        // side.
        const QSize size(8 + 26 * kColumns, 8 + 30 * kRows);
        picture.area = QRect(QPoint(0, 0), size);
        picture.under = QImage(size, QImage::Format_RGB32);
        picture.under.fill(0xFF202329u);
        picture.over = QImage(size, QImage::Format_ARGB32_Premultiplied);
        picture.over.fill(Qt::transparent);
        {
            QPainter under(&picture.under);
            QPainter over(&picture.over);
            for (int r = 0; r < kRows; ++r) {
                for (int c = 0; c < kColumns; ++c) {
                    under.drawImage(KeyAt(r, c), *images.TintedShape(kCap, 0xFF2A2E36u));
                    over.drawImage(KeyAt(r, c), *images.TintedShape(kBorder, 0xFF3A3F4Au));
                }
            }
        }
        picture.shown = picture.under.copy();
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                QtKeptPictures::Light light;
                light.at = KeyAt(r, c);
                light.shape = kLight;
                // Each light's pixels are found once here, outside the timed loop, from the light
                // shape at the key's position.
                QtKeptPictures::FindPixels(picture, *images.Shape(kLight), light);
                picture.lights.push_back(std::move(light));
            }
        }
    }

    QtImageCache images;
    QtKeptPictures kept;
    QtKeptPictures::Picture picture;
};

// Colours that move on every frame, as the wave's wheel.
Color FrameColour(uint32_t frame, std::size_t key) {
    // Alpha is forced opaque and the low 24 bits shift with frame and key: frame 1, key 2 gives 7
    // + 26 = 33, so 0xFF000021.
    return 0xFF000000u | ((frame * 7 + static_cast<uint32_t>(key) * 13) & 0xFFFFFFu);
}

void ComposeKeyLights(benchmark::State& state) {
    Keyboard keyboard;
    uint32_t frame = 0;
    for (auto _ : state) {
        ++frame;
        for (std::size_t k = 0; k < keyboard.picture.lights.size(); ++k) {
            keyboard.kept.Compose(keyboard.picture, keyboard.picture.lights[k],
                                  FrameColour(frame, k));
        }
        benchmark::DoNotOptimize(keyboard.picture.shown.constBits());
    }
    // Counted once after the loop, since the lights' pixels do not change between frames.
    std::size_t pixels = 0;
    for (const auto& light : keyboard.picture.lights) pixels += light.PixelCount();
    state.counters["pixels"] = static_cast<double>(pixels);
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(ComposeKeyLights);

void PaintKeyCapsLightsAndBorders(benchmark::State& state) {
    Keyboard keyboard;
    // A fresh copy of the background, never reset, so each frame paints over the last.
    QImage target = keyboard.picture.under.copy();
    uint32_t frame = 0;
    for (auto _ : state) {
        ++frame;
        QPainter painter(&target);
        std::size_t k = 0;
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c, ++k) {
                const QPoint at = KeyAt(r, c);
                // Cap, then light, then border for each key, the same order as the layers of the
                // kept picture; only the light's colour changes per frame.
                painter.drawImage(at, *keyboard.images.TintedShape(kCap, 0xFF2A2E36u));
                painter.drawImage(at, *keyboard.images.TintedShape(kLight, FrameColour(frame, k)));
                painter.drawImage(at, *keyboard.images.TintedShape(kBorder, 0xFF3A3F4Au));
            }
        }
        // The painter ends before the target's bits are read.
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(PaintKeyCapsLightsAndBorders);

}  // namespace
}  // namespace halvorn::ui
