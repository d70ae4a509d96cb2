// Baseline JPEG thumbnails whose unused coefficients are passed over: the same picture, byte for
// byte, as libjpeg's own decode, and for a damaged file whatever libjpeg makes of it.

#include "JpegWriter.h"
#include "PictureFixtures.h"
#include "platform/image/ImageFile.h"
#include "platform/image/JpegDecode.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace platform::image;

namespace {

// In 8-pixel blocks the width leaves 3 pixels over and the height 1; in 16-pixel MCUs it is 3 and
// 9. The last column and row are therefore padded in the file, and the padding must not reach the
// thumbnail.
const QSize kPhoto(803, 601); // blocks and MCUs cut at the right and bottom edges
// An eighth of the photo, rounded up, is 101 x 76, just enough for a target of 96 x 72.
const QSize kBox(96, 96);     // 96 x 72: libjpeg decodes at 1/8

// Decodes from a fresh buffer, so each call starts at the first byte. The tests run it twice on
// the same bytes: Scans::Needed allows the shortcuts, and Scans::All gives the plain decode it is
// compared with.
jpeg::Decoded decode(const QByteArray& bytes, QSize target, jpeg::Scans scans)
{
    QBuffer buffer;
    // The data has to be set before opening, as QBuffer does not accept new data while it is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return jpeg::decode(buffer, target, scans);
}

QByteArray baseline(const QImage& photo, qmtest::JpegLayout layout, int quality = 88,
                    bool optimized = false)
{
    // A default layout writes a progressive file, so it is switched off here. The layout is a
    // copy, and these three settings override whatever the caller put in it.
    layout.progressive = false;
    layout.quality = quality;
    layout.optimized = optimized;
    return qmtest::libjpegBytes(photo, layout);
}

// A photo with sensor-like noise: long runs of small coefficients, and many 0xFF bytes to unstuff.
QImage noisy(QSize size, int seed)
{
    QImage image = qmtest::photoLike(size, seed).convertToFormat(QImage::Format_RGB32);
    // A fixed seed gives the same noise, and so the same file, on every run.
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The noise runs from -20 to 20. Green moves against red, so the colour channels
            // become noisy too and not just the brightness. Sums are clamped: 250 + 20 stays at
            // 255.
            const int n = int(random.bounded(41)) - 20;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) - n, 255),
                           qBound(0, qBlue(c) + n / 2, 255));
        }
    }
    return image;
}

// The same outcome: both null, or the same pixels, format and size.
bool sameOutcome(const QImage& a, const QImage& b)
{
    return a.isNull() == b.isNull() && a == b;
}

} // namespace

