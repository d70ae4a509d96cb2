/*
 * Checks reading and writing of picture files from end to end: pictures are generated, encoded,
 * put in a scratch folder and read back from the path or from the bytes. Thumbnails are measured
 * against an independent reference, either a full decode scaled down or Qt's own reader, with a
 * small tolerance per channel. Planned memory is held between bounds worked out from the pixel
 * count, before the same object decodes. Failures are judged by the words of their message, and
 * the tests for refused files and failed saves also check that the files on disk are unchanged.
 */
#include "platform/image/ImageFile.h"
#include "PictureFixtures.h"
#include "support/TestSupport.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <gtest/gtest.h>

#include <webp/encode.h>
#include <webp/mux.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

using namespace platform::image;
using qmtest::DataFolder;

TEST(ImageFile, ScaledDecodeOfLargePhotosFitsTheBox)
{
    // The expected sizes come from the tighter of the two ratios. For 4000 x 3000 in 300 x 100
    // these are 0.075 and 0.033, so the height decides and the width becomes 133.
    struct Case {
        QSize photo;
        QSize box;
        QSize expected;
    };
    const Case cases[] = {
        {{4000, 3000}, {256, 256}, {256, 192}}, // landscape, reduced while decoding
        {{3000, 4000}, {256, 256}, {192, 256}}, // portrait
        {{4000, 3000}, {300, 100}, {133, 100}}, // the narrow side of the box decides
        {{100, 50}, {256, 256}, {100, 50}},     // never enlarged
    };
    DataFolder dir;
    for (const Case& c : cases) {
        const QString path = dir.write("p.jpg", qmtest::jpegBytes(qmtest::redCorner(c.photo)));
        const ImageResult r = decodeFileScaled(path, c.box);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.image.size(), c.expected) << c.photo.width() << "x" << c.photo.height();
        // Quarter 0 is the top left, where the red was painted, so shrinking has neither turned
        // nor mirrored the photo.
        EXPECT_EQ(qmtest::redQuarter(r.image), 0);
    }
}

namespace {

// Mean and largest difference of two pictures' premultiplied channels.
struct Difference {
    // Averaged over every byte, four to a pixel, in steps of 0 to 255.
    double mean = 0;
    // A mean hides one wrong pixel among thousands; this value shows it.
    int largest = 0;
};

// Both pictures must have the same size and at least one pixel: the loops take their limits from
// the first one alone, and the mean divides by its pixel count.
Difference differenceOf(const QImage& a, const QImage& b)
{
    // With premultiplied channels a fully transparent pixel is all zeros, so colours nobody can
    // see do not count as a difference. Nearly transparent ones weigh accordingly little.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Difference d;
    // A 32-bit sum could overflow on big pictures: 3000 x 2000 pixels with four channels each off
    // by 255 come to 6.1 billion.
    qint64 total = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i) {
            const int diff = std::abs(int(p[i]) - int(q[i]));
            total += diff;
            d.largest = std::max(d.largest, diff);
        }
    }
    d.mean = double(total) / (qint64(x.width()) * x.height() * 4);
    return d;
}

// An animated WebP of the given frames, each shown for 100 ms.
QByteArray animatedWebpBytes(const QList<QImage>& frames)
{
    // The list must not be empty, and all frames must have the size of the first, since that size
    // is used for reading each frame's pixels below.
    const QSize size = frames.first().size();
    WebPAnimEncoderOptions options;
    WebPConfig config;
    // Both calls return 0 when the headers and the library disagree on their version. The structs
    // must not be used then, as their layout may differ.
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config))
        throw std::runtime_error("libwebp version mismatch");
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(size.width(), size.height(), &options);
    int timestamp = 0;
    for (const QImage& frame : frames) {
        const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
        WebPPicture picture;
        WebPPictureInit(&picture);
        // The flag and the size have to be set before the import, which allocates its pixels from
        // them. With the flag the pixels stay ARGB instead of being turned into YUV.
        picture.use_argb = 1;
        picture.width = size.width();
        picture.height = size.height();
        // A 32-bit ARGB pixel lies in memory as blue, green, red, alpha on a little-endian
        // machine, hence the BGRA import.
        WebPPictureImportBGRA(&picture, argb.constBits(), int(argb.bytesPerLine()));
        WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        // The encoder keeps what it needs of a frame when it is added, so each picture can be
        // freed within its round.
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    // Timestamps mark where a frame starts, so the last one needs a closing time to have a
    // duration. Two frames start at 0 and 100, and this call ends the second at 200.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    const bool ok = WebPAnimEncoderAssemble(encoder, &data);
    // The assembled data belongs to the caller and outlives the encoder, which is therefore
    // deleted before the result is checked and on both ways out.
    WebPAnimEncoderDelete(encoder);
    if (!ok)
        throw std::runtime_error("cannot encode a test animation");
    // Copies the bytes, because the next line frees libwebp's buffer.
    QByteArray bytes(reinterpret_cast<const char*>(data.bytes), qsizetype(data.size));
    WebPDataClear(&data);
    return bytes;
}

