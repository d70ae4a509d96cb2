#include "platform/image/PngDecode.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace platform::image::png {

namespace {

constexpr uchar kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr qsizetype kChunkOverhead = 12; // length, type, CRC

quint32 be32(const uchar* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

bool isType(const uchar* p, const char* type)
{
    return std::memcmp(p, type, 4) == 0;
}

int channels(const Header& h)
{
    return h.alpha ? 4 : 3;
}

qint64 filteredBytes(const Header& h)
{
    return (1 + qint64(h.size.width()) * channels(h)) * h.size.height();
}

// Calls f(data, length) for each IDAT chunk in order.
template <class F> void forEachIdat(const uchar* data, qsizetype size, F&& f)
{
    for (qsizetype pos = 8; pos + kChunkOverhead <= size;) {
        const qsizetype length = be32(data + pos);
        if (isType(data + pos + 4, "IDAT"))
            f(data + pos + 8, length);
        pos += kChunkOverhead + length;
    }
}

uchar paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uchar(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes one row's filter in place; prev is the previous unfiltered row (zeros for the first).
// The first pixel has no left neighbour, so it is done apart and the loops stay branch-free.
bool unfilter(uchar filter, uchar* row, const uchar* prev, qsizetype length, int bpp)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (qsizetype i = bpp; i < length; ++i)
            row[i] = uchar(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (qsizetype i = 0; i < length; ++i)
            row[i] = uchar(row[i] + prev[i]);
        return true;
    case 3:
        for (qsizetype i = 0; i < bpp; ++i)
            row[i] = uchar(row[i] + prev[i] / 2);
        for (qsizetype i = bpp; i < length; ++i)
            row[i] = uchar(row[i] + (unsigned(row[i - bpp]) + prev[i]) / 2);
        return true;
    case 4:
        for (qsizetype i = 0; i < bpp; ++i)
            row[i] = uchar(row[i] + prev[i]);
        for (qsizetype i = bpp; i < length; ++i)
            row[i] = uchar(row[i] + paeth(row[i - bpp], prev[i], prev[i - bpp]));
        return true;
    default:
        return false;
    }
}

// Buffers kept by each decoding thread between pictures: fresh pages cost a fault each, which
// on a screenful of pictures weighs more than the decoding itself. Larger ones are let go.
constexpr size_t kKeptBufferBytes = 8 << 20;

struct Buffers {
    std::vector<uchar> compressed;
    std::vector<uchar> rows;
    void release()
    {
        for (auto* v : {&compressed, &rows})
            if (v->capacity() > kKeptBufferBytes)
                *v = {};
    }
};

// Blocks of up to 64 x 64 pixels keep every sum of premultiplied channels within 32 bits.
constexpr int kLargestBlock = 64;

// Averages blocks of block x block pixels (fewer at the right and bottom edges) into one pixel
// each, colours weighted by their alpha; block 1 copies the rows.
struct BlockReducer {
    BlockReducer(const Header& header, int block)
        : alpha(header.alpha), block(block), width(header.size.width()),
          height(header.size.height()),
          image(QSize((width + block - 1) / block, (height + block - 1) / block),
                alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32),
          sums(block > 1 ? size_t(image.width()) * 4 : 0, 0)
    {
    }

    void addRow(int y, const uchar* px)
    {
        if (block == 1)
            return copyRow(y, px);
        const int bpp = alpha ? 4 : 3;
        for (int ox = 0, x = 0; ox < image.width(); ++ox) {
            quint32* sum = &sums[size_t(ox) * 4];
            for (const int end = std::min(width, x + block); x < end; ++x, px += bpp) {
                const quint32 a = alpha ? px[3] : 255;
                sum[0] += px[0] * a;
                sum[1] += px[1] * a;
                sum[2] += px[2] * a;
                sum[3] += a;
            }
        }
        if (y % block == block - 1 || y == height - 1)
            emitRow(y / block);
    }

    void copyRow(int y, const uchar* px)
    {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (alpha)
            for (int x = 0; x < width; ++x, px += 4)
                out[x] = qRgba(px[0], px[1], px[2], px[3]);
        else
            for (int x = 0; x < width; ++x, px += 3)
                out[x] = qRgb(px[0], px[1], px[2]);
    }

    void emitRow(int oy)
    {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(oy));
        const int rowsIn = std::min(block, height - oy * block);
        for (int ox = 0; ox < image.width(); ++ox) {
            quint32* sum = &sums[size_t(ox) * 4];
            const quint32 pixels = quint32(std::min(block, width - ox * block) * rowsIn);
            const quint32 weight = sum[3];
            const auto channel = [&](int c) { return weight ? (sum[c] + weight / 2) / weight : 0; };
            out[ox] = qRgba(int(channel(0)), int(channel(1)), int(channel(2)),
                            int((weight + pixels / 2) / pixels));
            std::fill(sum, sum + 4, 0);
        }
    }

    bool alpha;
    int block, width, height;
    QImage image;
    std::vector<quint32> sums;
};

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* decompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(
        libdeflate_alloc_decompressor());
    return d.get();
}

} // namespace

