/*
 * Tests the DPI-dependent helpers and the startup globals. ScaleByDpi and ScaleImageList read the
 * global ScreenPixelsPerInch, which the tests set directly before each call. ResizeBitmap fits an
 * image, or a pixmap, into a given size, either keeping its shape or centring it on a transparent
 * square. InitAppCoreGlobals picks an installed font family and sets the logical DPI.
 */
#include "frame/AppCore.h"
#include "frame/ImageList.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPixmap>

namespace qs {
namespace {

TEST(AppCoreScaling, ScaleByDpiRoundsHalvesToEven)
{
    const struct {
        int dpi, value, expected;
    } cases[] = {
        {144, 21, 32}, {144, 15, 22}, {144, 16, 24}, {144, 0, 0},  {144, -21, -32}, {144, -15, -22},
        {120, 21, 26}, {120, 10, 12}, {120, 2, 2},   {96, 21, 21}, {192, 21, 42},
    };
    for (const auto& c : cases) {
        ScreenPixelsPerInch = c.dpi;
        EXPECT_EQ(ScaleByDpi(c.value), c.expected) << c.value << " at " << c.dpi << " DPI";
    }
}

QImage solid(int w, int h, QImage::Format format = QImage::Format_ARGB32)
{
    // An opaque fill lets the alpha checks show where the picture lies after resizing.
    QImage img(w, h, format);
    img.fill(QColor(200, 40, 40));
    return img;
}

TEST(AppCoreScaling, ResizeBitmapKeepsProportionsWithIntegerCeiling)
{
    const struct {
        int w, h, size;
        bool square;
        QSize expected;
    } cases[] = {
        {10, 40, 20, false, {5, 20}},  {30, 10, 20, false, {20, 7}}, // 6.67 rounds up
        {9, 11, 77, false, {63, 77}}, // 9 / 11 * 77 is 63 exactly; floating point made it 64
        {16, 16, 19, false, {19, 19}}, {10, 40, 20, true, {20, 20}}, {40, 10, 20, true, {20, 20}},
    };
    for (const auto& c : cases) {
        QImage img = solid(c.w, c.h);
        ResizeBitmap(img, c.size, c.square);
        EXPECT_EQ(img.size(), c.expected) << c.w << "x" << c.h << " to " << c.size;
        EXPECT_EQ(img.format(), QImage::Format_ARGB32);
    }
}

TEST(AppCoreScaling, ResizeBitmapSquareCentresAlongShorterSide)
{
    // 10 x 40 to 20: a 5 x 20 image at x offset 8 (7.5 rounds to the even 8).
    QImage portrait = solid(10, 40);
    ResizeBitmap(portrait, 20, true);
    for (int x = 0; x < 20; ++x) {
        // Columns 8 to 12 hold the 5-pixel-wide picture, and the padding on both sides is
        // transparent.
        const bool inside = x >= 8 && x < 13;
        EXPECT_EQ(qAlpha(portrait.pixel(x, 10)), inside ? 255 : 0) << "x=" << x;
    }
    // The top and bottom rows of the middle column are opaque, so the picture spans the full
    // height.
    EXPECT_EQ(qAlpha(portrait.pixel(10, 0)), 255);
    EXPECT_EQ(qAlpha(portrait.pixel(10, 19)), 255);

    // 40 x 10 to 20: a 20 x 5 image at y offset 8.
    QImage landscape = solid(40, 10);
    ResizeBitmap(landscape, 20, true);
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(qAlpha(landscape.pixel(10, y)), (y >= 8 && y < 13) ? 255 : 0) << "y=" << y;
}

TEST(AppCoreScaling, ResizeBitmapIgnoresSizeBelowOneAndKeepsPixmapsWorking)
{
    QImage img = solid(10, 40);
    // A size below one leaves the image as it was.
    ResizeBitmap(img, 0, true);
    EXPECT_EQ(img.size(), QSize(10, 40));

    QPixmap pix = QPixmap::fromImage(solid(10, 40, QImage::Format_RGB32));
    // The pixmap form keeps the proportions too: 10×40 to 20 gives 5×20, from an RGB32 source.
    ResizeBitmap(pix, 20, false);
    EXPECT_EQ(pix.size(), QSize(5, 20));
}

TEST(AppCoreScaling, ScaleImageListOnlyAboveOneHundredTwentyDpi)
{
    const struct {
        int dpi, expectedSize;
    } cases[] = {{96, 16}, {120, 16}, {144, 19}, {192, 26}};
    for (const auto& c : cases) {
        ImageList list(16, 16);
        list.add(solid(16, 16));
        list.add(solid(16, 16));
        // The DPI is set after the list is filled, so the scaling reads it at the ScaleImageList
        // call.
        ScreenPixelsPerInch = c.dpi;
        ScaleImageList(list);
        EXPECT_EQ(list.width(), c.expectedSize) << c.dpi;
        EXPECT_EQ(list.height(), c.expectedSize) << c.dpi;
        ASSERT_EQ(list.count(), 2) << c.dpi;
        const QImage cell = list.image(1);
        EXPECT_EQ(cell.size(), QSize(c.expectedSize, c.expectedSize));
        // The picture fills the new cell, not just its old 16 x 16 corner.
        EXPECT_EQ(qAlpha(cell.pixel(c.expectedSize - 1, c.expectedSize - 1)), 255) << c.dpi;
    }
}

TEST(AppCoreGlobals, FontFallsBackToAnInstalledFamily)
{
    // With no family given, an installed one is chosen. A named installed family is kept as it is,
    // and an unknown name falls back to an installed family.
    InitAppCoreGlobals();
    EXPECT_TRUE(QFontDatabase::hasFamily(SuiteFontName)) << SuiteFontName.toStdString();

    const QString installed = QFontDatabase::families().value(0);
    ASSERT_FALSE(installed.isEmpty());
    InitAppCoreGlobals(installed);
    EXPECT_EQ(SuiteFontName, installed);

    InitAppCoreGlobals(QStringLiteral("No Such Font Family 7f3a"));
    EXPECT_TRUE(QFontDatabase::hasFamily(SuiteFontName)) << SuiteFontName.toStdString();
}

TEST(AppCoreGlobals, ScreenDpiIsTheLogicalDpi)
{
    // Zeroing first shows that the value is set by InitAppCoreGlobals, not left over from an
    // earlier test.
    ScreenPixelsPerInch = 0;
    InitAppCoreGlobals();
    // Offscreen reports 96 logical DPI; the device-pixel ratio is Qt's business.
    EXPECT_EQ(ScreenPixelsPerInch, 96);
}

} // namespace
} // namespace qs
