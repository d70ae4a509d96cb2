/*
 * Holds reduceByArea against two references: Qt's smooth scaling, which it may miss by one step
 * per channel, and a slow floating-point average, which it must match exactly. Both run on
 * repeatable noise, so a misplaced weight changes some pixel, and the worst channel difference is
 * the measure. Further tests cover even colours, which rounding must not shift, and inputs for
 * which the result must equal Qt's own.
 */
#include "platform/image/AreaReduce.h"
#include "PictureFixtures.h"

#include <QColorSpace>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using platform::image::reduceByArea;

namespace {

// Noise over a gradient: every pixel differs from its neighbours, so each weight shows.
QImage noisy(QSize size, QImage::Format format)
{
    QImage image(size, QImage::Format_RGB32);
    // The fixed seed gives the same picture on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgb((x * 7 + int(random.bounded(60))) & 255,
                                (y * 3 + int(random.bounded(90))) & 255, int(random.bounded(256))));
    return image.convertToFormat(format);
}

// Returns the worst difference of a single channel, not a sum: pixels off by 1, 0 and 3 give 3.
// Both pictures are brought to RGB32 first, so grey and colour compare alike and alpha is ignored.
// The loops follow the size of a, so b must be at least as large.
int largestDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

} // namespace

TEST(AreaReduce, GivesWhatQtsSmoothScalingGives)
{
    struct Case {
        QSize from;
        QSize to;
        QImage::Format format;
    };
    const Case cases[] = {
        {{750, 500}, {128, 85}, QImage::Format_RGB32},      // a 24 MP photo at 1/8
        {{500, 375}, {128, 96}, QImage::Format_RGB32},      // a 12 MP one
        {{375, 500}, {96, 128}, QImage::Format_RGB32},      // portrait
        {{188, 125}, {160, 107}, QImage::Format_RGB32},     // barely reduced
        {{200, 100}, {200, 50}, QImage::Format_RGB32},      // one side kept
        {{101, 77}, {3, 2}, QImage::Format_RGB32},          // to a few pixels
        {{750, 500}, {128, 85}, QImage::Format_Grayscale8}, // grey, as Qt does it
    };
    for (const Case& c : cases) {
        QImage source = noisy(c.from, c.format);
        // Tagged with a space other than sRGB, so that losing the tag in the reduction would show.
        source.setColorSpace(QColorSpace::DisplayP3);
        // The aspect ratio is ignored because the targets are rounded: 750x500 at width 128 would
        // be 85.33 high, not 85.
        const QImage qt = source.scaled(c.to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage ours = reduceByArea(source, c.to);
        const auto name = [&] {
            return std::to_string(c.from.width()) + "x" + std::to_string(c.from.height()) + " to " +
                   std::to_string(c.to.width()) + "x" + std::to_string(c.to.height());
        };
        // Must stop the test on failure, since the pixel comparison below reads both pictures at
        // the size of the first.
        ASSERT_EQ(ours.size(), c.to) << name();
        EXPECT_EQ(ours.format(), qt.format()) << name();
        EXPECT_EQ(ours.colorSpace(), source.colorSpace()) << name();
        // One step is allowed for the two ways of rounding; a wrong weight on noise would show as
        // more.
        EXPECT_LE(largestDifference(ours, qt), 1) << name();
    }
}

namespace {

// Each target pixel as the plain average of the source area under it, rounded down.
QImage exactAverage(const QImage& source, QSize size)
{
    QImage out(size, QImage::Format_RGB32);
    // Source pixels per target pixel, usually not whole: 750 to 128 gives 5.859375. Target column
    // 0 then takes source columns 0 to 4 fully and 0.859375 of column 5, and target column 1 takes
    // the remaining 0.140625 of it.
    const double fx = double(source.width()) / size.width();
    const double fy = double(source.height()) / size.height();
    // Length of source pixel i, which spans i to i + 1, that lies between a0 and a1. The clamp to
    // 0 matters when an edge is whole: at 2 pixels per target, the loops below also visit pixel 2
    // for target 0, and it must weigh nothing.
    const auto overlap = [](double a0, double a1, int i) {
        return std::max(0.0, std::min(a1, i + 1.0) - std::max(a0, double(i)));
    };
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            double sum[3] = {0, 0, 0};
            // The + 1 includes the partly covered last row; the minimum stops it from reading past
            // the picture at the bottom edge.
            for (int sy = int(y * fy); sy < std::min(source.height(), int((y + 1) * fy) + 1); ++sy)
                for (int sx = int(x * fx); sx < std::min(source.width(), int((x + 1) * fx) + 1);
                     ++sx) {
                    const double w =
                        overlap(x * fx, (x + 1) * fx, sx) * overlap(y * fy, (y + 1) * fy, sy);
                    const QRgb p = source.pixel(sx, sy);
                    sum[0] += w * qRed(p);
                    sum[1] += w * qGreen(p);
                    sum[2] += w * qBlue(p);
                }
            const double area = fx * fy;
            // The tiny addend keeps a sum that should be whole, but came out as 199.9999999999,
            // from being cut to 199.
            out.setPixel(x, y,
                         qRgb(int(sum[0] / area + 1e-9), int(sum[1] / area + 1e-9),
                              int(sum[2] / area + 1e-9)));
        }
    return out;
}

} // namespace

TEST(AreaReduce, IsTheExactAverageOfEachArea)
{
    // The sizes stress the weights: 333.33 columns per target, a whole picture into one pixel, a
    // reduction by a single row and column, and a width that stays the same.
    const struct {
        QSize from;
        QSize to;
    } cases[] = {
        {{750, 500}, {128, 85}}, {{1000, 10}, {3, 10}}, // over 256 source pixels in a column
        {{600, 7}, {1, 1}},      {{97, 61}, {96, 60}},  {{5, 300}, {5, 7}},
    };
    for (const auto& c : cases) {
        const QImage source = noisy(c.from, QImage::Format_RGB32);
        EXPECT_EQ(largestDifference(reduceByArea(source, c.to), exactAverage(source, c.to)), 0)
            << c.from.width() << "x" << c.from.height() << " to " << c.to.width() << "x"
            << c.to.height();
    }
}

TEST(AreaReduce, AnEvenColourStaysExactlyThatColour)
{
    for (const QRgb colour : {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(13, 200, 77)}) {
        // 777 to 100 and 333 to 43 both leave fractions, so the weights of each area must add up
        // to exactly one whole; a shortfall would turn 255 into 254.
        QImage plain(777, 333, QImage::Format_RGB32);
        plain.fill(colour);
        const QImage reduced = reduceByArea(plain, {100, 43});
        for (int y = 0; y < reduced.height(); ++y)
            for (int x = 0; x < reduced.width(); ++x)
                ASSERT_EQ(reduced.pixel(x, y), colour) << x << "," << y;
    }
}

TEST(AreaReduce, OtherFormatsAndLargerSizesGoToQt)
{
    const QImage photo = qmtest::photoLike({120, 80});
    const QImage alpha = photo.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(reduceByArea(alpha, {60, 40}),
              alpha.scaled(60, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // One side grows and the other shrinks: a single larger side is enough to require Qt's result.
    EXPECT_EQ(reduceByArea(photo, {240, 40}),
              photo.scaled(240, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // An unchanged size must give back the same pixels.
    EXPECT_EQ(reduceByArea(photo, photo.size()), photo);
}