TEST(JpegEighth, BaselineThumbnailsAreLibjpegsDecodeByteForByte)
{
    QImage profiled = qmtest::photoLike(kPhoto, 4);
    profiled.setColorSpace(QColorSpace::DisplayP3);
    const QImage photo = qmtest::photoLike(kPhoto, 1);
    // The first three numbers of a layout are the colour channels and the horizontal and vertical
    // subsampling; the last is the restart interval in MCUs.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"4:2:0", baseline(photo, {})},
        {"4:4:4", baseline(photo, {3, 1, 1})},
        {"4:2:2", baseline(photo, {3, 2, 1})},
        {"4:4:0", baseline(photo, {3, 1, 2})},
        {"grey", baseline(photo, {1, 1, 1})},
        {"restart intervals, 4:2:0", baseline(photo, {3, 2, 2, {}, 7})},
        {"a restart after every MCU, 4:4:4", baseline(photo, {3, 1, 1, {}, 1})},
        {"Huffman tables made for the file", baseline(photo, {}, 88, true)},
        {"quality 100, noise", baseline(noisy(kPhoto, 2), {}, 100)},
        {"quality 90, noise, own tables", baseline(noisy(kPhoto, 3), {3, 2, 2, {}, 5}, 90, true)},
        {"quality 5", baseline(photo, {}, 5)},
        {"smaller than a block", baseline(qmtest::photoLike({9, 5}, 6), {})},
        {"Qt's writer, colour profile and EXIF",
         qmtest::withExifOrientation(qmtest::jpegBytes(profiled, 90), 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        const QSize size = QImageReader(&buffer).size();
        // The box is kept within an eighth of the photo, so that every case qualifies for the
        // quick decoder. For the 9 x 5 picture an eighth is about one pixel, and the lower limit
        // makes sure the box never reaches zero.
        const QSize target = fitWithin(size, kBox.boundedTo(size / 8).expandedTo({1, 1}));
        const jpeg::Decoded quick = decode(c.bytes, target, jpeg::Scans::Needed);
        const jpeg::Decoded all = decode(c.bytes, target, jpeg::Scans::All);
        ASSERT_FALSE(all.image.isNull());
        // The reference must not have used the quick decoder, or it would be compared with itself.
        EXPECT_FALSE(all.quickBaseline);
        // Falling back to libjpeg would give equal pixels too, so the flag is what proves the
        // quick decoder did the work.
        EXPECT_TRUE(quick.quickBaseline);
        EXPECT_FALSE(quick.skippedScans);
        EXPECT_TRUE(sameOutcome(quick.image, all.image));
        EXPECT_EQ(quick.image.colorSpace(), all.image.colorSpace());
    }
}

TEST(JpegEighth, OtherFilesAndSizesAreLeftToLibjpeg)
{
    const QImage photo = qmtest::photoLike(kPhoto, 7);
    // A box of 300 needs more pixels than an eighth of the photo has, about 101 across. The
    // progressive file fits the box but is not baseline.
    const struct {
        const char* name;
        QByteArray bytes;
        QSize box;
    } cases[] = {
        {"a larger size than 1/8", baseline(photo, {}), {300, 300}},
        {"a progressive file", qmtest::libjpegBytes(photo, {}), kBox},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize target = fitWithin(kPhoto, c.box);
        const jpeg::Decoded needed = decode(c.bytes, target, jpeg::Scans::Needed);
        EXPECT_FALSE(needed.quickBaseline);
        EXPECT_TRUE(sameOutcome(needed.image, decode(c.bytes, target, jpeg::Scans::All).image));
        EXPECT_FALSE(needed.image.isNull());
    }
}

// Whatever the damage, the thumbnail is what libjpeg makes of the file: the quick decoder gives
// up on anything libjpeg would warn about and libjpeg decodes the file from its start.
TEST(JpegEighth, ADamagedFileFaresAsWithLibjpeg)
{
    const QByteArray good = baseline(qmtest::photoLike(kPhoto, 8), {3, 2, 2, {}, 4});
    // FF DA starts the scan. A data byte of FF is always followed by a stuffed 00, so the search
    // for FF D0 after it finds a real restart marker.
    const qsizetype scan = good.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(scan, 0);
    const qsizetype firstRestart = good.indexOf(QByteArray("\xFF\xD0", 2), scan);
    ASSERT_GT(firstRestart, 0);
    QByteArray wrongRestart = good;
    // Restart markers count from D0 to D7 and start over. The first one now reads D3, as if three
    // intervals had been lost.
    wrongRestart[firstRestart + 1] = char(0xD3);
    QByteArray extraBeforeEnd = good;
    extraBeforeEnd.insert(good.size() - 2, QByteArray("\x12\x34", 2));
    QByteArray zeroTail = good;
    // Overwrites the last three tenths, end marker included, without changing the length.
    std::memset(zeroTail.data() + good.size() * 7 / 10, 0,
                size_t(good.size() - good.size() * 7 / 10));
    QByteArray markerInside = good;
    // Puts a marker that has no business there into the coded data, 400 bytes after the scan
    // begins.
    markerInside[scan + 400] = char(0xFF);
    markerInside[scan + 401] = char(0xE1);
    QByteArray garbled = good;
    // Forty bytes get values between 5A and 60, so no FF and hence no marker appears; only the
    // codes are wrong.
    for (qsizetype i = scan + 300; i < scan + 340; ++i)
        garbled[i] = char(0x5A + i % 7);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut inside the scan", good.left(good.size() * 6 / 10)},
        {"cut after the scan header", good.left(scan + 14)},
        {"cut before its end marker", good.chopped(2)},
        {"a restart marker out of order", wrongRestart},
        {"bytes between the data and the end marker", extraBeforeEnd},
        {"ending in zeros", zeroTail},
        {"a marker inside the data", markerInside},
        {"garbled data", garbled},
    };
    const QSize target = fitWithin(kPhoto, kBox);
    // No outcome is laid down for a case. Whether libjpeg gives a picture or none, the quick way
    // must do the same.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const jpeg::Decoded needed = decode(c.bytes, target, jpeg::Scans::Needed);
        EXPECT_TRUE(sameOutcome(needed.image, decode(c.bytes, target, jpeg::Scans::All).image));
    }
    // The file's reader keeps its reasons: a cut file is still "only part of the picture".
    const ImageResult cut = decodeBytes(good.left(good.size() * 6 / 10), kBox);
    EXPECT_FALSE(cut.ok());
    EXPECT_TRUE(cut.error.contains("only part of the picture")) << cut.error.toStdString();
}

// Bytes of the scan changed at random: each time the same outcome as libjpeg's decode.
TEST(JpegEighth, RandomDamageGivesLibjpegsOutcome)
{
    // An eighth is exactly 15 x 11, the target below. The small photo keeps 300 rounds of two
    // decodes quick.
    const QSize size(120, 88);
    const QByteArray good = baseline(noisy(size, 9), {3, 2, 2, {}, 3}, 92, true);
    // The scan header of a three-channel file takes 14 bytes: marker 2, length 2, channel count 1,
    // two for each channel and 3 closing ones. The coded data starts right after it.
    const qsizetype data = good.indexOf(QByteArray("\xFF\xDA", 2)) + 14;
    const QSize target = fitWithin(size, {15, 15});
    // The fixed seed lets a failing round be repeated from its number.
    QRandomGenerator random{77};
    int quick = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = good;
        // One to three bytes are hit, each between the start of the coded data and the end marker,
        // so the headers and the marker stay intact. A hit may write the value that was already
        // there.
        for (int hits = 1 + int(random.bounded(3)); hits > 0; --hits)
            bytes[data + qsizetype(random.bounded(int(good.size() - 2 - data)))] =
                char(random.bounded(256));
        const jpeg::Decoded needed = decode(bytes, target, jpeg::Scans::Needed);
        quick += needed.quickBaseline;
        ASSERT_TRUE(sameOutcome(needed.image, decode(bytes, target, jpeg::Scans::All).image))
            << "round " << round;
    }
    // If the quick decoder gave up in every round, the comparison above would only set libjpeg
    // against itself.
    EXPECT_GT(quick, 0) << "some damage leaves a file the quick decoder still takes";
}
