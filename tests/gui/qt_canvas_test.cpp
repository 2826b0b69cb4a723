/*
 * Paints with QtCanvas onto a transparent 60 by 60 ARGB image and checks the resulting pixels:
 * fills, borders, image sources, nine-patches, masks, tints, tiling, clips, text, and pie slices.
 * Each test writes the small images it needs into a temporary skin folder, draws through canvas_,
 * and reads pixels with At, which ends the painter first. Other tests build their own painter and
 * canvas to compare kept texts, tinted shapes and lit keys with Qt's own drawing of the same
 * thing. Separate tests check the alignment flag mapping and whether the colour palette shades
 * smoothly.
 */
#include "platform/ui/qt/qt_canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "platform/ui/controls/color_palette.h"
#include "platform/ui/qt/qt_text_cache.h"
#include "platform/ui/ui_context.h"
#include "tests/gui/gui_support.h"
#include "tests/support/profile_test_files.h"

namespace halvorn::ui {
namespace {

using gui_test::App;

// ARGB colours. kNone is fully transparent, which is what any pixel left unpainted on the cleared
// target reads.
constexpr QRgb kNone = 0x00000000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kMagenta = 0xFFFF00FF;

// Only the file is set, so every other ImageSpec field keeps its default and each test turns on
// just the feature it checks.
ImageSpec Image(std::string file) {
    ImageSpec image;
    image.file = std::move(file);
    return image;
}

// Paints on a transparent 60 x 60 image with a skin folder of small images.
class QtCanvasTest : public ::testing::Test {
protected:
    // The target is cleared to transparent so that unpainted pixels read kNone. canvas_ is
    // declared after painter_, so it is destroyed before the painter it holds.
    QtCanvasTest() : target_(60, 60, QImage::Format_ARGB32) {
        App();
        target_.fill(Qt::transparent);
        context_.SetSkinFolder(skin_.Path());
        painter_ = std::make_unique<QPainter>(&target_);
        canvas_ = std::make_unique<QtCanvas>(*painter_, images_, context_, 1.0);
    }

    // Ends painting and gives the pixel.
    QRgb At(int x, int y) {
        // Pixels are only reliable once the painter has ended. The isActive guard lets At be
        // called many times, but anything drawn through canvas_ after the first At is lost, so
        // tests draw everything before reading.
        if (painter_->isActive()) painter_->end();
        return target_.pixel(x, y);
    }

    // A w x h image whose pixels `colour(x, y)` gives, saved in the skin folder.
    template <typename F>
    void MakeImage(const std::string& name, int w, int h, F colour) {
        // The format keeps alpha, so a colour function can return transparent pixels. A failed
        // save ends only this helper; its ASSERT does not stop the calling test.
        QImage image(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) image.setPixel(x, y, colour(x, y));
        }
        ASSERT_TRUE(image.save(QString::fromStdString((skin_ / name).string())));
    }

