#include "platform/image/AreaReduce.h"

#include <QColorSpace>

#include <algorithm>
#include <vector>

namespace platform::image {

namespace {

// How one source pixel of an axis falls on the target: `weight` on target pixel `first`, the
// `rest` on the next one. Source pixel i spans [i * to, (i + 1) * to) and target pixel d spans
// [d * from, (d + 1) * from), so every overlap is a whole number. Reducing, a source pixel
// never reaches past two target pixels.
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

// Each byte of an RGB32 pixel is averaged on its own; the constant alpha stays constant.
void reduceRows(const QImage& src, QImage& dst)
{
    constexpr int Bytes = 4;
    const int sw = src.width(), sh = src.height(), dw = dst.width();
    const std::vector<Share> across = sharesOf(sw, dw), down = sharesOf(sh, dst.height());
    const size_t sums = size_t(dw) * Bytes;
    std::vector<quint32> row(sums + Bytes); // one spare pixel for the last `rest`
    std::vector<quint64> sum(sums), next(sums);
    const quint64 area = quint64(sw) * quint64(sh);
    for (int sy = 0; sy < sh; ++sy) {
        std::fill(row.begin(), row.end(), 0);
        const uchar* p = src.constScanLine(sy);
        for (int sx = 0; sx < sw; ++sx, p += Bytes) {
            const Share& s = across[size_t(sx)];
            quint32* r = row.data() + size_t(s.first) * Bytes;
            for (int c = 0; c < Bytes; ++c) {
                r[c] += s.weight * p[c];
                r[Bytes + c] += s.rest * p[c];
            }
        }
        const Share& s = down[size_t(sy)];
        for (size_t k = 0; k < sums; ++k) {
            sum[k] += quint64(s.weight) * row[k];
            next[k] += quint64(s.rest) * row[k];
        }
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
