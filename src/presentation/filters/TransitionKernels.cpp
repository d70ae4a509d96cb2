// Transitions in which the target uncovers, replaces or shines through the input. Each pixel
// depends on its own place only, so any thread count gives the same bytes.

#include "presentation/filters/Transition.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace presentation::filters {

using namespace transition;

namespace {

// Blinds: rows this tall, each opening from its top.
int slatHeight(const QImage& in)
{
    return std::max(4, in.height() / 12);
}

// Drips and waves: how far the front of a column or the water's surface wanders, in pixels.
double wander(const QImage& in)
{
    return std::max(2.0, in.height() / 8.0);
}

// Smooth noise along one line: neighbouring columns wander together.
double smoothNoise(double x)
{
    const double x0 = std::floor(x), f = x - x0, s = f * f * (3 - 2 * f);
    const auto i = uint32_t(int64_t(x0));
    return noiseAt(i, 7) * (1 - s) + noiseAt(i + 1, 7) * s;
}

QRgb brighten(QRgb p, int w)
{
    // Towards white of the pixel's own coverage, so premultiplied colours stay valid.
    const uint32_t a = qAlpha(p);
    return mix(p, (a << 24) | (a << 16) | (a << 8) | a, w);
}

// Moves each colour away from the pixel's grey by factor / 256, kept within its coverage.
QRgb saturate(QRgb p, int factor)
{
    const int g = grey(p), a = qAlpha(p);
    auto push = [&](int c) { return std::clamp(g + (c - g) * factor / 256, 0, a); };
    return qRgba(push(qRed(p)), push(qGreen(p)), push(qBlue(p)), a);
}

} // namespace

namespace transition {

void blendRow(const QRgb* a, const QRgb* b, QRgb* d, int n, int w)
{
    if (w <= 0 || w >= 256) {
        std::copy(w <= 0 ? a : b, (w <= 0 ? a : b) + n, d);
        return;
    }
    int x = 0;
#ifdef __SSE2__
    // Four pixels at a time in 16-bit lanes: the same sums as mix().
    const __m128i wa = _mm_set1_epi16(short(256 - w)), wb = _mm_set1_epi16(short(w));
    const __m128i half = _mm_set1_epi16(128), zero = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        auto lanes = [&](__m128i la, __m128i lb) {
            return _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(la, wa), _mm_mullo_epi16(lb, wb)),
                              half),
                8);
        };
        const __m128i lo = lanes(_mm_unpacklo_epi8(pa, zero), _mm_unpacklo_epi8(pb, zero));
        const __m128i hi = lanes(_mm_unpackhi_epi8(pa, zero), _mm_unpackhi_epi8(pb, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x)
        d[x] = mix(a[x], b[x], w);
}

} // namespace transition

// A cross fade.
void fadeTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const int w = weight(fraction(v)), n = in.width();
    eachRow(in, v.target(), out, rows,
            [&](int, const QRgb* a, const QRgb* b, QRgb* d) { blendRow(a, b, d, n, w); });
}

// Single pixels of the target appear in a fixed random order.
void dissolveTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double t = fraction(v);
    reveal(in, v.target(), out, rows, [&](int x, int y) { return noiseAt(x, y) < t; });
}

// Horizontal slats open downwards together; a row shows the target once wholly uncovered.
void blindTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const int slat = slatHeight(in);
    const double open = fraction(v) * slat;
    reveal(in, v.target(), out, rows, [&](int, int y) { return y % slat + 1 <= open; });
}

// A vertical line sweeps from left to right, the target behind it.
void lineTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double edge = fraction(v) * in.width();
    reveal(in, v.target(), out, rows, [&](int x, int) { return x < edge; });
}

// A circle grows from the middle until it holds the corners.
void circleTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double cx = (in.width() - 1) / 2.0, cy = (in.height() - 1) / 2.0;
    const double radius = fraction(v) * (std::hypot(cx, cy) + 1);
    // Each row is covered on one stretch about the middle: its ends found from the root and
    // settled with the same test as for every pixel, the pixels between copied.
    const int n = in.width();
    eachRow(in, v.target(), out, rows, [&](int y, const QRgb* a, const QRgb* b, QRgb* d) {
        auto covered = [&](int x) { return std::hypot(x - cx, y - cy) < radius; };
        const double dy = y - cy, half = radius * radius - dy * dy;
        int left = half > 0 ? std::clamp(int(std::ceil(cx - std::sqrt(half))), 0, n) : n;
        while (left > 0 && covered(left - 1))
            --left;
        while (left < n && !covered(left) && left <= cx)
            ++left;
        int right = left;
        if (left < n && covered(left)) {
            right = std::clamp(int(std::floor(cx + std::sqrt(std::max(0.0, half)))), left, n - 1);
            while (right + 1 < n && covered(right + 1))
                ++right;
            while (right > left && !covered(right))
                --right;
            ++right;
        }
        std::copy(a, a + left, d);
        std::copy(b + left, b + right, d + left);
        std::copy(a + right, a + n, d + right);
    });
}

