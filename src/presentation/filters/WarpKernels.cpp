// Warps: each output pixel takes the input's colour at a moved position, mixed from the four
// pixels around it. A position that lands on a pixel gives that pixel exactly, so a warp that
// moves nothing gives the picture back unchanged.

#include "presentation/filters/Kernels.h"
#include "presentation/filters/Pixels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace presentation::filters {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// out(x, y) = in(source(x, y)) over all pixels; source returns false to keep the pixel.
template <typename Source>
void warp(const QImage& in, QImage& out, const RowRunner& rows, const Source& source)
{
    rows.run(in.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const QRgb* src = inLine(in, y);
            QRgb* dst = outLine(out, y);
            for (int x = 0; x < in.width(); ++x) {
                double sx = x, sy = y;
                dst[x] = source(sx, sy) ? sampleAt(in, sx, sy) : src[x];
            }
        }
    });
}

struct Polar {
    double cx, cy; // centre in pixels
    Polar(const QImage& in, QPointF centre)
        : cx(centre.x() * (in.width() - 1)), cy(centre.y() * (in.height() - 1))
    {
    }
};

double halfShorterSide(const QImage& in)
{
    return std::min(in.width(), in.height()) / 2.0;
}

} // namespace

// Rows slide sideways along a sine: WaveSize is the wavelength down the picture in pixels and
// an eighth of it the sway; Phase (in periods) says where the first row is on the wave.
void waveKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double length = v.number(u"WaveSize"), phase = v.number(u"Phase");
    warp(in, out, rows, [&](double& sx, double& sy) {
        sx += length / 8 * std::sin(kTwoPi * (sy / length + phase));
        return true;
    });
}

// Circular waves around Center: a tenth of the shorter side apart, pushing pixels in and out
// by up to Amplitude times a quarter of that.
void rippleKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double amplitude = v.number(u"Amplitude");
    const Polar c(in, v.point(u"Center"));
    const double length = std::max(2.0, std::min(in.width(), in.height()) / 10.0);
    warp(in, out, rows, [&](double& sx, double& sy) {
        const double dx = sx - c.cx, dy = sy - c.cy, r = std::hypot(dx, dy);
        if (r == 0 || amplitude == 0)
            return false;
        const double k = 1 + amplitude * length / 4 * std::sin(kTwoPi * r / length) / r;
        sx = c.cx + dx * k;
        sy = c.cy + dy * k;
        return true;
    });
}

// A round lens at Center, Radius times half the shorter side wide, enlarging what is under it
// Magnification times; outside the lens the picture is untouched.
void magnifyKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double radius = v.number(u"Radius") * halfShorterSide(in);
    const double factor = v.number(u"Magnification");
    const Polar c(in, v.point(u"Center"));
    warp(in, out, rows, [&](double& sx, double& sy) {
        const double dx = sx - c.cx, dy = sy - c.cy;
        if (dx * dx + dy * dy >= radius * radius)
            return false;
        sx = c.cx + dx / factor;
        sy = c.cy + dy / factor;
        return true;
    });
}

// A whirl around Center within half the shorter side: the turn is SpiralStrength tenths of a
// radian at the centre and fades with the square of the distance to none at the rim.
// Negative strengths turn the other way, undoing a positive one.
void swirlKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double strength = v.number(u"SpiralStrength") / 10;
    const double radius = halfShorterSide(in);
    const Polar c(in, v.point(u"Center"));
    warp(in, out, rows, [&](double& sx, double& sy) {
        const double dx = sx - c.cx, dy = sy - c.cy, r = std::hypot(dx, dy);
        if (r >= radius || strength == 0)
            return false;
        const double fade = 1 - r / radius, angle = strength * fade * fade;
        const double cs = std::cos(angle), sn = std::sin(angle);
        sx = c.cx + dx * cs - dy * sn;
        sy = c.cy + dx * sn + dy * cs;
        return true;
    });
}

} // namespace presentation::filters
