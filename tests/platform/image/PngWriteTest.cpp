// PNG data written in bands on every core decodes, through Qt's reader and ours, to the
// picture it was made from, whatever its size and pixel format.

#include "platform/image/PngWrite.h"
#include "platform/image/ImageFile.h"

#include <QColorSpace>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using platform::image::png::encode;

// A photo-like picture: smooth gradients under noise, with alpha when the format has it.
QImage picture(QSize size, QImage::Format format, quint32 seed)
{
    QImage img(size, QImage::Format_ARGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(rng.bounded(32));
            line[x] = qRgba((x * 7 + n) & 255, (y * 3 + n) & 255, (x + y + 2 * n) & 255,
                            (x * 13 + y) & 255);
        }
    }
    return img.convertToFormat(format);
}

struct Case {
    QSize size;
    QImage::Format format;
};

TEST(PngWrite, EveryBandAndFormatDecodesToTheSamePixels)
{
    const std::vector<Case> cases{
        {{1, 1}, QImage::Format_RGB32},
        {{3, 200}, QImage::Format_RGB32},    // bands of a narrow picture, a short last one
        {{257, 129}, QImage::Format_ARGB32}, // alpha, exactly two bands and one row
        {{64, 64}, QImage::Format_ARGB32_Premultiplied},
        {{90, 70}, QImage::Format_RGB888},
        {{33, 65}, QImage::Format_RGBA8888},
        {{40, 30}, QImage::Format_Grayscale8}, // left to Qt's writer
        {{40, 30}, QImage::Format_RGBA64},     // deeper than 8 bits: Qt's writer
    };
    quint32 seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1x%2 format %3")
                         .arg(c.size.width())
                         .arg(c.size.height())
                         .arg(int(c.format))
                         .toStdString());
        const QImage original = picture(c.size, c.format, seed++);
        const QByteArray png = encode(original);
        ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage byQt = QImage::fromData(png, "PNG");
        ASSERT_FALSE(byQt.isNull());
        EXPECT_EQ(byQt.convertToFormat(original.format()), original);
        const auto byUs = platform::image::decodeBytes(png, c.size);
        ASSERT_TRUE(byUs.ok()) << byUs.error.toStdString();
        EXPECT_EQ(byUs.image.convertToFormat(original.format()), original);
    }
}

TEST(PngWrite, ThePicturesColourSpaceAndResolutionGoAlong)
{
    QImage original = picture({50, 40}, QImage::Format_RGB32, 9);
    original.setColorSpace(QColorSpace::DisplayP3);
    original.setDotsPerMeterX(11811);
    original.setDotsPerMeterY(5905);
    const QImage back = QImage::fromData(encode(original), "PNG");
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), original);
    EXPECT_EQ(back.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(back.dotsPerMeterX(), 11811);
    EXPECT_EQ(back.dotsPerMeterY(), 5905);
}

TEST(PngWrite, ANullPictureGivesNoData)
{
    EXPECT_TRUE(encode(QImage()).isEmpty());
}

} // namespace
