/*
 * Runs the filters that mix a pixel with its neighbours, chosen by name and given their parameters
 * as a map. The inputs are small pictures whose results can be worked out by hand: flat areas, a
 * single white dot and a sharp edge. Noise pictures serve for general properties, such as a
 * stronger blur leaving less contrast.
 */
#include "FilterFixtures.h"

#include <gtest/gtest.h>

using namespace presentation::filters;
using namespace presentation::filters::test;

namespace {

// Mean of the squares minus the square of the mean, taken from green alone. Half 0 and half 255
// gives 32512.5 - 16256.25 = 16256.25, and a flat picture gives 0. The picture must have at least
// one pixel.
double variance(const QImage& image)
{
    double sum = 0, squares = 0;
    const int n = image.width() * image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGreen(image.pixel(x, y));
            sum += g;
            squares += double(g) * g;
        }
    return squares / n - (sum / n) * (sum / n);
}

} // namespace

TEST(BlurKernels, ConstantPicturesStayConstant)
{
    const QRgb colour = qRgba(40, 90, 120, 200); // premultiplied
    const QImage flat = constant(37, 23, colour);
    // The window at amount 10 spans 21 pixels, so it reaches past the border for nearly all rows
    // of this picture. Counting the outside as black, or weights that do not add up to 1, would
    // darken the result.
    for (double amount : {0.01, 1.0, 3.7, 10.0}) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(apply("BoxBlur", flat, {{"BlurAmount", amount}}), flat);
    }
    for (double amount : {0.5, 2.0}) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(apply("Sharpen", flat, {{"Amount", amount}}), flat);
    }
}

TEST(BlurKernels, AnImpulseSpreadsAsABox)
{
    QImage dot = constant(15, 13, qRgb(0, 0, 0));
    // The dot sits in the middle, so its 5 x 5 spread stays clear of the borders and their
    // handling plays no part.
    dot.setPixel(7, 6, qRgb(255, 255, 255));
    const QImage out = apply("BoxBlur", dot, {{"BlurAmount", 2}});
    // 5 x 5 pixels share the dot: 255 / 5 = 51 across, then 51 / 5 = 10.2 down.
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 15; ++x) {
            const bool inside = std::abs(x - 7) <= 2 && std::abs(y - 6) <= 2;
            EXPECT_EQ(out.pixel(x, y), inside ? qRgb(10, 10, 10) : qRgb(0, 0, 0)) << x << "," << y;
        }
}

TEST(BlurKernels, AFractionalAmountWeighsTheEnds)
{
    // The picture is one row high, so the pass down the columns has nothing else to mix in and the
    // numbers come from the pass across.
    QImage dot = constant(9, 1, qRgb(0, 0, 0));
    dot.setPixel(4, 0, qRgb(255, 255, 255));
    const QImage out = apply("BoxBlur", dot, {{"BlurAmount", 0.5}});
    // Weights 1/2 at the centre and 1/4 at each neighbour.
    EXPECT_EQ(qRed(out.pixel(4, 0)), 128);
    // 255 / 4 = 63.75 rounds to 64, just as 255 / 2 = 127.5 gives 128 at the centre.
    EXPECT_EQ(qRed(out.pixel(3, 0)), 64);
    EXPECT_EQ(qRed(out.pixel(5, 0)), 64);
    EXPECT_EQ(qRed(out.pixel(2, 0)), 0);
    EXPECT_EQ(qRed(out.pixel(6, 0)), 0);
}

TEST(BlurKernels, BlurLowersVarianceMoreAsTheAmountGrows)
{
    const QImage photo = noise(80, 60, 21);
    // Starting from the untouched picture means that even the smallest amount has to lower the
    // variance; after that each amount is held against the one before it.
    double last = variance(photo);
    for (double amount : {0.5, 1.5, 4.0, 10.0}) {
        SCOPED_TRACE(amount);
        const double v = variance(apply("BoxBlur", photo, {{"BlurAmount", amount}}));
        EXPECT_LT(v, last);
        last = v;
    }
}

TEST(BlurKernels, SharpenAtZeroChangesNothingAndSteepensAnEdge)
{
    const QImage photo = noise(30, 20, 22);
    EXPECT_EQ(apply("Sharpen", photo, {{"Amount", 0}}), photo);

    // The edge runs between columns 4 and 5, so columns 0 and 9 are far enough away to keep their
    // exact values.
    QImage step = constant(10, 3, qRgb(100, 100, 100));
    for (int y = 0; y < 3; ++y)
        for (int x = 5; x < 10; ++x)
            step.setPixel(x, y, qRgb(150, 150, 150));
    const QImage out = apply("Sharpen", step, {{"Amount", 1}});
    EXPECT_LT(qRed(out.pixel(4, 1)), 100); // dark side darker at the edge
    EXPECT_GT(qRed(out.pixel(5, 1)), 150); // light side lighter
    EXPECT_EQ(qRed(out.pixel(0, 1)), 100); // flat parts stay
    EXPECT_EQ(qRed(out.pixel(9, 1)), 150);
}

TEST(BlurKernels, EmbossMixesAGreyReliefOverThePicture)
{
    const QImage photo = noise(30, 20, 23);
    EXPECT_EQ(apply("EmBoss", photo, {{"Amount", 0}}), photo);
    // At full amount the relief replaces the picture, and without differences between neighbours
    // it is the neutral 128, whatever the colour was.
    EXPECT_EQ(apply("EmBoss", constant(9, 9, qRgb(200, 30, 60)), {{"Amount", 1}}),
              constant(9, 9, qRgb(128, 128, 128)));

    QImage edge = constant(10, 10, qRgb(0, 0, 0));
    for (int y = 0; y < 10; ++y)
        for (int x = 5; x < 10; ++x)
            edge.setPixel(x, y, qRgb(255, 255, 255));
    const QImage relief = apply("EmBoss", edge, {{"Amount", 1}});
    EXPECT_EQ(qRed(relief.pixel(4, 5)), 0);   // light to the lower right: a dark rim
    EXPECT_EQ(qRed(relief.pixel(6, 5)), 128); // far from the edge: flat
    EXPECT_EQ(qRed(relief.pixel(1, 5)), 128);
}