    test::TempDir skin_;
    UiContext context_;
    QtImageCache images_;
    QImage target_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<QtCanvas> canvas_;
};

TEST_F(QtCanvasTest, FillsInArgbAndTreatsAlphaZeroAsNone) {
    canvas_->FillRect({0, 0, 10, 10}, 0xFF336699);
    // Alpha zero draws nothing even with white channels. The gradient runs from row 20 to row 39,
    // the last row inside the exclusive bottom edge at 40.
    canvas_->FillRect({20, 0, 30, 10}, 0x00FFFFFF);
    canvas_->FillGradient({0, 20, 10, 40}, kRed, kBlue);
    EXPECT_EQ(At(5, 5), 0xFF336699u);
    EXPECT_EQ(At(25, 5), kNone);
    EXPECT_GT(qRed(At(5, 20)), 240) << "a gradient starts at its top colour";
    EXPECT_LT(qBlue(At(5, 20)), 15);
    EXPECT_GT(qBlue(At(5, 39)), 200);
    EXPECT_LT(qRed(At(5, 39)), 50);
}

TEST_F(QtCanvasTest, ABorderStaysInsideItsRectangle) {
    // A 2-pixel border is drawn inside the exclusive bounds {10,10,30,30}. Rows and columns 10 to
    // 11 and 28 to 29 are red, while 9, 30 and the centre stay clear.
    canvas_->DrawBorder({10, 10, 30, 30}, 2, kRed, {});
    EXPECT_EQ(At(10, 10), kRed);
    EXPECT_EQ(At(11, 20), kRed);
    EXPECT_EQ(At(29, 29), kRed);
    EXPECT_EQ(At(9, 9), kNone);
    EXPECT_EQ(At(30, 30), kNone);
    EXPECT_EQ(At(20, 20), kNone);
}

TEST_F(QtCanvasTest, ASourceRectangleShowsThatPartOfTheImage) {
    // Quadrants: red, blue / green, white.
    MakeImage("quads.png", 4, 4, [](int x, int y) {
        return y < 2 ? (x < 2 ? kRed : kBlue) : (x < 2 ? kGreen : kWhite);
    });
    ImageSpec image = Image("quads.png");
    // The source {2,0,4,2} is the top-right 2 by 2 quadrant, which is all blue. Stretched over 20
    // by 20 it makes every covered pixel blue.
    image.source = Rect{2, 0, 4, 2};
    ASSERT_TRUE(canvas_->DrawImage({0, 0, 20, 20}, image));
    EXPECT_EQ(At(0, 0), kBlue);
    EXPECT_EQ(At(19, 19), kBlue);
    EXPECT_EQ(At(20, 20), kNone);
}

TEST_F(QtCanvasTest, NinePatchCornersKeepTheirSizeAndAHoleLeavesTheMiddle) {
    // 9 x 9: 3-pixel red corners, green edges, a blue middle.
    MakeImage("frame.png", 9, 9, [](int x, int y) {
        const bool edgeX = x < 3 || x >= 6, edgeY = y < 3 || y >= 6;
        return edgeX && edgeY ? kRed : edgeX || edgeY ? kGreen : kBlue;
    });
    ImageSpec image = Image("frame.png");
    // The 3-pixel corners keep their size when stretched to 60 by 30, so (4,4) already lies in the
    // middle. The second draw sets hole, which leaves the middle unpainted.
    image.corner = Rect{3, 3, 3, 3};
    ASSERT_TRUE(canvas_->DrawImage({0, 0, 60, 30}, image));
    image.hole = true;
    ASSERT_TRUE(canvas_->DrawImage({0, 30, 60, 60}, image));
    EXPECT_EQ(At(2, 2), kRed);
    EXPECT_EQ(At(57, 27), kRed);
    EXPECT_EQ(At(30, 1), kGreen) << "the top edge stretches along";
    EXPECT_EQ(At(1, 15), kGreen);
    EXPECT_EQ(At(4, 4), kBlue) << "the corner did not grow";
    EXPECT_EQ(At(30, 15), kBlue);
    EXPECT_EQ(At(1, 31), kRed);
    EXPECT_EQ(At(30, 45), kNone) << "the hole";
}

TEST_F(QtCanvasTest, MaskFadeAndTintChangeWhatIsShown) {
    MakeImage("masked.png", 2, 1, [](int x, int) { return x == 0 ? kMagenta : kWhite; });
    ImageSpec masked = Image("masked.png");
    // Pixels in the mask colour come out transparent. The tinted copy also carries the mask, so
    // its left half stays clear while the white half turns green.
    masked.mask = 0xFFFF00FF;
    ASSERT_TRUE(canvas_->DrawImage({0, 0, 20, 10}, masked));

    MakeImage("white.png", 1, 1, [](int, int) { return kWhite; });
    ImageSpec faded = Image("white.png");
    faded.fade = 128;
    ASSERT_TRUE(canvas_->DrawImage({0, 20, 10, 30}, faded));
    ImageSpec tinted = masked;
    tinted.tint = 0xFF00FF00;
    tinted.tintOpacity = 255;
    tinted.lit = true;
    ASSERT_TRUE(canvas_->DrawImage({0, 40, 20, 50}, tinted));

    EXPECT_EQ(At(2, 5), kNone) << "the mask colour is transparent";
    EXPECT_EQ(At(15, 5), kWhite);
    EXPECT_NEAR(qAlpha(At(5, 25)), 128, 2);
    EXPECT_EQ(At(15, 45), kGreen) << "the shape in the tint colour";
    EXPECT_EQ(At(2, 45), kNone) << "the tint keeps the shape";
}

TEST_F(QtCanvasTest, TilingRepeatsTheImageInsteadOfStretchingIt) {
    MakeImage("stripe.png", 2, 1, [](int x, int) { return x == 0 ? kRed : kBlue; });
    ImageSpec tiled = Image("stripe.png");
    // A 2-pixel stripe repeats across 10 pixels instead of stretching. Even columns are red and
    // odd columns blue, so column 8 is red and column 9 is blue.
    tiled.xtiled = true;
    ASSERT_TRUE(canvas_->DrawImage({0, 0, 10, 4}, tiled));
    EXPECT_EQ(At(0, 0), kRed);
    EXPECT_EQ(At(1, 3), kBlue);
    EXPECT_EQ(At(8, 0), kRed);
    EXPECT_EQ(At(9, 2), kBlue);
    EXPECT_EQ(At(10, 0), kNone);
}

TEST_F(QtCanvasTest, AnImageThatCannotBeLoadedDrawsNothing) {
    // A missing file and a file that is not a picture both return false and leave the target
    // untouched.
    EXPECT_FALSE(canvas_->DrawImage({0, 0, 60, 60}, Image("common\\none.png")));
    test::WriteText(skin_ / "broken.png", "not a picture");
    EXPECT_FALSE(canvas_->DrawImage({0, 0, 60, 60}, Image("broken.png")));
    EXPECT_EQ(At(30, 30), kNone);
}

TEST_F(QtCanvasTest, ClipsNestAndEndWithTheirPop) {
    canvas_->PushClip({0, 0, 30, 30});
    canvas_->PushClip({20, 20, 50, 50});
    canvas_->FillRect({0, 0, 60, 60}, kRed);
    canvas_->PopClip();
    canvas_->FillRect({0, 0, 60, 10}, kBlue);
    canvas_->PopClip();
    // After the inner pop only {0,0,30,30} clips, so the blue band stops at x 30. The extra pop is
    // ignored, and the green band then spans the full width.
    canvas_->PopClip();  // one too many changes nothing
    canvas_->FillRect({0, 50, 60, 60}, kGreen);
    EXPECT_EQ(At(25, 25), kRed);
    EXPECT_EQ(At(35, 35), kNone) << "outside the outer clip";
    EXPECT_EQ(At(10, 25), kNone) << "outside the inner clip";
    EXPECT_EQ(At(5, 5), kBlue);
    EXPECT_EQ(At(40, 5), kNone);
    EXPECT_EQ(At(40, 55), kGreen);
}

TEST_F(QtCanvasTest, TextIsDrawnInsideItsRectangleInItsColour) {
    FontSpec font;
    font.face = "DejaVu Sans";
    font.size = 14;
    // Three W's measure wider than twice one W, and the height is at least the font size.
    const Size one = canvas_->MeasureText("W", font);
    const Size three = canvas_->MeasureText("WWW", font);
    EXPECT_GT(one.cx, 0);
    EXPECT_GT(three.cx, 2 * one.cx);
    EXPECT_GE(one.cy, 14);
    canvas_->DrawText({0, 0, 60, 20}, "WWW", font, kRed,
                      text_align::kCenter | text_align::kVCenter | text_align::kSingleLine);
    painter_->end();
    // Painted pixels are counted above and below row 20. Only fully opaque pixels must be exactly
    // red, because antialiased edges carry partial alpha.
    int inside = 0, outside = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (qAlpha(target_.pixel(x, y)) == 0) continue;
            (y < 20 ? inside : outside) += 1;
            if (qAlpha(target_.pixel(x, y)) == 255) {
                EXPECT_EQ(target_.pixel(x, y), kRed);
            }
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

// The largest difference of one channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b) {
    // Compares all four channels pixel by pixel. Both images must have the same size, since only
    // a's bounds are walked.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q),
                          qAlpha(p) - qAlpha(q)}) {
                largest = std::max(largest, std::abs(d));
            }
        }
    }
    return largest;
}

