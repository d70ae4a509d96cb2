#pragma once

// What the transition kernels share. t is Progress as a fraction, 0..1; every kernel gives its
// input back exactly at 0 and its target exactly at 1.

#include "presentation/filters/Kernels.h"
#include "presentation/filters/Pixels.h"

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

// out(x, y) = pick(x, y), row bands on the runner's threads.
template <typename Pick> void eachPixel(QImage& out, const RowRunner& rows, const Pick& pick)
{
    rows.run(out.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            QRgb* dst = outLine(out, y);
            for (int x = 0; x < out.width(); ++x)
                dst[x] = pick(x, y);
        }
    });
}

// Each pixel is the input's or the target's at the same place: the target's where covered.
template <typename Covered>
void reveal(const QImage& in, const QImage& target, QImage& out, const RowRunner& rows,
            const Covered& covered)
{
    eachPixel(out, rows, [&](int x, int y) {
        return covered(x, y) ? inLine(target, y)[x] : inLine(in, y)[x];
    });
}

} // namespace presentation::filters::transition