// A diamond grows from the middle until it holds the corners.
void shapeTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double cx = (in.width() - 1) / 2.0, cy = (in.height() - 1) / 2.0;
    const double reach = fraction(v) * (cx + cy + 1);
    reveal(in, v.target(), out, rows,
           [&](int x, int y) { return std::abs(x - cx) + std::abs(y - cy) < reach; });
}

// The target runs down from the top in drips of uneven length.
void bloodTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double spread = wander(in), t = fraction(v);
    const double front = t * (in.height() + spread);
    // How far down each column the target has run, worked out once for the whole picture.
    std::vector<double> reach(size_t(in.width()));
    for (int x = 0; x < in.width(); ++x)
        reach[size_t(x)] = front - spread * smoothNoise(x / 9.0);
    reveal(in, v.target(), out, rows, [&](int x, int y) { return y < reach[size_t(x)]; });
}

// Water rises from the bottom with a waving surface.
void waterTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double swell = wander(in) / 2, t = fraction(v);
    const double level = t * (in.height() + 2 * swell) - swell;
    const double period = std::max(8.0, in.width() / 4.0);
    // The surface's height in each column, worked out once for the whole picture.
    std::vector<double> surface(size_t(in.width()));
    for (int x = 0; x < in.width(); ++x)
        surface[size_t(x)] = level + swell * std::sin(2 * std::numbers::pi * (x / period + 3 * t));
    reveal(in, v.target(), out, rows,
           [&](int x, int y) { return in.height() - 1 - y < surface[size_t(x)]; });
}

// The target slides in from the left and pushes the input out to the right.
void slideTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const int w = in.width();
    const int shift = int(std::lround(fraction(v) * w));
    eachRow(in, v.target(), out, rows, [&](int, const QRgb* a, const QRgb* b, QRgb* d) {
        std::copy(b + w - shift, b + w, d);
        std::copy(a, a + w - shift, d + shift);
    });
}

// The target drops in from the top over the input.
void dropTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const QImage& target = v.target();
    const int h = in.height(), w = in.width();
    const int shift = int(std::lround(fraction(v) * h));
    eachRow(in, target, out, rows, [&](int y, const QRgb*, const QRgb*, QRgb* d) {
        const QRgb* from = y < shift ? inLine(target, y + h - shift) : inLine(in, y);
        std::copy(from, from + w, d);
    });
}

// The input fades to white and the target out of it.
void brightTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double t = fraction(v);
    const bool first = t < 0.5;
    const int w = weight(first ? 2 * t : 2 - 2 * t), n = in.width();
    eachRow(in, v.target(), out, rows, [&](int, const QRgb* a, const QRgb* b, QRgb* d) {
        const QRgb* from = first ? a : b;
        for (int x = 0; x < n; ++x)
            d[x] = brighten(from[x], w);
    });
}

// A cross fade whose colours grow up to three times as strong half way.
void saturateTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double t = fraction(v);
    const int w = weight(t), factor = 256 + weight(2 * hump(t)), n = in.width();
    eachRow(in, v.target(), out, rows, [&](int, const QRgb* a, const QRgb* b, QRgb* d) {
        blendRow(a, b, d, n, w);
        if (factor != 256)
            for (int x = 0; x < n; ++x)
                d[x] = saturate(d[x], factor);
    });
}

// Blocks grow to a twentieth of the longer side half way and shrink again while the picture
// fades from the input to the target; each block takes the colour of its top left pixel.
void pixelateTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const QImage& target = v.target();
    const double t = fraction(v);
    const int most = std::max(2, std::max(in.width(), in.height()) / 20);
    const int block = 1 + int(std::lround(hump(t) * (most - 1)));
    const int w = weight(t), n = in.width();
    eachRow(in, target, out, rows, [&](int y, const QRgb*, const QRgb*, QRgb* d) {
        const int by = y - y % block;
        const QRgb *a = inLine(in, by), *b = inLine(target, by);
        for (int x = 0; x < n; x += block) {
            const QRgb p = mix(a[x], b[x], w);
            std::fill(d + x, d + std::min(x + block, n), p);
        }
    });
}

} // namespace presentation::filters
