// Progressive JPEG thumbnails that leave unread the scans a 1/8 decode does not need: the same
// picture, byte for byte, as the decode of every scan, and the same error for a damaged file.

#include "platform/image/JpegScans.h"
#include "JpegWriter.h"
#include "PictureFixtures.h"
#include "platform/image/ImageFile.h"
#include "platform/image/JpegDecode.h"

#include <QBuffer>
#include <QColorSpace>

#include <gtest/gtest.h>

#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <jpeglib.h>

using namespace platform::image;

namespace {

const QSize kPhoto(803, 601); // blocks and MCUs cut at the right and bottom edges
const QSize kBox(96, 96);     // 96 x 72: libjpeg decodes at 1/8

jpeg_scan_info scan(std::initializer_list<int> components, int ss, int se, int ah, int al)
{
    return qmtest::jpegScan(components, ss, se, ah, al);
}

using Layout = qmtest::JpegLayout;

QByteArray progressiveJpeg(const QImage& photo, const Layout& layout)
{
    return qmtest::libjpegBytes(photo, layout);
}

jpeg::Decoded decode(const QByteArray& bytes, QSize target, jpeg::Scans scans)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return jpeg::decode(buffer, target, scans);
}

// Every pixel the same: Qt compares them byte for byte, and the format and size.
bool sameBytes(const QImage& a, const QImage& b)
{
    return !a.isNull() && a == b;
}

qint64 keptBytes(const QByteArray& bytes, const jpeg::DcOnly& dcOnly)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const auto pieces = jpeg::scansNeeded(buffer, dcOnly);
    qint64 kept = 0;
    for (const jpeg::Piece& p : pieces.value_or(std::vector<jpeg::Piece>()))
        kept += p.size;
    return kept;
}

// Where each SOS marker of a well-formed file starts.
std::vector<qsizetype> scanStarts(const QByteArray& b)
{
    std::vector<qsizetype> starts;
    const auto at = [&b](qsizetype i) { return i < b.size() ? quint8(b[i]) : 0xD9; };
    qsizetype i = 2;
    while (at(i + 1) != 0xD9) {
        if (at(i + 1) != 0xDA) {
            i += 2 + (at(i + 2) << 8 | at(i + 3));
            continue;
        }
        starts.push_back(i);
        i += 2 + (at(i + 2) << 8 | at(i + 3));
        while (at(i) != 0xFF || at(i + 1) == 0 || (at(i + 1) >= 0xD0 && at(i + 1) <= 0xD7))
            ++i;
    }
    return starts;
}

const std::vector<jpeg_scan_info> kDcPerComponent = {
    scan({0}, 0, 0, 0, 1),  scan({1}, 0, 0, 0, 1),  scan({2}, 0, 0, 0, 1),
    scan({0}, 1, 63, 0, 0), scan({2}, 1, 63, 0, 0), scan({1}, 1, 63, 0, 0),
    scan({0}, 0, 0, 1, 0),  scan({1}, 0, 0, 1, 0),  scan({2}, 0, 0, 1, 0),
};

const std::vector<jpeg_scan_info> kManySteps = {
    scan({0, 1, 2}, 0, 0, 0, 2), scan({0}, 1, 5, 0, 2),       scan({1}, 1, 63, 0, 1),
    scan({2}, 1, 63, 0, 1),      scan({0}, 6, 63, 0, 2),      scan({0, 1, 2}, 0, 0, 2, 1),
    scan({0}, 1, 63, 2, 1),      scan({0, 1, 2}, 0, 0, 1, 0), scan({1}, 1, 63, 1, 0),
    scan({2}, 1, 63, 1, 0),      scan({0}, 1, 63, 1, 0),
};

const std::vector<jpeg_scan_info> kSpectralOnly = {
    scan({0, 1, 2}, 0, 0, 0, 0), scan({0}, 1, 9, 0, 0),   scan({2}, 1, 63, 0, 0),
    scan({1}, 1, 63, 0, 0),      scan({0}, 10, 63, 0, 0),
};

// The luma's detail stops one bit short: libjpeg smooths such blocks.
const std::vector<jpeg_scan_info> kNeverRefined = {
    scan({0, 1, 2}, 0, 0, 0, 0),
    scan({0}, 1, 63, 0, 1),
    scan({1}, 1, 63, 0, 0),
    scan({2}, 1, 63, 0, 0),
};

} // namespace

