/*
 * Turns a picture into PNG bytes by filtering and deflating bands of 64 rows in parallel, then
 * joining the results into one IDAT chunk. encode converts 8-bit colour formats to RGB32 or ARGB32
 * and splits the rows into bands, which threads take from a shared counter and pass to encodeBand.
 * A band holds its own deflate data and checksum, so no lock is needed, and the joining starts
 * after the threads have ended. Other formats, and a picture with a failed band, go through byQt
 * instead.
 */
#include "platform/image/PngWrite.h"

#include <QBuffer>
#include <QColorSpace>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace platform::image::png {

namespace {

constexpr int kLevel = 6; // zlib's default, as Qt's writer uses
constexpr int kBandRows = 64;

// PNG stores integers high byte first: 258 goes out as 00 00 01 02.
void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

void chunk(QByteArray& out, const char* type, const QByteArray& data)
{
    put32(out, quint32(data.size()));
    // The CRC covers the type and data but not the length, so its start is noted after the length
    // is written. It is kept as an offset because the appends may move the buffer.
    const qsizetype at = out.size();
    out.append(type, 4);
    out.append(data);
    const auto* p = reinterpret_cast<const Bytef*>(out.constData() + at);
    put32(out, quint32(crc32(crc32(0, nullptr, 0), p, uInt(4 + data.size()))));
}

// One row of pixels as PNG bytes (R, G, B[, A]), from Format_RGB32 or Format_ARGB32.
void rowBytes(const QImage& image, int y, bool alpha, uchar* out)
{
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
        const QRgb c = line[x];
        *out++ = uchar(qRed(c));
        *out++ = uchar(qGreen(c));
        *out++ = uchar(qBlue(c));
        if (alpha)
            *out++ = uchar(qAlpha(c));
    }
}

// A filtered byte is a difference modulo 256, so 250 stands for -6 and weighs 6, while 128 weighs
// the most.
quint64 weight(uchar v)
{
    return quint64(v < 128 ? v : 256 - v); // the byte read as signed, its size
}

// The row filtered by each of the five filters, each in a loop of its own that the compiler
// can keep tight; the one whose bytes, read as signed, add up to the least goes out behind its
// filter type byte.
void filterRow(const uchar* row, const uchar* prev, qsizetype n, int bpp,
               std::array<std::vector<uchar>, 5>& tries, uchar* out)
{
    std::array<quint64, 5> sums{};
    uchar* sub = tries[1].data();
    uchar* up = tries[2].data();
    uchar* avg = tries[3].data();
    uchar* pae = tries[4].data();
    for (qsizetype i = 0; i < n; ++i)
        sums[0] += weight(row[i]);
    // The first pixel has no left neighbour, so left and upper left count as 0: Sub leaves the
    // byte as it is, Average takes off half the byte above, and Paeth always predicts the byte
    // above.
    for (qsizetype i = 0; i < bpp; ++i) {
        sub[i] = row[i];
        avg[i] = uchar(row[i] - (prev[i] >> 1));
        pae[i] = uchar(row[i] - prev[i]);
    }
    for (qsizetype i = bpp; i < n; ++i) {
        sub[i] = uchar(row[i] - row[i - bpp]);
        avg[i] = uchar(row[i] - ((row[i - bpp] + prev[i]) >> 1));
    }
    for (qsizetype i = 0; i < n; ++i)
        up[i] = uchar(row[i] - prev[i]);
    for (qsizetype i = bpp; i < n; ++i) {
        // Paeth predicts whichever of left (a), above (b) and upper left (c) is nearest to a + b -
        // c, ties going in that order. With a = 10, b = 20, c = 12 the distances are 8, 2 and 6,
        // so 20 is predicted.
        const int a = row[i - bpp], b = prev[i], c = prev[i - bpp];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        pae[i] = uchar(row[i] - pred);
    }
    for (int f = 1; f < 5; ++f) {
        const uchar* t = tries[size_t(f)].data();
        quint64 sum = 0;
        for (qsizetype i = 0; i < n; ++i)
            sum += weight(t[i]);
        sums[size_t(f)] = sum;
    }
    // The index is also the PNG filter type. min_element returns the first of equal sums, so a tie
    // goes to the lower type.
    const int best = int(std::min_element(sums.begin(), sums.end()) - sums.begin());
    out[0] = uchar(best);
    std::copy_n(best == 0 ? row : tries[size_t(best)].data(), n, out + 1);
}

struct Band {
    int first = 0, last = 0; // rows [first, last)
    QByteArray deflated;
    // Checksum of this band's filtered bytes alone; joining it to the others also needs rawBytes,
    // the length it covers.
    uLong adler = 1;
    qsizetype rawBytes = 0;
    bool ok = false;
};