// A kept text is copied where it was drawn once: the picture is the one the
// text drawn in place gives, and a text that reaches past its rectangle (a
// long word in a narrow key) is not cut at the rectangle.
TEST_F(QtCanvasTest, AKeptTextLooksAsTheTextDrawnInPlace) {
    FontSpec font;
    font.face = "DejaVu Sans";
    font.size = 11;
    struct Case {
        const char* text;
        Rect rect;
        unsigned align;
    };
    const unsigned centred = text_align::kCenter | text_align::kVCenter | text_align::kSingleLine;
    // "Backspace" gets a rect only 16 pixels wide, so it reaches past its rectangle. "two lines"
    // uses word break in a tall rect.
    for (const Case& c :
         {Case{"Esc", {4, 4, 30, 26}, centred}, Case{"Backspace", {20, 30, 36, 50}, centred},
          Case{"two lines", {2, 2, 40, 58}, text_align::kWordBreak}}) {
        QImage inPlace(60, 60, QImage::Format_RGB32);
        inPlace.fill(0xFF22252C);
        // kept copies the plain background before the text is painted in place, so both pictures
        // start from the same pixels.
        QImage kept = inPlace;
        {
            QPainter painter(&inPlace);
            PaintText(painter, QRect(c.rect.left, c.rect.top, c.rect.Width(), c.rect.Height()),
                      c.text, font, 0xFFE4E7EC, c.align);
        }
        // The first pass lays the text out and keeps it; the second reuses what was kept. Both
        // must stay within one step of the in-place text on every channel.
        for (int twice = 0; twice < 2; ++twice) {
            QImage picture = kept;
            QPainter painter(&picture);
            QtCanvas canvas(painter, images_, context_, 1.0);
            canvas.DrawText(c.rect, c.text, font, 0xFFE4E7EC, c.align);
            painter.end();
            EXPECT_LE(LargestDifference(picture, inPlace), 1) << c.text << " drawn " << twice;
        }
    }
    // Three different texts were drawn twice each, yet the cache holds three entries, so the
    // second draw of each reused the first.
    EXPECT_EQ(images_.Texts().Size(), 3u) << "each text laid out once";
}

