// Transitions in which the target uncovers, replaces or shines through the input. Each pixel
// depends on its own place only, so any thread count gives the same bytes.

#include "presentation/filters/Transition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

// A cross fade.
void fadeTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const QImage& target = v.target();
    const int w = weight(fraction(v));
    eachPixel(out, rows,
              [&](int x, int y) { return mix(inLine(in, y)[x], inLine(target, y)[x], w); });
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
    reveal(in, v.target(), out, rows,
           [&](int x, int y) { return std::hypot(x - cx, y - cy) < radius; });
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
    reveal(in, v.target(), out, rows,
           [&](int x, int y) { return y < front - spread * smoothNoise(x / 9.0); });
}

// Water rises from the bottom with a waving surface.
void waterTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double swell = wander(in) / 2, t = fraction(v);
    const double level = t * (in.height() + 2 * swell) - swell;
    const double period = std::max(8.0, in.width() / 4.0);
    reveal(in, v.target(), out, rows, [&](int x, int y) {
        const double surface =
            level + swell * std::sin(2 * std::numbers::pi * (x / period + 3 * t));
        return in.height() - 1 - y < surface;
    });
}

// The target slides in from the left and pushes the input out to the right.
void slideTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const QImage& target = v.target();
    const int w = in.width();
    const int shift = int(std::lround(fraction(v) * w));
    eachPixel(out, rows, [&](int x, int y) {
        return x < shift ? inLine(target, y)[x + w - shift] : inLine(in, y)[x - shift];
    });
}

// The target drops in from the top over the input.
void dropTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const QImage& target = v.target();
    const int h = in.height();
    const int shift = int(std::lround(fraction(v) * h));
    eachPixel(out, rows, [&](int x, int y) {
        return y < shift ? inLine(target, y + h - shift)[x] : inLine(in, y)[x];
    });
}

// The input fades to white and the target out of it.
void brightTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const QImage& target = v.target();
    const double t = fraction(v);
    const bool first = t < 0.5;
    const int w = weight(first ? 2 * t : 2 - 2 * t);
    eachPixel(out, rows, [&](int x, int y) {
        return brighten(first ? inLine(in, y)[x] : inLine(target, y)[x], w);
    });
}

// A cross fade whose colours grow up to three times as strong half way.
void saturateTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const QImage& target = v.target();
    const double t = fraction(v);
    const int w = weight(t), factor = 256 + weight(2 * hump(t));
    eachPixel(out, rows, [&](int x, int y) {
        const QRgb p = mix(inLine(in, y)[x], inLine(target, y)[x], w);
        return factor == 256 ? p : saturate(p, factor);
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
    const int w = weight(t);
    eachPixel(out, rows, [&](int x, int y) {
        const int bx = x - x % block, by = y - y % block;
        return mix(inLine(in, by)[bx], inLine(target, by)[bx], w);
    });
}

} // namespace presentation::filters