void encodeBand(const QImage& image, bool alpha, bool final, Band& band)
{
    const int bpp = alpha ? 4 : 3;
    const qsizetype n = qsizetype(image.width()) * bpp;
    std::vector<uchar> prev(static_cast<size_t>(n), 0);
    std::vector<uchar> row(static_cast<size_t>(n));
    std::array<std::vector<uchar>, 5> tries;
    for (auto& t : tries)
        t.resize(size_t(n));
    band.rawBytes = (n + 1) * (band.last - band.first);
    std::vector<uchar> filtered(size_t(band.rawBytes));
    // Filters refer to the unfiltered row above, so a later band reads it from the image rather
    // than from its neighbour, and bands can be encoded in any order. The first band keeps the
    // zeros PNG prescribes.
    if (band.first > 0)
        rowBytes(image, band.first - 1, alpha, prev.data());
    for (int y = band.first; y < band.last; ++y) {
        rowBytes(image, y, alpha, row.data());
        filterRow(row.data(), prev.data(), n, bpp, tries,
                  filtered.data() + (n + 1) * (y - band.first));
        // The row just filtered becomes the row above; the other buffer is overwritten on the next
        // turn.
        std::swap(row, prev);
    }
    band.adler = adler32(1, filtered.data(), uInt(filtered.size()));

    z_stream z{};
    // Negative window bits give raw deflate without zlib header or checksum; encode adds those
    // once around all the bands.
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK)
        return;
    band.deflated.resize(qsizetype(deflateBound(&z, uLong(filtered.size())) + 16));
    z.next_in = filtered.data();
    z.avail_in = uInt(filtered.size());
    z.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
    z.avail_out = uInt(band.deflated.size());
    // A band before the last ends on a byte boundary without closing the stream, so the
    // bands follow each other as one deflate stream.
    const int rc = deflate(&z, final ? Z_FINISH : Z_SYNC_FLUSH);
    // The last band must reach the end of the stream; the others must have used up their input.
    band.ok = final ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0;
    band.deflated.resize(qsizetype(z.total_out));
    deflateEnd(&z);
}

QByteArray byQt(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

QByteArray encode(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage::Format format = image.format();
    const bool rgb = format == QImage::Format_RGB32 || format == QImage::Format_RGB888 ||
                     format == QImage::Format_RGBX8888;
    const bool rgba =
        format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied ||
        format == QImage::Format_RGBA8888 || format == QImage::Format_RGBA8888_Premultiplied;
    if (!rgb && !rgba)
        return byQt(image);
    // PNG stores straight alpha, so premultiplied pixels are converted back here.
    const QImage source =
        image.convertToFormat(rgba ? QImage::Format_ARGB32 : QImage::Format_RGB32);

    std::vector<Band> bands;
    for (int y = 0; y < source.height(); y += kBandRows)
        bands.push_back(Band{y, std::min(source.height(), y + kBandRows), {}, 1, 0, false});
    // hardware_concurrency may return 0, hence the lower bound; threads beyond the number of bands
    // would find no work.
    const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, bands.size());
    // Each index is handed out once and bands is not resized while threads run, so each Band has a
    // single writer.
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < bands.size();)
            encodeBand(source, rgba, i + 1 == bands.size(), bands[i]);
    };
    std::vector<std::thread> threads;
    for (size_t t = 1; t < workers; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    if (!std::all_of(bands.begin(), bands.end(), [](const Band& b) { return b.ok; }))
        return byQt(image);

    QByteArray idat("\x78\x9c", 2); // deflate, 32 KiB window, default level
    uLong adler = 1;
    for (const Band& b : bands) {
        idat += b.deflated;
        adler = adler32_combine(adler, b.adler, z_off_t(b.rawBytes));
    }
    put32(idat, quint32(adler));

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    put32(header, quint32(source.width()));
    put32(header, quint32(source.height()));
    header.append(char(8));            // bits a channel
    header.append(char(rgba ? 6 : 2)); // RGBA or RGB
    header.append(3, char(0));         // deflate, adaptive filters, not interlaced
    chunk(png, "IHDR", header);
    if (source.colorSpace().isValid() && !source.colorSpace().iccProfile().isEmpty()) {
        const QByteArray profile = source.colorSpace().iccProfile();
        QByteArray packed(qsizetype(compressBound(uLong(profile.size()))), Qt::Uninitialized);
        uLongf size = uLongf(packed.size());
        if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                      reinterpret_cast<const Bytef*>(profile.constData()), uLong(profile.size()),
                      kLevel) == Z_OK) {
            packed.resize(qsizetype(size));
            // The profile name, its terminating zero, then a zero for the compression method.
            chunk(png, "iCCP", QByteArray("ICC profile\0\0", 13) + packed);
        }
    }
    if (source.dotsPerMeterX() > 0 && source.dotsPerMeterY() > 0) {
        QByteArray phys;
        put32(phys, quint32(source.dotsPerMeterX()));
        put32(phys, quint32(source.dotsPerMeterY()));
        phys.append(char(1)); // per metre
        chunk(png, "pHYs", phys);
    }
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", {});
    return png;
}

} // namespace platform::image::png
