// Pictures that decode only in part, and headers that claim more than any reader takes.

#include "PictureFixtures.h"
#include "platform/image/ImageFile.h"
#include "platform/image/StoredPicture.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace platform::image;
using qmtest::DataFolder;

namespace {

// A photo's JPEG bytes cut off after 45 % of the file, as an interrupted copy leaves it.
QByteArray cutJpeg(bool progressive)
{
    // A baseline file stores the picture from top to bottom, so a cut loses the lower rows. A
    // progressive one stores it in passes, so a cut can cost detail everywhere. Callers try both
    // kinds because the loss shows differently.
    const QByteArray whole = qmtest::jpegBytes(qmtest::photoLike({1024, 768}, 3), 85, progressive);
    // Multiplying before dividing keeps the cut exact to a byte: 1010 bytes give 454, where
    // dividing first would give 450.
    return whole.left(whole.size() * 45 / 100);
}

// One way of reading a picture. Every entry gets both the path and the bytes and uses the one it
// needs, so a caller must pass the same content in both, or the entries would be judged on
// different files.
struct Reader {
    const char* name;
    std::function<ImageResult(const QString& path, const QByteArray& bytes)> read;
};

// Tests loop over this table, so a reader added here is held to the same refusals and messages as
// the others. The name only labels a failure.
const Reader kReaders[] = {
    {"whole", [](const QString& p, const QByteArray&) { return decodeFile(p); }},
    {"scaled",
     [](const QString& p, const QByteArray&) {
         // The box is smaller than the 1024 x 768 photo, so this reader has to shrink the picture
         // as well as find the damage.
         return decodeFileScaled(p, {256, 256});
     }},
    {"stored", [](const QString& p, const QByteArray&) { return decodeFileForStorage(p); }},
    {"bytes",
     [](const QString&, const QByteArray& b) {
         return decodeBytes(b, {256, 256});
     }},
    {"pending", [](const QString& p,
                   const QByteArray&) { return PendingDecode(p, QSize(512, 512)).decode(); }},
};

TEST(DamagedPicture, AJpegCutShortIsRefusedByEveryReaderWithItsReason)
{
    DataFolder dir;
    for (const bool progressive : {false, true}) {
        const QByteArray bytes = cutJpeg(progressive);
        const QString path = dir.write("cut.jpg", bytes);
        for (const Reader& reader : kReaders) {
            SCOPED_TRACE(std::string(reader.name) + (progressive ? " progressive" : " baseline"));
            const ImageResult r = reader.read(path, bytes);
            EXPECT_FALSE(r.ok());
            // A refused picture must not come back as the image, or a caller that looks only at
            // the image would show or store half a photo.
            EXPECT_TRUE(r.image.isNull());
            EXPECT_TRUE(r.error.contains("damaged or incomplete")) << r.error.toStdString();
            EXPECT_TRUE(r.error.contains("only part of the picture")) << r.error.toStdString();
            EXPECT_TRUE(r.error.contains("JPEG")) << r.error.toStdString();
        }
    }
}

// Qt's BMP reader says nothing of a file cut off: the header tells its length.
TEST(DamagedPicture, ABmpCutShortIsRefusedAndAWholeOneReads)
{
    DataFolder dir;
    // At a width of 301 the rows need padding, since BMP rows fill up to four bytes: 301 one-byte
    // pixels take 304. A length worked out from the header has to count that.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_Indexed8}) {
        SCOPED_TRACE(int(format));
        const QImage photo = qmtest::photoLike({301, 200}, 5).convertToFormat(format);
        QByteArray whole;
        QBuffer buffer(&whole);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && photo.save(&buffer, "BMP"));
        const QByteArray cut = whole.left(whole.size() * 45 / 100);
        const QString wholePath = dir.write("whole.bmp", whole);
        const QString cutPath = dir.write("cut.bmp", cut);
        for (const Reader& reader : kReaders) {
            SCOPED_TRACE(reader.name);
            // The whole file is read first, because a reader that refused every BMP would
            // otherwise pass the check on the cut one.
            const ImageResult good = reader.read(wholePath, whole);
            EXPECT_TRUE(good.ok()) << good.error.toStdString();
            const ImageResult bad = reader.read(cutPath, cut);
            EXPECT_FALSE(bad.ok());
            EXPECT_TRUE(bad.image.isNull());
            EXPECT_TRUE(bad.error.contains("only part of the picture")) << bad.error.toStdString();
        }
    }
}

TEST(DamagedPicture, WhatCouldBeReadIsKeptApartForAWarning)
{
    DataFolder dir;
    const ImageResult r = decodeFile(dir.write("cut.jpg", cutJpeg(false)));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.image.isNull());
    // The partial picture has the declared size of the whole photo, although only 45 % of the
    // bytes were there.
    EXPECT_EQ(r.partial.size(), QSize(1024, 768));
}

// Bytes before the end marker lose no pixel: the picture is whole.
TEST(DamagedPicture, WholePicturesWithHarmlessWarningsStillRead)
{
    DataFolder dir;
    QByteArray padded = qmtest::jpegBytes(qmtest::photoLike({320, 240}, 4));
    ASSERT_TRUE(padded.endsWith("\xFF\xD9"));
    // The index size() - 2 is the first byte of the end marker, so the three extra bytes land
    // between the picture data and the marker. The check above makes sure the marker really is
    // last.
    padded.insert(padded.size() - 2, QByteArray("\x01\x02\x03", 3));
    const QString path = dir.write("padded.jpg", padded);
    for (const Reader& reader : kReaders) {
        SCOPED_TRACE(reader.name);
        const ImageResult r = reader.read(path, padded);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_FALSE(r.image.isNull());
        EXPECT_TRUE(r.partial.isNull());
    }
}

// A small file whose header claims 65000 x 65000: no reader takes it, however small it is
// asked for, and every one says why in the same words.
TEST(DamagedPicture, AHeaderClaimingTooManyPixelsIsRefusedAlikeEverywhere)
{
    DataFolder dir;
    // Only the declared size changes, the data stays that of a 64 x 64 photo. The claim comes to
    // 4,225,000,000 pixels, about 17 GB at four bytes each, and no longer fits a signed 32-bit
    // count.
    const QByteArray bytes =
        qmtest::withDeclaredJpegSize(qmtest::jpegBytes(qmtest::photoLike({64, 64})), 65000, 65000);
    const QString path = dir.write("lying.jpg", bytes);
    for (const Reader& reader : kReaders) {
        SCOPED_TRACE(reader.name);
        const ImageResult r = reader.read(path, bytes);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.image.isNull());
        EXPECT_TRUE(r.partial.isNull());
        EXPECT_TRUE(r.error.contains("too large (65000 x 65000 pixels")) << r.error.toStdString();
    }
    // A file that will be refused plans no memory, so asking for its peak must not report the
    // gigabytes its header claims.
    EXPECT_EQ(PendingDecode(path, QSize(128, 128)).peakBytes(), 0);
}

} // namespace