std::optional<Header> readHeader(const uchar* data, qsizetype size)
{
    if (!data || size < 8 + 2 * kChunkOverhead + 13 || std::memcmp(data, kSignature, 8) != 0)
        return std::nullopt;
    const uchar* ihdr = data + 8;
    if (be32(ihdr) != 13 || !isType(ihdr + 4, "IHDR"))
        return std::nullopt;
    const quint32 width = be32(ihdr + 8), height = be32(ihdr + 12);
    const uchar depth = ihdr[16], colour = ihdr[17], compression = ihdr[18], filter = ihdr[19],
                interlace = ihdr[20];
    if (width == 0 || height == 0 || width > 65535 || height > 65535 || depth != 8 ||
        (colour != 2 && colour != 6) || compression != 0 || filter != 0 || interlace != 0)
        return std::nullopt;
    Header h{QSize(int(width), int(height)), colour == 6, 0};
    // Every chunk inside the data, IDAT present, IEND last, no other critical chunk (a
    // palette or one we do not know): anything else goes to Qt's reader.
    bool ended = false;
    for (qsizetype pos = 8 + kChunkOverhead + 13; pos < size && !ended;) {
        if (size - pos < kChunkOverhead)
            return std::nullopt;
        const qsizetype length = be32(data + pos);
        if (length > size - pos - kChunkOverhead)
            return std::nullopt;
        const uchar* type = data + pos + 4;
        if (isType(type, "IDAT"))
            h.compressedBytes += length;
        else if (isType(type, "IEND"))
            ended = true;
        else if (!(type[0] & 0x20))
            return std::nullopt;
        pos += kChunkOverhead + length;
    }
    if (!ended || h.compressedBytes == 0)
        return std::nullopt;
    return h;
}

DecodeCost decodeCost(const Header& header, QSize target)
{
    const qint64 picture = qint64(header.size.width()) * header.size.height() * 4;
    const qint64 reduced = target == header.size ? 0 : qint64(target.width()) * target.height() * 4;
    return {picture, header.compressedBytes + filteredBytes(header) + picture + reduced};
}

QImage decodeScaled(const uchar* data, qsizetype size, const Header& header, QSize target)
{
    thread_local Buffers buffers;
    struct Release {
        ~Release() { buffers.release(); }
    } release;
    auto& compressed = buffers.compressed;
    auto& rows = buffers.rows;
    compressed.clear();
    forEachIdat(data, size, [&](const uchar* p, qsizetype n) {
        compressed.insert(compressed.end(), p, p + n);
    });
    rows.resize(size_t(filteredBytes(header)));
    size_t written = 0;
    libdeflate_decompressor* d = decompressor();
    if (!d ||
        libdeflate_zlib_decompress(d, compressed.data(), compressed.size(), rows.data(),
                                   rows.size(), &written) != LIBDEFLATE_SUCCESS ||
        written != rows.size())
        return {};

    const int w = header.size.width(), h = header.size.height();
    // A picture reduced to a thumbnail is first averaged over whole blocks of pixels while its
    // rows are unfiltered, so the full-size picture is never made.
    const int block =
        target.isValid() && target != header.size
            ? std::clamp(std::min(w / target.width(), h / target.height()), 1, kLargestBlock)
            : 1;
    BlockReducer out(header, block);
    if (out.image.isNull())
        return {};
    const qsizetype stride = qsizetype(w) * channels(header);
    std::vector<uchar> zeros(size_t(stride), 0);
    const uchar* prev = zeros.data();
    for (int y = 0; y < h; ++y) {
        uchar* row = rows.data() + qsizetype(y) * (stride + 1);
        if (!unfilter(row[0], row + 1, prev, stride, channels(header)))
            return {};
        out.addRow(y, row + 1);
        prev = row + 1;
    }
    QImage image = std::move(out.image);
    if (target.isValid() && target != image.size())
        return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace platform::image::png