// A kept shape is coloured exactly as a "source in" fill of the colour over
// the traced shape colours it, for opaque and translucent colours.
TEST_F(QtCanvasTest, AKeptShapeIsColouredAsASourceInFillWould) {
    for (const QtImageCache::ShapeKey key :
         {QtImageCache::ShapeKey{22, 22, 5, 5, 0}, QtImageCache::ShapeKey{46, 22, 5, 5, 1},
          QtImageCache::ShapeKey{6, 6, 6, 6, 0}}) {
        // The colours include 0x01FFFFFF, with an alpha of 1, so rounding at the faintest
        // translucence must also match the SourceIn fill exactly.
        for (Color color : {0xFF4C9EFFu, 0x80FF8000u, 0xC8102030u, 0x01FFFFFFu}) {
            const QImage* shape = images_.Shape(key);
            ASSERT_NE(shape, nullptr);
            QImage filled = *shape;
            {
                QPainter tint(&filled);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(filled.rect(), QColor::fromRgba(color));
            }
            const QImage* tinted = images_.TintedShape(key, color);
            ASSERT_NE(tinted, nullptr);
            EXPECT_EQ(*tinted, filled)
                << key.width << "x" << key.height << " " << std::hex << color;
        }
    }
}

TEST(QtAlignment, MapsTheSkinsFlagsToQts) {
    struct Case {
        unsigned skin;
        int qt;
    };
    const Case cases[] = {
        {text_align::kLeft | text_align::kTop | text_align::kWordBreak,
         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap},
        {text_align::kCenter | text_align::kVCenter | text_align::kSingleLine,
         Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine},
        {text_align::kRight | text_align::kBottom | text_align::kSingleLine,
         Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine},
    };
    // A single flag set is compared as one int, so an extra or missing Qt flag fails the check.
    for (const Case& c : cases) EXPECT_EQ(ToQtAlignment(c.skin), c.qt) << c.skin;
}

// The largest difference of one colour channel between neighbouring pixels
// of `area`, along x (`dx` 1) or y (`dy` 1).
int LargestStep(const QImage& image, const QRect& area, int dx, int dy) {
    int largest = 0;
    // QRect's right() and bottom() are inclusive, and x + dx stays within them, so neighbours are
    // only compared inside area. Alpha is ignored.
    for (int y = area.top(); y + dy <= area.bottom(); ++y) {
        for (int x = area.left(); x + dx <= area.right(); ++x) {
            const QRgb a = image.pixel(x, y), b = image.pixel(x + dx, y + dy);
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)),
                                std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    }
    return largest;
}

