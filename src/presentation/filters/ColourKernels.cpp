// Colour kernels: each output pixel depends on its input pixel alone.

#include "presentation/filters/Kernels.h"
#include "presentation/filters/Pixels.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace presentation::filters {

namespace {

using Table = std::array<uint8_t, 256>;

QRgb throughTable(QRgb p, const Table& t)
{
    return qRgba(t[qRed(p)], t[qGreen(p)], t[qBlue(p)], qAlpha(p));
}

uint8_t toByte(double v)
{
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// 1 / c for every chroma c of bytes.
const std::array<float, 256> kInverse = [] {
    std::array<float, 256> t{};
    for (int c = 1; c < 256; ++c)
        t[c] = 1.0f / float(c);
    return t;
}();

// Hue turned by sixths (a turn in sixths of a turn, 0 to 6) in HSV: saturation and value
// stay, so turning back restores the colour up to rounding. Worked in byte units and single
// precision: the picture's millions of pixels each take a few multiplies, no division.
QRgb turnHue(QRgb p, float sixths)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    const int max = std::max({r, g, b}), min = std::min({r, g, b});
    const int chroma = max - min;
    if (chroma <= 0)
        return p;
    const float inverse = kInverse[chroma];
    float h; // in sixths of a turn
    if (max == r)
        h = float(g - b) * inverse + (g < b ? 6.0f : 0.0f);
    else if (max == g)
        h = float(b - r) * inverse + 2.0f;
    else
        h = float(r - g) * inverse + 4.0f;
    h += sixths;
    if (h >= 6.0f)
        h -= 6.0f;
    const int sector = std::min(5, int(h));
    const float x = float(chroma) * (1.0f - std::fabs(h - float(sector & ~1) - 1.0f));
    float rgb[3] = {0, 0, 0};
    static constexpr int kMax[6] = {0, 1, 1, 2, 2, 0}, kMid[6] = {1, 0, 2, 1, 0, 2};
    rgb[kMax[sector]] = float(chroma);
    rgb[kMid[sector]] = x;
    auto byte = [min](float v) { return std::min(255, int(v + float(min) + 0.5f)); };
    return qRgba(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), qAlpha(p));
}

} // namespace

// Brightness shifts every channel by up to a full range; Contrast scales its distance from
// the middle grey.
void contrastKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double brightness = v.number(u"Brightness"), contrast = v.number(u"Contrast");
    Table t;
    for (int c = 0; c < 256; ++c)
        t[c] = toByte(((c / 255.0 - 0.5) * contrast + 0.5 + brightness) * 255);
    mapColours(in, out, rows, [&](QRgb p) { return throughTable(p, t); });
}

// Hue from -1 to 1 turns the colour wheel by up to half a turn either way.
void hueAdjustKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    // Half a turn either way, as sixths from 0 to 6.
    const float sixths = float(std::fmod(v.number(u"Hue") / 2 * 6.0 + 12.0, 6.0));
    mapColours(in, out, rows, [&](QRgb p) { return turnHue(p, sixths); });
}

// BandDensity dark bands across the picture, from top to bottom; rows between bands keep their
// colour and the middle of a band is half as bright. No bands at 0.
void bandsKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double density = v.number(u"BandDensity");
    const int h = in.height();
    rows.run(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const double phase = 2 * std::numbers::pi * density * (y + 0.5) / h;
            const int scale = int(std::lround((0.75 + 0.25 * std::cos(phase)) * 256));
            const QRgb* src = inLine(in, y);
            QRgb* dst = outLine(out, y);
            auto dim = [&](int c) { return (c * scale + 128) >> 8; };
            for (int x = 0; x < in.width(); ++x) {
                const QRgb p = src[x];
                dst[x] = qRgba(std::min(dim(qRed(p)), 255), std::min(dim(qGreen(p)), 255),
                               std::min(dim(qBlue(p)), 255), qAlpha(p));
            }
        }
    });
}

// Levels colours per channel, evenly spread from 0 to 255.
void toonKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const int steps = int(std::lround(v.number(u"Levels"))) - 1;
    Table t;
    for (int c = 0; c < 256; ++c)
        t[c] = toByte(std::round(c * steps / 255.0) * 255.0 / steps);
    mapColours(in, out, rows, [&](QRgb p) { return throughTable(p, t); });
}

// On premultiplied colours a - c is the inverse colour at the same coverage, exactly undone by
// a second pass.
void invertKernel(const QImage& in, QImage& out, const KernelValues&, const RowRunner& rows)
{
    rows.run(in.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const QRgb* src = inLine(in, y);
            QRgb* dst = outLine(out, y);
            for (int x = 0; x < in.width(); ++x) {
                // Each channel is at most its alpha, so no byte borrows from the next.
                const quint32 p = src[x];
                dst[x] = (p & 0xff000000u) | ((p >> 24) * 0x010101u - (p & 0x00ffffffu));
            }
        }
    });
}

} // namespace presentation::filters
