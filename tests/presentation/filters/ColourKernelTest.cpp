/*
 * Checks the colour filters, which are called by name with their parameters. Rows of hand-picked
 * pixels are compared with exact expected colours, and noise or ramps cover properties such as a
 * reversible change or a fixed number of levels. The band filter differs in that its result
 * depends on the pixel's row, so it gets a tall white picture instead.
 */
#include "FilterFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace presentation::filters;
using namespace presentation::filters::test;

namespace {

// Builds a picture one pixel high in the premultiplied format, so callers give colour channels no
// larger than the alpha, as in qRgba(40, 30, 20, 100).
QImage row(std::initializer_list<QRgb> pixels)
{
    QImage image(int(pixels.size()), 1, QImage::Format_ARGB32_Premultiplied);
    int x = 0;
    for (QRgb p : pixels)
        image.setPixel(x++, 0, p);
    return image;
}

QRgb pixel(const QImage& image, int x)
{
    return image.pixel(x, 0);
}

} // namespace

TEST(ColourKernels, InvertGivesTheComplementAndTwiceGivesThePictureBack)
{
    const QImage picture = row({qRgb(10, 20, 30), qRgb(0, 0, 0), qRgb(255, 128, 1),
                                qRgba(40, 30, 20, 100), qRgba(0, 0, 0, 0)});
    const QImage once = apply("Invert", picture);
    EXPECT_EQ(pixel(once, 0), qRgb(245, 235, 225));
    EXPECT_EQ(pixel(once, 1), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(once, 2), qRgb(0, 127, 254));
    // Premultiplied: the inverse colour at the same coverage.
    EXPECT_EQ(once.pixel(3, 0) >> 24, 100u);
    // Going there and back also covers the colours of the translucent pixel, of which only the
    // alpha was checked above, and the fully transparent one, which must return to all zeros.
    EXPECT_EQ(apply("Invert", once), picture);
    const QImage photo = noise(64, 48, 11);
    EXPECT_EQ(apply("Invert", apply("Invert", photo)), photo);
}

TEST(ColourKernels, ContrastAndBrightnessOnKnownPixels)
{
    const QImage picture = row({qRgb(100, 200, 0), qRgb(255, 128, 30)});
    // c' = (c - 127.5) * contrast + 127.5 + 255 * brightness, rounded and clamped.
    struct Case {
        double brightness, contrast;
        QRgb first, second;
    };
    // With contrast 1.5, 100 becomes -27.5 * 1.5 + 127.5 = 86.25, so 86, while 0 becomes -63.75
    // and is clamped to 0. Brightness 0.2 adds 51, so 200 becomes 251. Contrast 0 leaves 127.5 for
    // each channel, which rounds to 128.
    const Case cases[] = {
        {0, 1, qRgb(100, 200, 0), qRgb(255, 128, 30)},
        {0.2, 1, qRgb(151, 251, 51), qRgb(255, 179, 81)},
        {-1, 1, qRgb(0, 0, 0), qRgb(0, 0, 0)},
        {0, 1.5, qRgb(86, 236, 0), qRgb(255, 128, 0)},
        {0, 0, qRgb(128, 128, 128), qRgb(128, 128, 128)},
        {1, 1, qRgb(255, 255, 255), qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.brightness) + " " + std::to_string(c.contrast));
        const QImage out =
            apply("Contrast", picture, {{"Brightness", c.brightness}, {"Contrast", c.contrast}});
        EXPECT_EQ(pixel(out, 0), c.first);
        EXPECT_EQ(pixel(out, 1), c.second);
    }
}

TEST(ColourKernels, HueTurnsTheColourWheel)
{
    const QImage picture = row({qRgb(255, 0, 0), qRgb(128, 128, 128), qRgb(0, 0, 255)});
    struct Case {
        double hue;
        QRgb red, blue;
    };
    // A value of 1 is half a turn, so 2/3 is 120 degrees and takes red to green and blue to red.
    // The negative value turns the other way, and 1 and -1 meet at the same colours.
    const Case cases[] = {
        {0, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {2.0 / 3, qRgb(0, 255, 0), qRgb(255, 0, 0)}, // a third of a turn
        {-2.0 / 3, qRgb(0, 0, 255), qRgb(0, 255, 0)},
        {1, qRgb(0, 255, 255), qRgb(255, 255, 0)}, // half a turn
        {-1, qRgb(0, 255, 255), qRgb(255, 255, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hue);
        const QImage out = apply("HueAdjust", picture, {{"Hue", c.hue}});
        EXPECT_EQ(pixel(out, 0), c.red);
        EXPECT_EQ(pixel(out, 1), qRgb(128, 128, 128)); // grey has no hue
        EXPECT_EQ(pixel(out, 2), c.blue);
    }
}

TEST(ColourKernels, HueThereAndBackIsNearlyTheSame)
{
    const QImage photo = noise(50, 40, 12);
    for (double h : {0.13, 0.5, -0.77}) {
        SCOPED_TRACE(h);
        const QImage there = apply("HueAdjust", photo, {{"Hue", h}});
        // Makes sure the hue really moved; a filter that did nothing would pass the way back as
        // well. The tolerance of 2 below allows for rounding to whole bytes in both passes.
        EXPECT_GT(meanDifference(there, photo), 10);
        EXPECT_LE(maxDifference(apply("HueAdjust", there, {{"Hue", -h}}), photo), 2);
    }
}

TEST(ColourKernels, ToonLeavesAtMostLevelsPerChannelIncludingBlackAndWhite)
{
    // Red runs through each value from 0 to 255 once, so the number of different reds in the
    // result is the number of levels the filter can produce.
    QImage ramp(256, 1, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 256; ++x)
        ramp.setPixel(x, 0, qRgb(x, 255 - x, (x * 7) % 256));
    for (int levels : {3, 4, 7, 15}) {
        SCOPED_TRACE(levels);
        const QImage out = apply("Toon", ramp, {{"Levels", double(levels)}});
        std::set<int> reds;
        for (int x = 0; x < 256; ++x)
            reds.insert(qRed(out.pixel(x, 0)));
        EXPECT_EQ(int(reds.size()), levels);
        // A set is kept in ascending order, so its first and last elements are the darkest and
        // lightest red. With 3 levels that leaves a single value in between.
        EXPECT_EQ(*reds.begin(), 0);
        EXPECT_EQ(*reds.rbegin(), 255);
    }
}

TEST(ColourKernels, BandsDarkenRowsByTheirPlaceOnTheBand)
{
    const QImage white = constant(3, 100, qRgb(255, 255, 255));
    EXPECT_EQ(apply("Bands", white, {{"BandDensity", 0}}), white);
    const QImage out = apply("Bands", white, {{"BandDensity", 1}});
    // One band: rows near the top and bottom stay light, the middle row is half as bright.
    EXPECT_GE(qRed(out.pixel(1, 0)), 253);
    // Half of 255 is 127.5; the tolerance leaves room because with 100 rows no row lies exactly in
    // the middle.
    EXPECT_NEAR(qRed(out.pixel(1, 50)), 128, 2);
    EXPECT_GE(qRed(out.pixel(1, 99)), 253);
    // The darkening may depend on the row only, so the two outer columns have to agree all the way
    // down.
    for (int y = 0; y < 100; ++y)
        EXPECT_EQ(out.pixel(0, y), out.pixel(2, y)) << "row " << y << " is not uniform";
}