// A fill byte before one scan and a comment before another, as the format allows.
QByteArray withFillAndComment(QByteArray bytes)
{
    const std::vector<qsizetype> sos = scanStarts(bytes);
    bytes.insert(sos[3], QByteArray("\xFF\xFE\x00\x05"
                                    "abc",
                                    7));
    bytes.insert(sos[2], QByteArray("\xFF\xFF", 2));
    return bytes;
}

TEST(JpegScans, ThumbnailsAreTheDecodeOfEveryScanByteForByte)
{
    QImage profiled = qmtest::photoLike(kPhoto, 4);
    profiled.setColorSpace(QColorSpace::DisplayP3);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"4:2:0, libjpeg's progression", progressiveJpeg(qmtest::photoLike(kPhoto, 1), {})},
        {"4:4:4", progressiveJpeg(qmtest::photoLike(kPhoto, 2), {3, 1, 1, {}, 0})},
        {"4:2:2", progressiveJpeg(qmtest::photoLike(kPhoto, 3), {3, 2, 1, {}, 0})},
        {"grey", progressiveJpeg(qmtest::photoLike(kPhoto, 4), {1, 1, 1, {}, 0})},
        {"restart intervals", progressiveJpeg(qmtest::photoLike(kPhoto, 5), {3, 2, 2, {}, 7})},
        {"restart intervals, 4:4:4",
         progressiveJpeg(qmtest::photoLike(kPhoto, 6), {3, 1, 1, kManySteps, 3})},
        {"a DC scan per component",
         progressiveJpeg(qmtest::photoLike(kPhoto, 7), {3, 2, 2, kDcPerComponent, 0})},
        {"successive approximation in several steps",
         progressiveJpeg(qmtest::photoLike(kPhoto, 8), {3, 2, 2, kManySteps, 0})},
        {"spectral selection alone",
         progressiveJpeg(qmtest::photoLike(kPhoto, 9), {3, 2, 2, kSpectralOnly, 0})},
        {"fill bytes and a comment between scans",
         withFillAndComment(progressiveJpeg(qmtest::photoLike(kPhoto, 13), {}))},
        {"Qt's writer, colour profile and EXIF",
         qmtest::withExifOrientation(qmtest::jpegBytes(profiled, 90, true), 6)},
    };
    const QSize target = fitWithin(kPhoto, kBox);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const jpeg::Decoded needed = decode(c.bytes, target, jpeg::Scans::Needed);
        const jpeg::Decoded all = decode(c.bytes, target, jpeg::Scans::All);
        ASSERT_FALSE(all.image.isNull());
        EXPECT_FALSE(all.skippedScans);
        EXPECT_TRUE(needed.skippedScans);
        EXPECT_TRUE(sameBytes(needed.image, all.image));
        EXPECT_EQ(needed.image.colorSpace(), all.image.colorSpace());
    }
}

// The scans left unread are most of the file: the luma's detail in 4:2:0 (the chroma's is
// needed, libjpeg reduces it by 2 x 2 inverse DCT), every component's in 4:4:4 and grey.
TEST(JpegScans, WhatIsLeftUnreadIsTheDetailOfComponentsReducedToAPixelABlock)
{
    jpeg::DcOnly luma, all;
    luma.set(1);
    all.set(1).set(2).set(3);
    const QByteArray subsampled = progressiveJpeg(qmtest::photoLike(kPhoto, 1), {});
    const QByteArray full = progressiveJpeg(qmtest::photoLike(kPhoto, 2), {3, 1, 1, {}, 0});
    const qint64 lumaKept = keptBytes(subsampled, luma);
    EXPECT_GT(lumaKept, 0);
    EXPECT_LT(lumaKept, subsampled.size() / 2);
    EXPECT_LT(keptBytes(full, all), full.size() / 4);
    EXPECT_EQ(keptBytes(subsampled, {}), 0) << "nothing to leave out: the whole file is read";

    QBuffer buffer;
    buffer.setData(subsampled);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(100);
    EXPECT_TRUE(jpeg::scansNeeded(buffer, luma).has_value());
    EXPECT_EQ(buffer.pos(), 100) << "the walk leaves the device where it was";
}

