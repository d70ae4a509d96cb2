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

// Hue turned by turn (in whole turns) in HSV: saturation and value stay, so turning back
// restores the colour up to rounding.
QRgb turnHue(QRgb p, double turn)
{
    const double r = qRed(p) / 255.0, g = qGreen(p) / 255.0, b = qBlue(p) / 255.0;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    const double chroma = max - min;
    if (chroma <= 0)
        return p;
    double h; // in sixths of a turn
    if (max == r)
        h = std::fmod((g - b) / chroma + 6.0, 6.0);
    else if (max == g)
        h = (b - r) / chroma + 2.0;
    else
        h = (r - g) / chroma + 4.0;
    h = std::fmod(h + turn * 6.0 + 12.0, 6.0);
    const double x = chroma * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double rgb[3] = {0, 0, 0};
    const int sector = std::min(5, int(h));
    static constexpr int kMax[6] = {0, 1, 1, 2, 2, 0}, kMid[6] = {1, 0, 2, 1, 0, 2};
    rgb[kMax[sector]] = chroma;
    rgb[kMid[sector]] = x;
    return qRgba(toByte((rgb[0] + min) * 255), toByte((rgb[1] + min) * 255),
                 toByte((rgb[2] + min) * 255), qAlpha(p));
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
    const double turn = v.number(u"Hue") / 2;
    mapColours(in, out, rows, [&](QRgb p) { return turnHue(p, turn); });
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
                const QRgb p = src[x];
                const int a = qAlpha(p);
                dst[x] = qRgba(a - qRed(p), a - qGreen(p), a - qBlue(p), a);
            }
        }
    });
}

} // namespace presentation::filters