// Gives each column its own opacity, rising from left to right, so that a decoder which drops or
// misplaces alpha is noticed. The picture is taken by value and the caller's stays as it was.
QImage withAlphaRamp(QImage image)
{
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        // For a width of 1500 the alpha starts at 40, is 147 in the middle and 254 in the last
        // column, so no pixel is wholly opaque or wholly clear. It is cast to unsigned before the
        // shift, since 254 << 24 does not fit a signed int.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = (line[x] & 0x00ffffff) | (quint32(40 + 215 * x / image.width()) << 24);
    }
    return image;
}

} // namespace

// Covers the three kinds of WebP that differ in what the decoder returns or keeps: lossy,
// lossless, and lossy with alpha. The expected format matters too, as only the picture with alpha
// may come back with an alpha channel.
TEST(ImageFile, WebpThumbnailsMatchAFullDecodeScaledDown)
{
    struct Case {
        const char* name;
        bool alpha;
        int quality; // 100: lossless
        QImage::Format format;
    };
    const Case cases[] = {
        {"lossy.webp", false, 85, QImage::Format_RGB32},
        {"lossless.webp", false, 100, QImage::Format_RGB32},
        {"alpha.webp", true, 85, QImage::Format_ARGB32},
    };
    const QSize photo(1500, 1000), box(160, 160);
    DataFolder dir;
    for (const Case& c : cases) {
        const QImage source =
            c.alpha ? withAlphaRamp(qmtest::photoLike(photo, 2)) : qmtest::photoLike(photo, 2);
        const QByteArray bytes = qmtest::webpBytes(source, c.quality);
        const QString path = dir.write(c.name, bytes);
        const ImageResult full = decodeFile(path);
        ASSERT_TRUE(full.ok()) << full.error.toStdString();
        // The reference is made from the decoded file and not from the source picture, so the loss
        // of the compression itself is on both sides and cancels out.
        const QSize thumb = fitWithin(photo, box);
        const QImage expected =
            full.image.scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

        // The file and the same bytes in memory have to give equally good thumbnails.
        for (const ImageResult& r : {decodeFileScaled(path, box), decodeBytes(bytes, box)}) {
            ASSERT_TRUE(r.ok()) << r.error.toStdString();
            EXPECT_EQ(r.image.size(), thumb) << c.name;
            EXPECT_EQ(r.image.format(), c.format) << c.name;
            const Difference d = differenceOf(r.image, expected);
            // The two limits catch different faults: the mean a slight shift of the whole picture,
            // the largest difference a wrong edge or row.
            EXPECT_LT(d.mean, 1.0) << c.name;
            EXPECT_LE(d.largest, 8) << c.name;
        }
        // Planned without a full-size copy, except for what the lossless decoder keeps.
        const qint64 fullBytes = qint64(photo.width()) * photo.height() * 4;
        // The full picture takes 1500 x 1000 x 4 = 6,000,000 bytes. The lossless file must plan
        // for more than that, the lossy ones for less than 3,000,000.
        const qint64 planned = PendingDecode(path, box).peakBytes();
        if (c.quality == 100)
            EXPECT_GT(planned, fullBytes) << c.name;
        else
            EXPECT_LT(planned, fullBytes / 2) << c.name;
    }
}