TEST(JpegScans, FilesWhereLeavingScansOutCouldChangeThePictureAreReadWhole)
{
    const QImage photo = qmtest::photoLike(kPhoto, 10);
    const struct {
        const char* name;
        QByteArray bytes;
        QSize box;
    } cases[] = {
        {"a coefficient never fully refined", progressiveJpeg(photo, {3, 2, 2, kNeverRefined, 0}),
         kBox},
        {"a larger size than 1/8", progressiveJpeg(photo, {}), {300, 300}},
        {"a baseline file", qmtest::jpegBytes(photo, 88), kBox},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize target = fitWithin(kPhoto, c.box);
        const jpeg::Decoded needed = decode(c.bytes, target, jpeg::Scans::Needed);
        EXPECT_FALSE(needed.skippedScans);
        EXPECT_TRUE(sameBytes(needed.image, decode(c.bytes, target, jpeg::Scans::All).image));
    }
}

// A file the walk does not fully understand is decoded whole, so it fares as it always did:
// libjpeg refuses it and Qt's reader gives the reason, or (reason null) reads what there is.
TEST(JpegScans, ADamagedFileGetsTheSameErrorAsBefore)
{
    const QByteArray good = progressiveJpeg(qmtest::photoLike(kPhoto, 11), {});
    const std::vector<qsizetype> sos = scanStarts(good);
    ASSERT_GE(sos.size(), 3u);
    const qsizetype leftOut = sos[1]; // the luma's first detail scan
    QByteArray lyingScan = good;
    lyingScan[leftOut + 3] = char(quint8(lyingScan[leftOut + 3]) + 2);
    QByteArray lyingFirstScan = good;
    lyingFirstScan[sos[0] + 3] = char(quint8(lyingFirstScan[sos[0] + 3]) - 2);
    QByteArray unknownComponent = good;
    unknownComponent[leftOut + 5] = 9;
    QByteArray zeroTail = good;
    std::memset(zeroTail.data() + good.size() * 7 / 10, 0,
                size_t(good.size() - good.size() * 7 / 10));
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"cut inside a scan left out", good.left(leftOut + 200), "only part of the picture"},
        {"cut before its end marker", good.chopped(2), nullptr},
        {"ending in zeros", zeroTail, "only part of the picture"},
        {"a left-out scan's header length lies", lyingScan, "damaged or incomplete"},
        {"the first scan's header length lies", lyingFirstScan, "damaged or incomplete"},
        {"a scan names a component the frame lacks", unknownComponent, "damaged or incomplete"},
    };
    const QSize target = fitWithin(kPhoto, kBox);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(decode(c.bytes, target, jpeg::Scans::All).image.isNull());
        const jpeg::Decoded needed = decode(c.bytes, target, jpeg::Scans::Needed);
        EXPECT_TRUE(needed.image.isNull());
        EXPECT_FALSE(needed.skippedScans);
        const ImageResult r = decodeBytes(c.bytes, kBox);
        if (!c.reason) {
            EXPECT_TRUE(r.ok()) << r.error.toStdString();
            continue;
        }
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.image.isNull());
        EXPECT_TRUE(r.error.startsWith("Cannot read the picture")) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(c.reason)) << r.error.toStdString();
    }
}

// Damage inside a scan the thumbnail leaves unread (corrupt detail of the luma) cannot touch
// the thumbnail's pixels and goes unseen there: the thumbnail is the undamaged file's. Every
// decode that reads the scan, a larger one or the whole picture, still reports the damage.
TEST(JpegScans, DamageInsideALeftOutScanIsReportedByTheDecodesThatReadIt)
{
    const QByteArray good = progressiveJpeg(qmtest::photoLike(kPhoto, 12), {});
    const std::vector<qsizetype> sos = scanStarts(good);
    ASSERT_GE(sos.size(), 5u);
    QByteArray damaged = good;
    for (qsizetype i = sos[4] + 40; i < sos[4] + 240; ++i) // the luma's detail 6-63
        damaged[i] = char(0x5A + i % 7);
    const QSize target = fitWithin(kPhoto, kBox);
    const jpeg::Decoded needed = decode(damaged, target, jpeg::Scans::Needed);
    EXPECT_TRUE(needed.skippedScans);
    EXPECT_TRUE(sameBytes(needed.image, decode(good, target, jpeg::Scans::All).image));
    EXPECT_TRUE(decode(damaged, target, jpeg::Scans::All).image.isNull());
    const ImageResult thumbnail = decodeBytes(damaged, kBox);
    EXPECT_TRUE(thumbnail.ok()) << thumbnail.error.toStdString();
    for (const QSize box : {QSize(400, 400), QSize()}) {
        const ImageResult r = decodeBytes(damaged, box);
        EXPECT_FALSE(r.ok()) << box.width();
        EXPECT_TRUE(r.error.contains("only part of the picture could be read"))
            << r.error.toStdString();
    }
}
