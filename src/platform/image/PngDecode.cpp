/*
 * Checks that bytes in memory are a plain PNG and turns them into a QImage, at full size or
 * reduced. readStart judges the fixed first bytes; readHeader adds a walk over the chunks and sums
 * the IDAT lengths. decodeScaled joins the IDAT data, inflates it in one go, then unfilters row by
 * row into a BlockReducer or hands interlaced data to fromPasses. The Header given to it must
 * describe the same data, since buffer sizes and row layout come from it.
 */
#include "platform/image/PngDecode.h"

#include "platform/image/PngRows.h"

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
    // Each byte is widened before its shift: as a plain int, 0x80 or more shifted by 24 would
    // reach the sign bit.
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

// Counts one filter byte in front of each row: 100 x 10 RGB pixels take (1 + 300) * 10 = 3010
// bytes. decodeScaled refuses data that inflates to another length.
qint64 filteredBytes(const Header& h)
{
    if (h.interlaced)
        return interlacedBytes(h.size, channels(h));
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

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* decompressor()
{
    // One per thread, because two threads must not use a libdeflate decompressor at once; null
    // when the allocation failed.
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(
        libdeflate_alloc_decompressor());
    return d.get();
}

} // namespace

std::optional<Header> readStart(const uchar* data, qsizetype size)
{
    if (!data || size < kStartBytes || std::memcmp(data, kSignature, 8) != 0)
        return std::nullopt;
    const uchar* ihdr = data + 8;
    if (be32(ihdr) != 13 || !isType(ihdr + 4, "IHDR"))
        return std::nullopt;
    const quint32 width = be32(ihdr + 8), height = be32(ihdr + 12);
    const uchar depth = ihdr[16], colour = ihdr[17], compression = ihdr[18], filter = ihdr[19],
                interlace = ihdr[20];
    // Colour type 2 is RGB and 6 is RGBA; the side limit also lets the casts to int below keep
    // their values.
    if (width == 0 || height == 0 || width > 65535 || height > 65535 || depth != 8 ||
        (colour != 2 && colour != 6) || compression != 0 || filter != 0 || interlace > 1)
        return std::nullopt;
    return Header{QSize(int(width), int(height)), colour == 6, interlace == 1, 0};
}

std::optional<Header> readHeader(const uchar* data, qsizetype size)
{
    if (size < kStartBytes + kChunkOverhead)
        return std::nullopt;
    std::optional<Header> start = readStart(data, size);
    if (!start)
        return std::nullopt;
    Header h = *start;
    // Every chunk inside the data, IDAT present, IEND last, no other critical chunk (a
    // palette or one we do not know): anything else goes to Qt's reader.
    bool ended = false;
    for (qsizetype pos = kStartBytes; pos < size && !ended;) {
        if (size - pos < kChunkOverhead)
            return std::nullopt;
        const qsizetype length = be32(data + pos);
        // Compared by subtraction, so that no sum can overflow: with 67 bytes left, length may be
        // 55 at most.
        if (length > size - pos - kChunkOverhead)
            return std::nullopt;
        // An upper-case first letter has bit 0x20 clear and marks a critical chunk: PLTE is
        // refused, tEXt is skipped.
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
    // Passes are gathered into a grid of their pixels first.
    const qint64 grid = header.interlaced ? picture : 0;
    // For 1000 x 500 RGB reduced to 100 x 50: the compressed bytes, 1,500,500 filtered, 2,000,000
    // for the picture and 20,000 for the result. The picture counts in full even when block
    // averaging makes a smaller one.
    return {picture, header.compressedBytes + filteredBytes(header) + grid + picture + reduced};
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
    // The chunks may cut the one zlib stream at any byte, so they are joined before inflating.
    forEachIdat(data, size, [&](const uchar* p, qsizetype n) {
        compressed.insert(compressed.end(), p, p + n);
    });
    rows.resize(size_t(filteredBytes(header)));
    size_t written = 0;
    libdeflate_decompressor* d = decompressor();
    // Output too long for rows fails in libdeflate, output too short shows in written; both give a
    // null image.
    if (!d ||
        libdeflate_zlib_decompress(d, compressed.data(), compressed.size(), rows.data(),
                                   rows.size(), &written) != LIBDEFLATE_SUCCESS ||
        written != rows.size())
        return {};

    if (header.interlaced)
        return fromPasses(rows.data(), header.size, header.alpha, passesFor(header.size, target),
                          target);
    const int h = header.size.height();
    // A picture reduced to a thumbnail is first averaged over whole blocks of pixels while its
    // rows are unfiltered, so the full-size picture is never made.
    BlockReducer out(header.size, header.alpha, blockFor(header.size, target));
    if (!out.ok())
        return {};
    const qsizetype stride = qsizetype(header.size.width()) * channels(header);
    std::vector<uchar> zeros(size_t(stride), 0);
    const uchar* prev = zeros.data();
    for (int y = 0; y < h; ++y) {
        // With 100 RGB pixels stride is 300, so row 2 starts with its filter byte at 602. The
        // order is top to bottom because prev must already be unfiltered.
        uchar* row = rows.data() + qsizetype(y) * (stride + 1);
        if (!unfilter(row[0], row + 1, prev, stride, channels(header)))
            return {};
        out.addRow(y, row + 1);
        prev = row + 1;
    }
    QImage image = out.take();
    // Whole blocks may miss target: 1000 x 500 towards 150 x 75 uses blocks of 6, giving 167 x 84,
    // and smooth scaling does the rest.
    if (target.isValid() && !target.isEmpty() && target != image.size())
        return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace platform::image::png
