#pragma once

// Small pixel helpers the kernels share. Pixels are premultiplied ARGB32.

#include "presentation/filters/Parallel.h"

#include <QImage>
#include <QRgb>

#include <algorithm>
#include <cstdint>

namespace presentation::filters {

inline const QRgb* inLine(const QImage& image, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y));
}

inline QRgb* outLine(QImage& image, int y)
{
    return reinterpret_cast<QRgb*>(image.scanLine(y));
}

// out = colour(in) pixel by pixel, colour working on straight (not premultiplied) colours
// and keeping alpha. Opaque pixels, the usual case, skip the conversions.
template <typename Colour>
void mapColours(const QImage& in, QImage& out, const RowRunner& rows, const Colour& colour)
{
    rows.run(in.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const QRgb* src = inLine(in, y);
            QRgb* dst = outLine(out, y);
            for (int x = 0; x < in.width(); ++x) {
                const QRgb p = src[x];
                const int a = qAlpha(p);
                if (a == 255)
                    dst[x] = colour(p);
                else if (a == 0)
                    dst[x] = 0;
                else
                    dst[x] =
                        qPremultiply((colour(qUnpremultiply(p)) & 0x00ffffff) | (p & 0xff000000));
            }
        }
    });
}

// The colour at a real position, mixed from the four pixels around it (edges clamped); a
// whole position gives that pixel exactly.
inline QRgb sampleAt(const QImage& in, double sx, double sy)
{
    const int w = in.width(), h = in.height();
    sx = std::clamp(sx, 0.0, double(w - 1));
    sy = std::clamp(sy, 0.0, double(h - 1));
    const int x0 = int(sx), y0 = int(sy);
    const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const int fx = int((sx - x0) * 256), fy = int((sy - y0) * 256);
    const QRgb* top = inLine(in, y0);
    const QRgb* bottom = inLine(in, y1);
    const QRgb p00 = top[x0], p10 = top[x1], p01 = bottom[x0], p11 = bottom[x1];
    auto mix = [&](int shift) {
        const int c00 = (p00 >> shift) & 0xff, c10 = (p10 >> shift) & 0xff;
        const int c01 = (p01 >> shift) & 0xff, c11 = (p11 >> shift) & 0xff;
        const int upper = c00 * (256 - fx) + c10 * fx, lower = c01 * (256 - fx) + c11 * fx;
        return uint32_t((upper * (256 - fy) + lower * fy + 32768) >> 16) << shift;
    };
    return mix(24) | mix(16) | mix(8) | mix(0);
}

// Grey level of a pixel, 0..255 (the weights of qGray).
inline int grey(QRgb p)
{
    return (qRed(p) * 11 + qGreen(p) * 16 + qBlue(p) * 5) / 32;
}

} // namespace presentation::filters