TEST_F(QtCanvasTest, TheColourFieldAndItsBarShadeWithoutSteps) {
    // The lighting panel's picker, as the skin sizes it.
    QImage picture(132, 90, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        QtCanvas canvas(painter, images_, context_, 1.0);
        CColorPaletteUI palette;
        palette.SetBarHeight(12);
        palette.SetSelectColor(0xFFFF00FF);
        palette.SetPos({0, 0, 132, 90}, false);
        palette.DoPaint(canvas, palette.GetPos());
    }
    const char* dir = std::getenv("HALVORN_SCREENSHOT_DIR");
    const std::filesystem::path saved =
        std::filesystem::absolute(dir != nullptr && *dir ? dir : ".") / "colour_field.png";
    if (picture.scaled(528, 360).save(QString::fromStdString(saved.string()))) {
        std::cout << "screenshot: " << saved.string() << "\n";
    }

    // Away from the marker (on the magenta column) and the thumb (at the bar's end).
    const QRect field(0, 0, 100, 74);
    const QRect bar(0, 78, 120, 12);
    // Across the field the hue turns 360 degrees in 132 pixels: at most
    // about 12 a pixel on one channel. Cells of a few pixels jump by 40 and more.
    EXPECT_LE(LargestStep(picture, field, 1, 0), 14);
    EXPECT_LE(LargestStep(picture, field, 0, 1), 6) << "down the field, towards white";
    EXPECT_LE(LargestStep(picture, bar, 1, 0), 4) << "along the brightness bar";
    // And it is a colour field: red at the left, white at the bottom.
    EXPECT_GT(qRed(picture.pixel(0, 0)), 240);
    EXPECT_LT(qGreen(picture.pixel(0, 0)), 20);
    // Row 73 is the field's last row (it is 74 high), close to white, so blue is high there too.
    EXPECT_GT(qBlue(picture.pixel(40, 73)), 235);
    EXPECT_LT(qRed(picture.pixel(1, 84)), 10) << "the bar starts black";
}

// A lit key painted at once looks exactly as its bar and rim painted one
// after the other, over a key cap, in opaque and translucent colours.
TEST_F(QtCanvasTest, ALitKeyLooksAsItsBarAndRimPaintedApart) {
    struct Case {
        Rect key;
        int bar;
        Size round;
    };
    for (const Case& c : {Case{{3, 4, 41, 42}, 3, {5, 5}}, Case{{10, 2, 70, 30}, 2, {8, 6}},
                          Case{{0, 0, 24, 24}, 4, {24, 24}}}) {
        for (Color color : {0xFF4C9EFFu, 0x80FF8000u, 0xC8102030u}) {
            // Both pictures use a premultiplied format and the same background, so the comparison
            // with EXPECT_EQ is exact per stored pixel.
            QImage apart(80, 50, QImage::Format_ARGB32_Premultiplied);
            apart.fill(0xFF22252C);
            QImage atOnce = apart;
            {
                QPainter painter(&apart);
                QtCanvas canvas(painter, images_, context_, 1.0);
                canvas.FillRoundRect(c.key, {5, 5}, 0xFF30343C);
                // The qualified call skips virtual dispatch and runs Canvas's version, painting
                // the bar and the rim one after the other. The override below must give the same
                // pixels.
                canvas.Canvas::DrawKeyLight(c.key, c.bar, c.round, color);
            }
            {
                QPainter painter(&atOnce);
                QtCanvas canvas(painter, images_, context_, 1.0);
                canvas.FillRoundRect(c.key, {5, 5}, 0xFF30343C);
                canvas.DrawKeyLight(c.key, c.bar, c.round, color);
            }
            EXPECT_EQ(atOnce, apart)
                << c.key.Width() << "x" << c.key.Height() << " " << std::hex << color;
        }
    }
}

}  // namespace
}  // namespace halvorn::ui

namespace halvorn::ui {
namespace {

// Angles go clockwise on the screen from the right: a slice from 90 (the
// bottom) sweeping 90 fills the lower left quarter only.
TEST_F(QtCanvasTest, PieSlicesGoClockwiseFromTheRight) {
    canvas_->FillPie({0, 0, 60, 60}, 90, 90, kRed, false);
    EXPECT_EQ(At(15, 45), kRed);   // lower left
    EXPECT_EQ(At(45, 45), kNone);  // lower right
    EXPECT_EQ(At(15, 15), kNone);  // upper left
    EXPECT_EQ(At(45, 15), kNone);  // upper right
}

TEST_F(QtCanvasTest, AFullTurnIsTheWholeDiscAndNoSweepIsNothing) {
    // With a sweep of 0, nothing is drawn anywhere.
    canvas_->FillPie({0, 0, 60, 60}, 0, 0, kGreen, false);
    // A sweep of 360 from 30 covers the whole disc of {10,10,50,50}, including (12,30) near its
    // left edge.
    canvas_->FillPie({10, 10, 50, 50}, 30, 360, kBlue, false);
    EXPECT_EQ(At(30, 30), kBlue);
    EXPECT_EQ(At(12, 30), kBlue);
    EXPECT_EQ(At(2, 2), kNone);
}

}  // namespace
}  // namespace halvorn::ui
