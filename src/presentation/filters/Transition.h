#pragma once

// What the transition kernels share. t is Progress as a fraction, 0..1; every kernel gives its
// input back exactly at 0 and its target exactly at 1.

#include "presentation/filters/Kernels.h"
#include "presentation/filters/Pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace presentation::filters::transition {

inline double fraction(const KernelValues& v)
{
    return v.number(u"Progress") / 100;
}

// 0 at both ends, 1 half way: how strongly a passing effect shows.
inline double hump(double t)
{
    return 1 - std::abs(2 * t - 1);
}

// Weight of the target in a mix, 0..256.
inline int weight(double t)
{
    return int(std::lround(t * 256));
}

// (a * (256 - w) + b * w) / 256 on each channel: a at w = 0, b at w = 256, exactly.
inline QRgb mix(QRgb a, QRgb b, int w)
{
    if (w <= 0)
        return a;
    if (w >= 256)
        return b;
    const uint32_t rb =
        ((a & 0x00ff00ff) * uint32_t(256 - w) + (b & 0x00ff00ff) * uint32_t(w) + 0x00800080) >> 8;
    const uint32_t ag = (((a >> 8) & 0x00ff00ff) * uint32_t(256 - w) +
                         ((b >> 8) & 0x00ff00ff) * uint32_t(w) + 0x00800080) >>
                        8;
    return (rb & 0x00ff00ff) | ((ag & 0x00ff00ff) << 8);
}

// A fixed pseudo-random value in [0, 1) for a position: the same picture for every run.
inline double noiseAt(uint32_t x, uint32_t y)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ 0x2545f491u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return (h >> 8) / double(1u << 24);
}

// A picture's rows, read without a call per pixel in the hot loops.
struct Rows {
    const uchar* bits;
    qsizetype bytesPerLine;
    int width, height;
    explicit Rows(const QImage& image)
        : bits(image.constBits()), bytesPerLine(image.bytesPerLine()), width(image.width()),
          height(image.height())
    {
    }
    const QRgb* line(int y) const { return reinterpret_cast<const QRgb*>(bits + y * bytesPerLine); }
};

// Where a real position falls: its four pixels and their weights (edges clamped). A whole
// position weighs one pixel alone, so it samples that pixel exactly.
struct Spot {
    int x0, x1, y0, y1, fx, fy;
};

inline Spot spotAt(int w, int h, double sx, double sy)
{
    sx = std::clamp(sx, 0.0, double(w - 1));
    sy = std::clamp(sy, 0.0, double(h - 1));
    const int x0 = int(sx), y0 = int(sy);
    return {x0,
            std::min(x0 + 1, w - 1),
            y0,
            std::min(y0 + 1, h - 1),
            int((sx - x0) * 256),
            int((sy - y0) * 256)};
}

inline QRgb sample(const Rows& picture, const Spot& s)
{
    const QRgb* top = picture.line(s.y0);
    const QRgb* bottom = picture.line(s.y1);
    const QRgb p00 = top[s.x0], p10 = top[s.x1], p01 = bottom[s.x0], p11 = bottom[s.x1];
    // The four weights sum to 256, so two channels at a time fit in 16 bits each.
    const auto fx = uint32_t(s.fx), fy = uint32_t(s.fy);
    const uint32_t w11 = (fx * fy + 128) >> 8, w10 = fx - w11, w01 = fy - w11;
    const uint32_t w00 = 256 - fx - fy + w11;
    constexpr uint32_t kLanes = 0x00ff00ffu;
    const uint32_t rb = ((p00 & kLanes) * w00 + (p10 & kLanes) * w10 + (p01 & kLanes) * w01 +
                         (p11 & kLanes) * w11 + 0x00800080u) >>
                            8 &
                        kLanes;
    const uint32_t ag = ((p00 >> 8 & kLanes) * w00 + (p10 >> 8 & kLanes) * w10 +
                         (p01 >> 8 & kLanes) * w01 + (p11 >> 8 & kLanes) * w11 + 0x00800080u) >>
                            8 &
                        kLanes;
    return rb | ag << 8;
}

// Calls row(y, in, target, out) with the three pictures' rows, row bands on the runner's
// threads.
template <typename Row>
void eachRow(const QImage& in, const QImage& target, QImage& out, const RowRunner& rows,
             const Row& row)
{
    const Rows a(in), b(target);
    uchar* bits = out.bits();
    const qsizetype bpl = out.bytesPerLine();
    rows.run(out.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            row(y, a.line(y), b.line(y), reinterpret_cast<QRgb*>(bits + y * bpl));
    });
}

// Each pixel is the input's or the target's at the same place: the target's where covered.
template <typename Covered>
void reveal(const QImage& in, const QImage& target, QImage& out, const RowRunner& rows,
            const Covered& covered)
{
    const int w = in.width();
    eachRow(in, target, out, rows, [&](int y, const QRgb* a, const QRgb* b, QRgb* d) {
        for (int x = 0; x < w; ++x)
            d[x] = covered(x, y) ? b[x] : a[x];
    });
}

// d = mix(a, b, w) along a row of n pixels.
void blendRow(const QRgb* a, const QRgb* b, QRgb* d, int n, int w);

} // namespace presentation::filters::transition
