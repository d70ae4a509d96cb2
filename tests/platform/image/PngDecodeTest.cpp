// Stored pictures decoded by the libdeflate path give exactly what Qt's PNG reader gives, for
// every row filter; PNGs it does not take, and damaged ones, still go to Qt.

#include "platform/image/PngDecode.h"
#include "platform/image/ImageFile.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <zlib.h>

#include <vector>

using namespace platform::image;

namespace {

void put32(QByteArray& out, quint32 v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

void chunk(QByteArray& out, const char* type, const QByteArray& data)
{
    put32(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    out.append(typed);
    put32(out,
          quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
}

int paethOf(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// An 8-bit PNG of noise whose rows use the filters 0 to 4 in turn, IDAT split in pieces.
// Noise, or when given the pixels as RGB or RGBA bytes.
QByteArray filteredPng(int w, int h, bool alpha, int colour = -1, int interlace = 0,
                       std::vector<uchar> pixels = {})
{
    const int bpp = alpha ? 4 : 3;
    if (pixels.empty()) {
        pixels.resize(size_t(w * h * bpp));
        quint32 x = 12345;
        for (auto& p : pixels) {
            x = x * 1103515245u + 12345u;
            p = uchar((x >> 16) & 0xff);
        }
    }
    QByteArray raw;
    for (int y = 0; y < h; ++y) {
        const int filter = y % 5;
        raw.append(char(filter));
        const uchar* cur = &pixels[size_t(y * w * bpp)];
        const uchar* up = y ? cur - w * bpp : nullptr;
        for (int i = 0; i < w * bpp; ++i) {
            const int a = i >= bpp ? cur[i - bpp] : 0, b = up ? up[i] : 0,
                      c = up && i >= bpp ? up[i - bpp] : 0;
            const int pred = filter == 0   ? 0
                             : filter == 1 ? a
                             : filter == 2 ? b
                             : filter == 3 ? (a + b) / 2
                                           : paethOf(a, b, c);
            raw.append(char(uchar(cur[i] - pred)));
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray z(int(size), 0);
    compress2(reinterpret_cast<Bytef*>(z.data()), &size,
              reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()), 6);
    z.resize(int(size));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    put32(ihdr, quint32(w));
    put32(ihdr, quint32(h));
    ihdr.append(char(8)).append(char(colour >= 0 ? colour : alpha ? 6 : 2));
    ihdr.append(char(0)).append(char(0)).append(char(interlace));
    chunk(png, "IHDR", ihdr);
    chunk(png, "tEXt", QByteArray("Comment\0x", 9));
    for (int at = 0; at < z.size(); at += 1000)
        chunk(png, "IDAT", z.mid(at, 1000));
    chunk(png, "IEND", {});
    return png;
}

QImage byQt(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes, "PNG");
    return image;
}

QImage byStoredPath(const QByteArray& bytes, QSize box)
{
    ImageResult r = PendingDecode(bytes, box).decode();
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    return r.image;
}

} // namespace

TEST(PngInflater, GivesQtsPixelsForEveryFilterWithAndWithoutAlpha)
{
    for (bool alpha : {false, true}) {
        const QByteArray bytes = filteredPng(67, 41, alpha);
        const auto header =
            png::readHeader(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
        ASSERT_TRUE(header) << alpha;
        EXPECT_EQ(header->size, QSize(67, 41));
        const QImage qt = byQt(bytes);
        ASSERT_FALSE(qt.isNull());
        const QImage ours = byStoredPath(bytes, QSize());
        EXPECT_EQ(ours.format(), qt.format()) << alpha;
        EXPECT_EQ(ours, qt) << "alpha " << alpha;
    }
}

TEST(PngInflater, AThumbnailIsTheSmoothReductionWithTransparentPixelsWeighingNothing)
{
    for (bool alpha : {false, true}) {
        const int w = 400, h = 300, bpp = alpha ? 4 : 3;
        std::vector<uchar> gradient;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                gradient.insert(gradient.end(), {uchar(x * 255 / w), uchar(y * 255 / h), 90});
                if (alpha)
                    gradient.push_back(200);
            }
        ASSERT_EQ(gradient.size(), size_t(w * h * bpp));
        const QByteArray bytes = filteredPng(w, h, alpha, -1, 0, gradient);
        const QImage ours = byStoredPath(bytes, QSize(64, 64));
        ASSERT_EQ(ours.size(), QSize(64, 48));
        const QImage qt =
            byQt(bytes).scaled(QSize(64, 48), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int most = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
                most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        EXPECT_LE(most, 6) << "alpha " << alpha;
    }
    // Opaque blue beside transparent red, reduced to one pixel: half-transparent blue.
    std::vector<uchar> pair;
    for (int i = 0; i < 16 * 8; ++i)
        pair.insert(pair.end(), {0, 0, 255, 255, 255, 0, 0, 0});
    const QImage one = byStoredPath(filteredPng(16, 16, true, -1, 0, pair), QSize(1, 1));
    ASSERT_EQ(one.size(), QSize(1, 1));
    EXPECT_EQ(one.pixel(0, 0), qRgba(0, 0, 255, 128));
}

TEST(PngInflater, LeavesOtherAndDamagedPngsToQt)
{
    // Interlaced, greyscale-with-alpha layout under a colour type it does not take: not taken.
    for (const QByteArray& other : {filteredPng(20, 10, false, 2, 1), filteredPng(20, 10, true, 4)})
        EXPECT_FALSE(
            png::readHeader(reinterpret_cast<const uchar*>(other.constData()), other.size()));

    QByteArray damaged = filteredPng(40, 30, false);
    const int idat = damaged.indexOf("IDAT");
    for (int i = idat + 10; i < idat + 200; ++i)
        damaged[i] = char(damaged[i] ^ 0x5a);
    const ImageResult r = PendingDecode(damaged, QSize(20, 20)).decode();
    EXPECT_FALSE(r.ok()) << "damaged data is an error, as Qt's reader reports it";

    QByteArray cut = filteredPng(40, 30, false);
    cut.truncate(cut.size() - 30);
    EXPECT_FALSE(png::readHeader(reinterpret_cast<const uchar*>(cut.constData()), cut.size()));
    EXPECT_FALSE(PendingDecode(cut, QSize(20, 20)).decode().ok());
}