namespace {

// What Qt's own JPEG reader makes of the file for box: libjpeg's reduction, then a smooth one.
QImage qtThumbnail(const QString& path, QSize box)
{
    QImageReader reader(path);
    reader.setQuality(75);
    reader.setAutoTransform(true); // the box applies before the EXIF turn, as it did for us
    // Asking for the size first reads only the header. The scaled size has to be set before
    // read(), so that the JPEG reader can reduce while it decodes.
    reader.setScaledSize(fitWithin(reader.size(), box));
    return reader.read();
}

// Read calls this thread has made so far.
qint64 readCalls()
{
    // The counter belongs to the calling thread, so reads made by other threads do not disturb it.
    // Reading this file costs a few calls of its own, and callers have to allow for them.
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // The line has the form "syscr: 1234"; the label is six characters long and the rest is
    // trimmed to the number. If the line is absent the result is -1, as for a file that cannot be
    // opened.
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("syscr:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

// Takes Qt's reader as the measure for colour, grey, profiled, progressive and EXIF-turned photos.
// Size, format and colour space must match exactly, the pixels nearly.
TEST(ImageFile, JpegThumbnailsMatchQtsOwnReader)
{
    // The square box matters: it gives a turned photo the same size whether it is fitted before
    // the EXIF turn, as in the reference, or after it. With an oblong box the two would differ.
    const QSize photo(1500, 1000), box(160, 160);
    // One channel only, so the thumbnail has to come back in the reference's format for grey and
    // not as colour.
    QImage grey = qmtest::photoLike(photo, 3).convertToFormat(QImage::Format_Grayscale8);
    QImage profiled = qmtest::photoLike(photo, 4);
    profiled.setColorSpace(QColorSpace::DisplayP3);
    const QByteArray whole = qmtest::jpegBytes(qmtest::photoLike(photo, 5), 90);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"colour.jpg", qmtest::jpegBytes(qmtest::photoLike(photo, 2), 90)},
        {"grey.jpg", qmtest::jpegBytes(grey, 90)},
        {"profile.jpg", qmtest::jpegBytes(profiled, 90)},
        {"progressive.jpg", qmtest::jpegBytes(qmtest::photoLike(photo, 6), 90, true)},
        {"turned.jpg",
         qmtest::withExifOrientation(qmtest::jpegBytes(qmtest::photoLike(photo, 7)), 6)},
        {"upside-down.jpg",
         qmtest::withExifOrientation(qmtest::jpegBytes(qmtest::photoLike(photo, 8)), 3)},
    };
    DataFolder dir;
    for (const auto& c : cases) {
        const QString path = dir.write(c.name, c.bytes);
        const QImage expected = qtThumbnail(path, box);
        for (const ImageResult& r : {decodeFileScaled(path, box), decodeBytes(c.bytes, box)}) {
            // Agreement goes both ways: where Qt reads nothing, this reader must report a failure
            // as well, and there are no pixels to compare.
            ASSERT_EQ(r.ok(), !expected.isNull()) << c.name << ": " << r.error.toStdString();
            if (expected.isNull())
                continue;
            EXPECT_EQ(r.image.size(), expected.size()) << c.name;
            // Orientation 6 makes an upright picture of the wide 1500 x 1000 photo. This is
            // checked apart from the reference, which could itself have missed the turn.
            if (QByteArray(c.name) == "turned.jpg") {
                EXPECT_GT(r.image.height(), r.image.width()) << "turned upright";
            }
            EXPECT_EQ(r.image.format(), expected.format()) << c.name;
            EXPECT_EQ(r.image.colorSpace(), expected.colorSpace()) << c.name;
            // Two steps out of 255 leave room for rounding in the smooth reduction, but not for
            // another filter or a shifted row.
            EXPECT_LE(differenceOf(r.image, expected).largest, 2) << c.name;
        }
    }
    // A cut photo is not passed off as a whole one by the faster path either.
    const QString cut = dir.write("cut.jpg", whole.left(whole.size() / 2));
    for (const ImageResult& r :
         {decodeFileScaled(cut, box), decodeBytes(whole.left(whole.size() / 2), box)}) {
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains("only part of the picture could be read"))
            << r.error.toStdString();
    }
}

// Fed a few KB at a time, libjpeg-turbo leaves its fast entropy decoder for most of a photo,
// and the decode takes longer than it needs to.
TEST(ImageFile, AJpegThumbnailReadsItsFileInLargePieces)
{
    DataFolder dir;
    const QByteArray bytes = qmtest::jpegBytes(qmtest::photoLike({3000, 2000}, 7), 95);
    // The file must be over 1 MiB, or the fixed part of the allowance below would hide small
    // reads.
    ASSERT_GT(bytes.size(), 1 << 20);
    const QString path = dir.write("big.jpg", bytes);
    // Counts just before and just after the decode, both on this thread. Reads done on another
    // thread would not be seen.
    const qint64 before = readCalls();
    // Rules out the -1 of a system without these counters, which would make the difference
    // meaningless.
    ASSERT_GE(before, 0);
    const ImageResult r = decodeFileScaled(path, {128, 128});
    const qint64 calls = readCalls() - before;
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.image.size(), QSize(128, 85));
    // One call per 128 KiB plus eight for the header and the counter itself. A file of 1 MiB may
    // take 16 calls, while pieces of 4 KiB would need 256.
    EXPECT_LE(calls, 8 + bytes.size() / (128 * 1024)) << bytes.size() << " bytes";
}

