#include "platform/image/AreaReduce.h"

#include <QColorSpace>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::image {

namespace {

// How one source row falls on the target rows: `weight` on target row `first`, the `rest` on
// the next one. Source row i spans [i * to, (i + 1) * to) and target row d spans
// [d * from, (d + 1) * from), so every overlap is a whole number. Reducing, a source row never
// reaches past two target rows.
struct Share {
    int first = 0;
    quint32 weight = 0;
    quint32 rest = 0;
};

std::vector<Share> sharesOf(int from, int to)
{
    std::vector<Share> shares(static_cast<size_t>(from));
    for (int i = 0; i < from; ++i) {
        const qint64 start = qint64(i) * to, end = start + to;
        const int d = int(start / from);
        const qint64 boundary = qint64(d + 1) * from;
        shares[size_t(i)] = {d, quint32(std::min(end, boundary) - start),
                             quint32(std::max<qint64>(0, end - boundary))};
    }
    return shares;
}

// The source columns under one target column, in the same units: the first and last with
// their own weights (the whole column's when they are one), those between with weight `to`.
struct Span {
    int first = 0;
    int last = 0;
    quint32 firstWeight = 0;
    quint32 lastWeight = 0;
};

std::vector<Span> spansOf(int from, int to)
{
    std::vector<Span> spans(static_cast<size_t>(to));
    for (int d = 0; d < to; ++d) {
        const qint64 start = qint64(d) * from, end = start + from;
        Span& s = spans[size_t(d)];
        s.first = int(start / to);
        s.last = int((end - 1) / to);
        if (s.first == s.last) {
            s.firstWeight = quint32(from);
            continue;
        }
        s.firstWeight = quint32(qint64(s.first + 1) * to - start);
        s.lastWeight = quint32(end - qint64(s.last) * to);
    }
    return spans;
}

// The four bytes of a pixel in 16-bit lanes, so that up to 257 pixels add without a carry.
inline quint64 lanes(const uchar* p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    const quint64 x = v;
    return (x & 0xff) | ((x & 0xff00) << 8) | ((x & 0xff0000) << 16) | ((x & 0xff000000) << 24);
}

// One source row summed per target column, byte by byte (an RGB32 pixel's constant alpha
// averages to itself).
void sumRow(const uchar* p, const std::vector<Span>& spans, quint32 to, quint32* row)
{
    for (const Span& s : spans) {
        const uchar* a = p + size_t(s.first) * 4;
        quint32 r0 = s.firstWeight * a[0], r1 = s.firstWeight * a[1], r2 = s.firstWeight * a[2],
                r3 = s.firstWeight * a[3];
        if (s.last != s.first) {
            const uchar* b = p + size_t(s.last) * 4;
            r0 += s.lastWeight * b[0];
            r1 += s.lastWeight * b[1];
            r2 += s.lastWeight * b[2];
            r3 += s.lastWeight * b[3];
            for (int i = s.first + 1; i < s.last;) {
                const int stop = std::min(s.last, i + 256);
                quint64 acc = 0;
                for (; i < stop; ++i)
                    acc += lanes(p + size_t(i) * 4);
                r0 += to * quint32(acc & 0xffff);
                r1 += to * quint32((acc >> 16) & 0xffff);
                r2 += to * quint32((acc >> 32) & 0xffff);
                r3 += to * quint32(acc >> 48);
            }
        }
        row[0] = r0;
        row[1] = r1;
        row[2] = r2;
        row[3] = r3;
        row += 4;
    }
}

void reduceRows(const QImage& src, QImage& dst)
{
    const int sw = src.width(), sh = src.height(), dw = dst.width();
    const std::vector<Span> across = spansOf(sw, dw);
    const std::vector<Share> down = sharesOf(sh, dst.height());
    const size_t sums = size_t(dw) * 4;
    std::vector<quint32> row(sums);
    std::vector<quint64> sum(sums), next(sums);
    const quint64 area = quint64(sw) * quint64(sh);
    for (int sy = 0; sy < sh; ++sy) {
        sumRow(src.constScanLine(sy), across, quint32(dw), row.data());
        const Share& s = down[size_t(sy)];
        for (size_t k = 0; k < sums; ++k)
            sum[k] += quint64(s.weight) * row[k];
        if (s.rest > 0)
            for (size_t k = 0; k < sums; ++k)
                next[k] += quint64(s.rest) * row[k];
        const bool complete = s.rest > 0 || sy == sh - 1 || down[size_t(sy) + 1].first != s.first;
        if (!complete)
            continue;
        uchar* out = dst.scanLine(s.first);
        for (size_t k = 0; k < sums; ++k)
            out[k] = uchar(sum[k] / area);
        sum.swap(next);
        std::fill(next.begin(), next.end(), 0);
    }
}

} // namespace

QImage reduceByArea(const QImage& image, QSize size)
{
    if (image.isNull() || size.isEmpty() || image.format() != QImage::Format_RGB32 ||
        size.width() > image.width() || size.height() > image.height())
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage reduced(size, image.format());
    if (reduced.isNull())
        return reduced;
    reduceRows(image, reduced);
    reduced.setColorSpace(image.colorSpace());
    reduced.setDotsPerMeterX(image.dotsPerMeterX());
    reduced.setDotsPerMeterY(image.dotsPerMeterY());
    return reduced;
}

} // namespace platform::image
