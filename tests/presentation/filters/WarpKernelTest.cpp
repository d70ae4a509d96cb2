#include "FilterFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace presentation::filters;
using namespace presentation::filters::test;

TEST(WarpKernels, NoStrengthIsTheIdentity)
{
    const QImage photo = noise(41, 29, 31);
    const std::pair<const char*, Setting> neutral[] = {
        {"Ripple", {"Amplitude", 0}},
        {"Magnify", {"Magnification", 1}},
        {"Swirl", {"SpiralStrength", 0}},
    };
    for (const auto& [name, setting] : neutral) {
        SCOPED_TRACE(name);
        EXPECT_EQ(apply(name, photo, {setting}), photo);
    }
}

TEST(WarpKernels, SwirlThereAndBackIsNearlyTheSame)
{
    const QImage photo = smooth(120, 90);
    for (double s : {20.0, -45.0, 70.0}) {
        SCOPED_TRACE(s);
        const QImage there = apply("Swirl", photo, {{"SpiralStrength", s}});
        EXPECT_GT(meanDifference(there, photo), 2);
        const QImage back = apply("Swirl", there, {{"SpiralStrength", -s}});
        EXPECT_LT(meanDifference(back, photo), 1.0);
        // The corners are outside the whirl and never move.
        EXPECT_EQ(there.pixel(0, 0), photo.pixel(0, 0));
        EXPECT_EQ(there.pixel(119, 89), photo.pixel(119, 89));
    }
}

TEST(WarpKernels, MagnifyEnlargesInsideTheLensOnly)
{
    const QImage photo = noise(61, 41, 32);
    const QImage out = apply("Magnify", photo, {{"Radius", 0.5}, {"Magnification", 3}});
    // Lens: centre (30, 20), radius half of half the shorter side = 10.25 pixels.
    int changed = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 61; ++x) {
            const double r = std::hypot(x - 30, y - 20);
            if (r >= 10.25)
                ASSERT_EQ(out.pixel(x, y), photo.pixel(x, y)) << x << "," << y;
            else if (out.pixel(x, y) != photo.pixel(x, y))
                ++changed;
        }
    EXPECT_GT(changed, 250);
    // Three times larger: the pixel 3 steps right of the centre shows the one 1 step right.
    EXPECT_EQ(out.pixel(33, 20), photo.pixel(31, 20));
    EXPECT_EQ(out.pixel(30, 20), photo.pixel(30, 20));
}

TEST(WarpKernels, WaveMovesRowsSidewaysOnly)
{
    // Colour by row alone: sideways moves change nothing.
    QImage rows(50, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 50; ++x)
            rows.setPixel(x, y, qRgb(y * 4, 255 - y * 4, 7));
    EXPECT_EQ(apply("Wave", rows, {{"WaveSize", 32}, {"Phase", 0.3}}), rows);

    // Colour by column: row 0 sits where the wave crosses zero and stays; a quarter period
    // down, rows move by an eighth of the wavelength (4 pixels for 32).
    const QImage columns = noise(50, 64, 33);
    const QImage out = apply("Wave", columns, {{"WaveSize", 32}, {"Phase", 0}});
    for (int x = 0; x < 50; ++x) {
        EXPECT_EQ(out.pixel(x, 0), columns.pixel(x, 0));
        if (x + 4 < 50) {
            EXPECT_EQ(out.pixel(x, 8), columns.pixel(x + 4, 8));
        }
    }
}

TEST(WarpKernels, RippleKeepsTheCentreAndMovesRings)
{
    const QImage photo = noise(60, 60, 34);
    const QImage out = apply("Ripple", photo, {{"Amplitude", 1}});
    EXPECT_GT(meanDifference(out, photo), 10);
    const QImage centre = apply("Ripple", constant(60, 60, qRgb(9, 99, 199)), {{"Amplitude", 1}});
    EXPECT_EQ(centre, constant(60, 60, qRgb(9, 99, 199)));
}
