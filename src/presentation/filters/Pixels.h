#pragma once

// Small pixel helpers the kernels share. Pixels are premultiplied ARGB32.

#include "presentation/filters/Parallel.h"

#include <QImage>
#include <QRgb>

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

// Grey level of a pixel, 0..255 (the weights of qGray).
inline int grey(QRgb p)
{
    return (qRed(p) * 11 + qGreen(p) * 16 + qBlue(p) * 5) / 32;
}

} // namespace presentation::filters