TEST(ImageFile, PlannedMemoryCountsWhatTheDecoderKeepsWhole)
{
    // A progressive JPEG keeps every coefficient of the whole picture, two bytes each, even
    // for a thumbnail: 1.5 blocks of 64 per 8 x 8 pixels with the usual colour subsampling.
    const QSize photo(1600, 1200), box(64, 64);
    // That is 1,920,000 pixels. Two bytes times 1.5 gives 3 bytes a pixel, so a progressive photo
    // has to plan at least 5,760,000 bytes even for this small box.
    const qint64 pixels = qint64(photo.width()) * photo.height();
    const QByteArray baseline = qmtest::jpegBytes(qmtest::photoLike(photo));
    const QByteArray progressive = qmtest::jpegBytes(qmtest::photoLike(photo), 85, true);
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 least;
        qint64 most;
    };
    // The lower bounds catch a plan that forgets something, the upper ones a plan so generous that
    // it would hold up other work. The baseline thumbnail must need something, but at most half a
    // byte per pixel. The whole picture takes four bytes a pixel and may have up to one more for
    // working space.
    const Case cases[] = {
        {"baseline.jpg", baseline, 1, pixels / 2},
        {"progressive.jpg", progressive, pixels * 3, pixels * 4},
        {"exif-progressive.jpg", qmtest::withExifOrientation(progressive, 6), pixels * 3,
         pixels * 4},
        {"full.jpg", baseline, pixels * 4, pixels * 5}, // no box: the whole picture
    };
    DataFolder dir;
    for (const Case& c : cases) {
        const QString path = dir.write(c.name, c.bytes);
        // A default QSize is invalid and stands for no box, so this one entry is planned and
        // decoded at full size.
        PendingDecode pending(path, QString(c.name) == "full.jpg" ? QSize() : box);
        // The plan is asked for before decoding, on the object that then decodes, as a caller
        // sharing out memory would have to do it.
        EXPECT_GE(pending.peakBytes(), c.least) << c.name;
        EXPECT_LE(pending.peakBytes(), c.most) << c.name;
        const ImageResult r = pending.decode(); // the header read leaves the file readable
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
    }
}

TEST(ImageFile, AnimatedWebpThumbnailIsItsFirstFrame)
{
    // Two plain colours far apart make it certain which frame was taken: a later frame, or a blend
    // of both, would show blue.
    QImage red(400, 300, QImage::Format_RGB32), blue(400, 300, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    DataFolder dir;
    const QString path = dir.write("moving.webp", animatedWebpBytes({red, blue}));
    const ImageResult r = decodeFileScaled(path, {40, 40});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.image.size(), QSize(40, 30));
    // The centre of the 40 x 30 thumbnail lies far from any edge. The limits are wide because
    // lossy coding moves a pure red a little.
    const QColor centre = r.image.pixelColor(20, 15);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.blue(), 50);
}

TEST(ImageFile, FullDecodeKeepsTheSizeAndDecodesBytesToo)
{
    DataFolder dir;
    const QImage photo = qmtest::photoLike({640, 480});
    const QString path = dir.file("p.png");
    // PNG loses nothing, so the decoded file can be compared with the photo pixel by pixel.
    ASSERT_TRUE(encodeFile(photo, path).ok());

    const ImageResult fromFile = decodeFile(path);
    ASSERT_TRUE(fromFile.ok()) << fromFile.error.toStdString();
    EXPECT_EQ(fromFile.image.convertToFormat(QImage::Format_RGB32), photo);

    const ImageResult fromBytes = decodeBytes(qmtest::readAll(path), {64, 64});
    ASSERT_TRUE(fromBytes.ok()) << fromBytes.error.toStdString();
    // Both sides shrink by ten, from 640 x 480 to 64 x 48.
    EXPECT_EQ(fromBytes.image.size(), QSize(64, 48));
}

