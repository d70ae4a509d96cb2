// Transitions that bend the picture while it fades from the input to the target: the bend is
// nothing at both ends and strongest half way. Each output pixel mixes the two pictures at
// the same moved position.

#include "presentation/filters/Transition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace presentation::filters {

using namespace transition;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

struct Centre {
    double cx, cy, reach; // reach: half the shorter side
    explicit Centre(const QImage& in)
        : cx((in.width() - 1) / 2.0), cy((in.height() - 1) / 2.0),
          reach(std::min(in.width(), in.height()) / 2.0)
    {
    }
};

// out = mix(in, target) sampled where move(strength, sx, sy) sends each pixel; strength is the
// hump of the progress, and no strength moves nothing.
template <typename Move>
void bendAndFade(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows,
                 const Move& move)
{
    const QImage& target = v.target();
    const double t = fraction(v), strength = hump(t);
    const int w = weight(t);
    eachPixel(out, rows, [&](int x, int y) {
        if (strength == 0)
            return mix(inLine(in, y)[x], inLine(target, y)[x], w);
        double sx = x, sy = y;
        move(strength, sx, sy);
        return mix(sampleAt(in, sx, sy), sampleAt(target, sx, sy), w);
    });
}

// A smooth random field in -1..1, features about cell pixels apart.
double field(double x, double y, double cell, uint32_t seed)
{
    x /= cell;
    y /= cell;
    const double x0 = std::floor(x), y0 = std::floor(y);
    const double fx = x - x0, fy = y - y0;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const auto i = uint32_t(int64_t(x0)) + seed * 7919u, j = uint32_t(int64_t(y0));
    const double top = noiseAt(i, j) * (1 - sx) + noiseAt(i + 1, j) * sx;
    const double bottom = noiseAt(i, j + 1) * (1 - sx) + noiseAt(i + 1, j + 1) * sx;
    return 2 * (top * (1 - sy) + bottom * sy) - 1;
}

void crumple(const Centre& c, double strength, double& sx, double& sy)
{
    const double cell = std::max(4.0, c.reach / 4), amount = strength * c.reach / 6;
    const double x = sx, y = sy;
    sx += amount * field(x, y, cell, 1);
    sy += amount * field(x, y, cell, 2);
}

void turn(const Centre& c, double angle, double& sx, double& sy)
{
    const double dx = sx - c.cx, dy = sy - c.cy;
    const double cs = std::cos(angle), sn = std::sin(angle);
    sx = c.cx + dx * cs - dy * sn;
    sy = c.cy + dx * sn + dy * cs;
}

} // namespace

// The pictures crumple like paper and smooth out again.
void crumpleTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const Centre c(in);
    bendAndFade(in, out, v, rows, [&](double s, double& sx, double& sy) { crumple(c, s, sx, sy); });
}

// As Crumple, turning a quarter round about the middle as it goes.
void rotateCrumpleTransition(const QImage& in, QImage& out, const KernelValues& v,
                             const RowRunner& rows)
{
    const Centre c(in);
    bendAndFade(in, out, v, rows, [&](double s, double& sx, double& sy) {
        turn(c, s * std::numbers::pi / 2, sx, sy);
        crumple(c, s, sx, sy);
    });
}

// A whirl about the middle, up to three turns at the centre, none at half the shorter side.
void swirlTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const Centre c(in);
    bendAndFade(in, out, v, rows, [&](double s, double& sx, double& sy) {
        const double r = std::hypot(sx - c.cx, sy - c.cy);
        if (r < c.reach) {
            const double fade = 1 - r / c.reach;
            turn(c, s * 3 * kTwoPi * fade * fade, sx, sy);
        }
    });
}

// A whirl in rings that turn alternately one way and the other.
void bandedSwirlTransition(const QImage& in, QImage& out, const KernelValues& v,
                           const RowRunner& rows)
{
    const Centre c(in);
    const double ring = std::max(4.0, c.reach / 5);
    bendAndFade(in, out, v, rows, [&](double s, double& sx, double& sy) {
        const double r = std::hypot(sx - c.cx, sy - c.cy);
        turn(c, s * std::sin(kTwoPi * r / ring) * std::numbers::pi / 4, sx, sy);
    });
}

// Circular waves spread from the middle.
void rippleTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const Centre c(in);
    const double length = std::max(4.0, c.reach / 5);
    bendAndFade(in, out, v, rows, [&](double s, double& sx, double& sy) {
        const double dx = sx - c.cx, dy = sy - c.cy, r = std::hypot(dx, dy);
        if (r == 0)
            return;
        const double push = s * length / 3 * std::sin(kTwoPi * r / length) / r;
        sx += dx * push;
        sy += dy * push;
    });
}

// Rows sway sideways along a sine down the picture.
void waveTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double length = std::max(8.0, in.height() / 3.0), sway = in.width() / 10.0;
    bendAndFade(in, out, v, rows, [&](double s, double& sx, double& sy) {
        sx += s * sway * std::sin(kTwoPi * sy / length);
    });
}

// Every row jumps sideways by its own random amount.
void wiggleTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const double sway = in.width() / 20.0;
    bendAndFade(in, out, v, rows, [&](double s, double& sx, double& sy) {
        sx += s * sway * (2 * noiseAt(3, uint32_t(int(sy))) - 1);
    });
}

// The pictures swell up to four times their size about the middle and shrink back.
void magnifyTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const Centre c(in);
    bendAndFade(in, out, v, rows, [&](double s, double& sx, double& sy) {
        const double zoom = 1 + 3 * s;
        sx = c.cx + (sx - c.cx) / zoom;
        sy = c.cy + (sy - c.cy) / zoom;
    });
}

} // namespace presentation::filters
