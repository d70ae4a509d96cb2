/*
 * Checks the two sketch filters by rules that any pencil-like drawing should meet, without stored
 * reference pictures. Flat areas must come out pure white, edges must leave grey marks, and a
 * larger brushSize must mark more pixels. The last two rules use the same dark square in the
 * middle of a light page.
 */
#include "FilterFixtures.h"

#include <gtest/gtest.h>

using namespace presentation::filters;
using namespace presentation::filters::test;

namespace {

// A dark square on a light page.
QImage square()
{
    QImage image = constant(40, 40, qRgb(230, 230, 230));
    for (int y = 15; y < 25; ++y)
        for (int x = 15; x < 25; ++x)
            image.setPixel(x, y, qRgb(20, 40, 60));
    return image;
}

bool isGrey(QRgb p)
{
    return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
}

} // namespace

TEST(SketchKernels, FlatPicturesBecomeWhitePaper)
{
    const QImage white = constant(21, 17, qRgb(255, 255, 255));
    for (const char* name : {"PencilStroke", "PaperSketch"})
        for (QRgb colour : {qRgb(0, 0, 0), qRgb(90, 160, 30), qRgb(255, 255, 255)})
            for (double size : {1.0, 4.5, 10.0}) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(size));
                EXPECT_EQ(apply(name, constant(21, 17, colour), {{"brushSize", size}}), white);
            }
}

TEST(SketchKernels, EdgesLeaveGreyStrokesAndFarAreasStayWhite)
{
    const QImage picture = square();
    for (const char* name : {"PencilStroke", "PaperSketch"}) {
        SCOPED_TRACE(name);
        const QImage out = apply(name, picture, {{"brushSize", 2}});
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_TRUE(isGrey(out.pixel(x, y))) << x << "," << y;
        // This pixel is 13 columns and 13 rows from the square, well out of reach of a brush of 2.
        EXPECT_EQ(out.pixel(2, 2), qRgb(255, 255, 255));
        // The square covers columns 15 to 24, so these are its outermost columns, half way down.
        // Red alone is enough, as every pixel was just found to be grey.
        EXPECT_LT(qRed(out.pixel(15, 20)), 200); // on the square's left edge
        EXPECT_LT(qRed(out.pixel(24, 20)), 200); // and its right edge
    }
}

TEST(SketchKernels, AWiderBrushDrawsWiderStrokes)
{
    const QImage picture = square();
    for (const char* name : {"PencilStroke", "PaperSketch"}) {
        SCOPED_TRACE(name);
        auto darkPixels = [&](double size) {
            const QImage out = apply(name, picture, {{"brushSize", size}});
            int dark = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    dark += qRed(out.pixel(x, y)) < 250;
            return dark;
        };
        EXPECT_LT(darkPixels(1), darkPixels(5));
    }
}
