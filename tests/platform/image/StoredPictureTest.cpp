// The reduced copy of a picture kept in a catalogue record.

#include "platform/image/StoredPicture.h"
#include "PictureFixtures.h"
#include "support/TestSupport.h"

#include <QImageWriter>

#include <gtest/gtest.h>

using namespace platform::image;

namespace {

// Holds the reduced copy to one size rule along three paths: the bare size calculation, the
// reduction of a picture in memory, and the decode of a file. The first two tests share one table
// of sizes, so the calculated size and the size really produced cannot drift apart unnoticed. The
// later tests cover missing or unreadable input, and photos where the file path has to cope with
// rotation or with more pixels than a full decode accepts.
struct SizeCase {
    QSize from, to;
};

// Widths above 1024 become 1024 and the height follows: 3000 x 2001 gives 2001 * 1024 / 3000 =
// 683.008, so 683. For 50000 x 2 the height comes to 0.04, which would round to nothing, hence the
// minimum of one row.
const std::vector<SizeCase> kSizes{
    {{4000, 3000}, {1024, 768}},  {{3000, 2001}, {1024, 683}},
    {{2048, 1001}, {1024, 500}},  // 500.5: the half goes to the even 500
    {{2048, 1003}, {1024, 502}},  // 501.5: the half goes to the even 502
    {{1024, 5000}, {1024, 5000}}, // only the width is tested
    {{1025, 800}, {1024, 799}},   {{1025, 1}, {1024, 1}},
    {{800, 600}, {800, 600}},     {{50000, 2}, {1024, 1}}, // a strip keeps a row
};

// Mean difference per channel between two pictures of one size.
double meanDifference(const QImage& a, const QImage& b)
{
    // One common format lets the channels be compared whatever format each path produced; alpha
    // takes no part.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    // The 3.0 averages over the channels and makes the whole product floating point. One pixel of
    // a 2 x 1 picture differing by 6 in red alone gives 6 / (3 * 2 * 1) = 1.0.
    return sum / (3.0 * x.width() * x.height());
}

TEST(StoredPicture, SizesFollowTheWidthRuleWithHalvesToEven)
{
    for (const SizeCase& c : kSizes)
        EXPECT_EQ(storedPictureSize(c.from), c.to) << c.from.width() << "x" << c.from.height();
}

TEST(StoredPicture, ReducingPicturesAndFilesGivesTheRuleSizes)
{
    qmtest::DataFolder folder;
    for (const SizeCase& c : kSizes) {
        // Larger table entries are left to the size-only test above. Widening before the
        // multiplication keeps a big width times height from overflowing int.
        if (qint64(c.from.width()) * c.from.height() > 20'000'000)
            continue;
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(c.from.width()).arg(c.from.height()).toStdString());
        const QImage original = qmtest::photoLike(c.from, 1);
        const ImageResult reduced = reduceForStorage(original);
        ASSERT_TRUE(reduced.ok()) << reduced.error.toStdString();
        EXPECT_EQ(reduced.image.size(), c.to);
        EXPECT_EQ(original.size(), c.from) << "the original is not touched";

        const QString bmp = folder.file("picture.bmp"); // quick to write
        ASSERT_TRUE(QImageWriter(bmp).write(original));
        const ImageResult fromFile = decodeFileForStorage(bmp);
        ASSERT_TRUE(fromFile.ok()) << fromFile.error.toStdString();
        EXPECT_EQ(fromFile.image.size(), c.to);
    }
}

TEST(StoredPicture, AMissingPictureIsAClearErrorAndKeepsWhatWasGiven)
{
    const ImageResult r = reduceForStorage(QImage());
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("no picture")) << r.error.toStdString();
}

TEST(StoredPicture, UnreadableFilesGiveAClearError)
{
    qmtest::DataFolder folder;
    const QString garbage = folder.write("broken.jpg", QByteArray("not a picture at all"));
    // The 600 bytes kept begin like a real JPEG, so this must be reported as damaged, not as an
    // unsupported format.
    const QString truncated =
        folder.write("cut.jpg", qmtest::jpegBytes(qmtest::photoLike({2000, 1500})).left(600));
    QDir(folder.path()).mkdir("folder.png"); // a folder where a file is expected
    struct Case {
        QString path, reason;
    };
    for (const Case& c : {Case{garbage, "not supported"}, Case{truncated, "damaged"},
                          Case{folder.file("folder.png"), "folder"},
                          Case{folder.file("missing.png"), "does not exist"}}) {
        const ImageResult r = decodeFileForStorage(c.path);
        EXPECT_FALSE(r.ok()) << c.path.toStdString();
        EXPECT_TRUE(r.image.isNull());
        // The message has to name the file as well as the reason.
        EXPECT_TRUE(r.error.contains(QFileInfo(c.path).fileName())) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(c.reason)) << r.error.toStdString();
    }
}

// A rotated photo decoded small matches the full decode reduced afterwards.
TEST(StoredPicture, ScaledDecodeMatchesFullDecodeThenReduce)
{
    qmtest::DataFolder folder;
    // Orientation 6 is a quarter turn: 4000 x 3000 as stored is shown as 3000 x 4000.
    const QString path = folder.write(
        "turned.jpg",
        qmtest::withExifOrientation(qmtest::jpegBytes(qmtest::photoLike({4000, 3000}, 2), 90), 6));
    const ImageResult full = decodeFile(path);
    ASSERT_TRUE(full.ok()) << full.error.toStdString();
    ASSERT_EQ(full.image.size(), QSize(3000, 4000));
    const ImageResult afterwards = reduceForStorage(full.image);
    const ImageResult direct = decodeFileForStorage(path);
    ASSERT_TRUE(direct.ok()) << direct.error.toStdString();
    // The width rule applies to the turned picture: 4000 * 1024 / 3000 = 1365.3. Applied before
    // the turn it would have started from 1024 x 768.
    EXPECT_EQ(direct.image.size(), QSize(1024, 1365));
    EXPECT_EQ(direct.image.size(), afterwards.image.size());
    // The two paths reduce in different steps, so pixels may differ slightly; the limit is a mean
    // of 4 levels out of 255.
    EXPECT_LT(meanDifference(direct.image, afterwards.image), 4.0);
}

// A photo too large to decode whole within the memory cap is still stored, decoded small.
TEST(StoredPicture, APhotoTooLargeToDecodeWholeIsDecodedSmall)
{
    qmtest::DataFolder folder;
    QImage big(10000, 7000, QImage::Format_Grayscale8);
    big.fill(150);
    const QString path = folder.file("big.jpg");
    ASSERT_TRUE(QImageWriter(path, "jpeg").write(big));
    // Frees the 70 MB source before the decodes begin.
    big = QImage();

    const ImageResult whole = decodeFile(path);
    EXPECT_FALSE(whole.ok());
    EXPECT_TRUE(whole.error.contains("too large")) << whole.error.toStdString();
    const ImageResult stored = decodeFileForStorage(path);
    ASSERT_TRUE(stored.ok()) << stored.error.toStdString();
    // 7000 * 1024 / 10000 = 716.8, rounded to 717.
    EXPECT_EQ(stored.image.size(), QSize(1024, 717));
}

} // namespace
