// A device picture kept by the Qt canvas looks, frame after frame, exactly
// as the same picture painted whole; and the canvas composes its lights as
// Qt's painter would draw them.

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "controls/device_key_button.h"
#include "controls/picture_controls.h"
#include "controls/select_panel.h"
#include "platform/ui/qt/qt_canvas.h"
#include "platform/ui/qt/qt_kept_pictures.h"
#include "tests/gui/gui_support.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

using ui::Rect;
using ui::gui_test::App;
using ui::testing::HeadlessUi;

constexpr int kWidth = 260;
constexpr int kHeight = 120;

// A picture as the keyboard's: rounded key caps with legends and borders,
// round dots, on a rounded panel inside a window of another colour.
constexpr const char* kLayout = R"(
<VerticalLayout bkcolor="#FF15171C">
  <VerticalLayout inset="10,10,10,10" bkcolor="#FF1B1E24" borderround="8,8">
    <SelectPanel name="panel" bkcolor="#FF202329" borderround="10,10" bordercolor="#FF2E323A"
        bordersize="1">
      <DeviceKeyButton name="key_0" float="true" pos="10,10,32,32" text="Esc" bkcolor="#FF22252C"
          bordercolor="#FF3A3F4A" bordersize="1" borderround="5,5" textcolor="#FFB8BEC8"/>
      <DeviceKeyButton name="key_1" float="true" pos="34,10,56,32" text="W" bkcolor="#FF2A2E36"
          bordercolor="#FF3A3F4A" bordersize="1" borderround="5,5" textcolor="#FFE4E7EC"/>
      <DeviceKeyButton name="key_2" float="true" pos="58,10,130,32" text="Backspace"
          bkcolor="#FF2A2E36" bordercolor="#FF3A3F4A" bordersize="1" borderround="5,5"
          textcolor="#FFE4E7EC"/>
      <DeviceKeyButton name="key_3" float="true" pos="10,40,170,62" bkcolor="#FF2A2E36"
          bordercolor="#FF3A3F4A" bordersize="1" borderround="5,5"/>
      <DeviceKeyButton name="light_0" float="true" pos="180,12,186,18"/>
      <DeviceKeyButton name="light_1" float="true" pos="180,44,186,50"/>
    </SelectPanel>
  </VerticalLayout>
</VerticalLayout>)";

// One window's tree painted on an image of its own, as the window paints:
// over what was asked to repaint, and again when a paint asked for more.
struct Window {
    // `retains`: as a window's backing store, the image keeps what the last
    // paint left, and the paint says so.
    explicit Window(bool keeps, bool retains = false)
        : keeps(keeps), retains(retains), image(kWidth, kHeight, QImage::Format_RGB32) {
        RegisterPictureControls(ui.context.Factory());
        ui.Show(kLayout, {kWidth, kHeight});
        ui.manager.Layout();
        for (int i = 0; i < 4; ++i) {
            keys.push_back(ui.Find<CDeviceKeyButtonUI>("key_" + std::to_string(i)));
        }
        for (int i = 0; i < 2; ++i) {
            keys.push_back(ui.Find<CDeviceKeyButtonUI>("light_" + std::to_string(i)));
        }
        image.fill(Qt::black);
        ui.host.invalidated.clear();
        Paint({0, 0, kWidth, kHeight});
    }

    void Paint(Rect dirty) {
        const QRect area(dirty.left, dirty.top, dirty.Width(), dirty.Height());
        // What a widget's paint event limits its painter to.
        image.paintEngine()->setSystemClip(QRegion(area));
        {
            QPainter painter(&image);
            ui::QtCanvas canvas(painter, images, ui.context, 1.0, keeps ? &kept : nullptr);
            canvas.SetDeviceRetained(retains && painted);
            ui.manager.Paint(canvas, dirty);
        }
        image.paintEngine()->setSystemClip(QRegion());
        painted = true;
    }

    void Settle() {
        for (int round = 0; round < 3 && !ui.host.invalidated.empty(); ++round) {
            Rect dirty;
            for (const Rect& r : ui.host.invalidated) dirty = dirty.United(r);
            ui.host.invalidated.clear();
            Paint(dirty);
        }
    }

    bool keeps;
    bool retains;
    bool painted = false;
    HeadlessUi ui;
    ui::QtImageCache images;
    ui::QtKeptPictures kept;
    QImage image;
    std::vector<CDeviceKeyButtonUI*> keys;
};

class KeptPictureGui : public ::testing::TestWithParam<bool> {};

// Copied over the paint, or written into what the last paint left.
TEST_P(KeptPictureGui, KeptAndComposedLooksExactlyAsPaintedWhole) {
    App();
    Window kept(true, GetParam());
    Window whole(false);
    std::mt19937 random(7);
    std::vector<uint32_t> dimmed(kept.keys.size());
    for (int frame = 0; frame < 24; ++frame) {
        SCOPED_TRACE(frame);
        for (std::size_t k = 0; k < kept.keys.size(); ++k) {
            uint32_t colour = random() & 0xFFFFFF;
            // Opaque, translucent for one frame, or for a few frames the
            // same translucence in changing colours (a dimmed effect).
            if (frame % 8 == 4) dimmed[k] = 1 + random() % 254;
            uint32_t opacity = frame % 8 >= 4 ? dimmed[k] : frame % 3 == 0 ? random() % 256 : 255;
            // Now and then a light goes out and comes back: a new shape.
            const bool lit = !(frame % 7 == 3 && k == 1);
            kept.keys[k]->SetLightState(colour, opacity, lit);
            whole.keys[k]->SetLightState(colour, opacity, lit);
        }
        if (frame == 12) {  // something else changes too
            kept.keys[1]->SetText("Q");
            whole.keys[1]->SetText("Q");
        }
        kept.Settle();
        whole.ui.host.invalidated.clear();
        whole.Paint({0, 0, kWidth, kHeight});
        ASSERT_TRUE(kept.image == whole.image);
    }
    EXPECT_EQ(kept.kept.Size(), 1u) << "the picture was kept";
}

INSTANTIATE_TEST_SUITE_P(Device, KeptPictureGui, ::testing::Bool());

// The pixel as stored (premultiplied where the format is).
uint32_t& Raw(QImage& image, int x, int y) {
    return reinterpret_cast<uint32_t*>(image.scanLine(y))[x];
}

TEST(KeptPictureGui, SourceOverIsRoundedAsQtsPainter) {
    App();
    std::mt19937 random(11);
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage dest(64, 64, format);
        QImage source(64, 64, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const uint32_t d = random();
                Raw(dest, x, y) =
                    format == QImage::Format_RGB32 ? (d | 0xFF000000u) : qPremultiply(d);
                // Every alpha, the edges 0 and 255 often.
                uint32_t s = random();
                if (x % 8 == 0) s &= 0x00FFFFFFu;
                if (x % 8 == 1) s |= 0xFF000000u;
                Raw(source, x, y) = qPremultiply(s);
            }
        }
        QImage painted = dest.copy();
        {
            QPainter painter(&painted);
            painter.drawImage(0, 0, source);
        }
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                ASSERT_EQ(ui::SourceOver(Raw(source, x, y), Raw(dest, x, y)), Raw(painted, x, y))
                    << x << "," << y << " in format " << format;
            }
        }
    }
}

}  // namespace
}  // namespace halvorn