TEST(ImageFile, ExifOrientationTurnsThePictureUpright)
{
    struct Case {
        int orientation;
        QSize size;     // upright size of a 64 x 32 photo
        int redQuarter; // where its red top-left quarter ends up
    };
    // Quarters are numbered 0 top left, 1 top right, 2 bottom left and 3 bottom right. A clockwise
    // quarter turn takes the red from 0 to 1, and a counter-clockwise one from 0 to 2. The two
    // turned cases also swap width and height.
    const Case cases[] = {
        {1, {64, 32}, 0}, // as stored
        {3, {64, 32}, 3}, // upside down
        {6, {32, 64}, 1}, // turned a quarter clockwise
        {8, {32, 64}, 2}, // turned a quarter counter-clockwise
    };
    DataFolder dir;
    const QByteArray plain = qmtest::jpegBytes(qmtest::redCorner({64, 32}), 95);
    for (const Case& c : cases) {
        const QString path = dir.write("o.jpg", qmtest::withExifOrientation(plain, c.orientation));
        const ImageResult full = decodeFile(path);
        ASSERT_TRUE(full.ok()) << full.error.toStdString();
        EXPECT_EQ(full.image.size(), c.size) << "orientation " << c.orientation;
        EXPECT_EQ(qmtest::redQuarter(full.image), c.redQuarter) << "orientation " << c.orientation;

        // The box applies to the upright picture.
        const ImageResult small = decodeFileScaled(path, {16, 16});
        ASSERT_TRUE(small.ok()) << small.error.toStdString();
        // A 64 x 32 photo becomes 16 x 8 and a turned one 8 x 16, both a quarter of the upright
        // size.
        EXPECT_EQ(small.image.size(), c.size / 4) << "orientation " << c.orientation;
        EXPECT_EQ(qmtest::redQuarter(small.image), c.redQuarter);
    }
}

TEST(ImageFile, UnreadableFilesGiveAClearErrorNamingTheFile)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // The length is given because the bytes contain zeros; without it the array would end at the
    // first one, after four bytes.
    const QByteArray jpegStart("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
    // What a file contains decides the reason, not its extension. Bytes that start like a known
    // format but go wrong are "damaged", while anything unrecognised is "not supported", even when
    // it is named .jpg or is empty.
    const Case cases[] = {
        {"corrupt.jpg", jpegStart + QByteArray(300, '\x5a'), "damaged"},
        {"notes.txt", "Dear diary,\nno picture here.\n", "not supported"},
        {"empty.png", QByteArray(), "not supported"},
        {"text-named.jpg", "just words", "not supported"},
        {"cut.webp", qmtest::webpBytes(qmtest::photoLike({300, 200})).left(400), "damaged"},
    };
    DataFolder dir;
    for (const Case& c : cases) {
        const QString path = dir.write(c.name, c.bytes);
        for (const ImageResult& r : {decodeFile(path), decodeFileScaled(path, {128, 128})}) {
            EXPECT_FALSE(r.ok()) << c.name;
            EXPECT_TRUE(r.image.isNull());
            // The message has to name the file, so that it still makes sense when many are read in
            // a row.
            EXPECT_TRUE(r.error.contains(c.name)) << r.error.toStdString();
            EXPECT_TRUE(r.error.contains(c.reason)) << r.error.toStdString();
        }
        EXPECT_EQ(qmtest::readAll(path), c.bytes) << "the file is left as it was";
    }
}

TEST(ImageFile, MissingFileAndFolderAreReportedAsSuch)
{
    DataFolder dir;
    // The folder gets a picture's extension, so the reader cannot rely on the name to tell it from
    // a file.
    QDir(dir.path()).mkdir("folder.jpg");
    const ImageResult missing = decodeFile(dir.file("gone.jpg"));
    EXPECT_TRUE(missing.error.contains("does not exist")) << missing.error.toStdString();
    const ImageResult folder = decodeFileScaled(dir.file("folder.jpg"), {64, 64});
    EXPECT_TRUE(folder.error.contains("is a folder")) << folder.error.toStdString();
}

TEST(ImageFile, HugeDeclaredSizeIsRefusedBeforeDecoding)
{
    DataFolder dir;
    // The fixture declares 100000 x 100000 pixels, 40 GB at four bytes each, so a reader that
    // allocated before checking the size would fail here in a far worse way.
    const QByteArray png = qmtest::pngHeaderDeclaring(100000, 100000);
    const QString pngPath = dir.write("huge.png", png);
    const QByteArray small = qmtest::jpegBytes(qmtest::photoLike({64, 64}));
    const QString jpgPath =
        dir.write("huge.jpg", qmtest::withDeclaredJpegSize(small, 65000, 65000));

    // Decoding a lossless WebP holds it whole, however small the thumbnail.
    const QString webpPath = dir.write("huge.webp", qmtest::webpHeaderDeclaring(16000, 16000));

    // The order matters: entries 0, 3 and 4 are looked up by number below to check the size in
    // their message.
    const ImageResult results[] = {
        decodeFile(pngPath),
        decodeFileScaled(pngPath, {128, 128}), // PNG cannot shrink while decoding
        decodeBytes(png, {128, 128}),
        decodeFile(jpgPath), // 16 GB at full size
        decodeFileScaled(webpPath, {128, 128}),
    };
    for (const ImageResult& r : results) {
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains("too large")) << r.error.toStdString();
    }
    EXPECT_TRUE(results[0].error.contains("100000 x 100000"));
    EXPECT_TRUE(results[3].error.contains("65000 x 65000"));
    EXPECT_TRUE(results[4].error.contains("16000 x 16000"));
}

// Includes an extension in capitals and the short .tif, which must lead to the same formats as
// their usual spellings.
TEST(ImageFile, EncodeChoosesTheFormatFromTheExtension)
{
    struct Case {
        const char* name;
        const char* format; // what the bytes really are
    };
    const Case cases[] = {
        {"a.png", "png"}, {"b.jpg", "jpeg"}, {"c.JPEG", "jpeg"},
        {"d.bmp", "bmp"}, {"e.tif", "tiff"},
    };
    DataFolder dir;
    const QImage photo = qmtest::photoLike({120, 80});
    for (const Case& c : cases) {
        const QString path = dir.file(c.name);
        const SaveResult r = encodeFile(photo, path);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        QImageReader reader(path);
        // Without this the reader could go by the extension, and a file written in the wrong
        // format might go unnoticed.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), QByteArray(c.format)) << c.name;
        EXPECT_EQ(reader.size(), photo.size());
    }
    // One file per case and no more, so a temporary file used while saving has to be gone
    // afterwards.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), qsizetype(std::size(cases)))
        << "no temporary files are left behind";
}

// Each case is stopped by something else: no picture, an unknown or absent extension, a folder in
// the way, a path that does not exist. In all of them the folder must look as it did before.
TEST(ImageFile, FailedSaveLeavesTheOldFileAndNoLeftovers)
{
    DataFolder dir;
    const QImage photo = qmtest::photoLike({40, 30});
    const QString kept = dir.file("kept.png");
    ASSERT_TRUE(encodeFile(photo, kept).ok());
    const QByteArray before = qmtest::readAll(kept);
    QDir(dir.path()).mkdir("folder.png");

    struct Case {
        QImage image;
        QString path;
        const char* reason;
    };
    // The empty picture is aimed at the existing file on purpose, since a save that opened its
    // target before checking the picture would wipe it.
    const Case cases[] = {
        {QImage(), kept, "no picture"},
        {photo, dir.file("x.xyz"), "\".xyz\" is not supported"},
        {photo, dir.file("noext"), "not supported"},
        {photo, dir.file("folder.png"), "folder"},
        {photo, dir.file("missing/dir/y.png"), "y.png"},
    };
    for (const Case& c : cases) {
        const SaveResult r = encodeFile(c.image, c.path);
        EXPECT_FALSE(r.ok()) << c.path.toStdString();
        EXPECT_TRUE(r.error.contains(c.reason)) << r.error.toStdString();
    }
    EXPECT_EQ(qmtest::readAll(kept), before);
    EXPECT_TRUE(QFileInfo(dir.file("folder.png")).isDir());
    // Only the first save may have left a file; folder.png is a folder and is not listed here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.png"});
}

TEST(ImageFile, FitWithinKeepsAspectAndNeverEnlarges)
{
    // The width needs a factor of 0.1, which takes the height from 10 to 1.
    EXPECT_EQ(fitWithin({1000, 10}, {100, 100}), QSize(100, 1));
    // The factor 0.01 would leave a height of 0.01, which rounds to nothing, and a picture without
    // rows is no picture.
    EXPECT_EQ(fitWithin({10000, 1}, {100, 100}), QSize(100, 1)); // at least one pixel
    EXPECT_EQ(fitWithin({50, 50}, {100, 100}), QSize(50, 50));
    // An invalid box sets no limit, so the size comes back unchanged.
    EXPECT_EQ(fitWithin({50, 50}, {}), QSize(50, 50));
}
