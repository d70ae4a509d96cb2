// Transitions that bend the picture while it fades from the input to the target: the bend is
// nothing at both ends and strongest half way. Each output pixel mixes the two pictures at
// the same moved position.

#include "presentation/filters/Transition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Smooth bends are worked out on a grid of points this far apart and followed in straight
// lines between them: far fewer sines and roots, and no visible difference.
constexpr int kGrid = 8;

int64_t toFixed(double v)
{
    // Far outside the picture is as good as its edge.
    return int64_t(std::clamp(v, -1e9, 1e9) * 65536);
}

inline Spot fixedSpot(int w, int h, int64_t sx, int64_t sy)
{
    sx = std::clamp<int64_t>(sx, 0, int64_t(w - 1) << 16);
    sy = std::clamp<int64_t>(sy, 0, int64_t(h - 1) << 16);
    const int x0 = int(sx >> 16), y0 = int(sy >> 16);
    return {x0,
            std::min(x0 + 1, w - 1),
            y0,
            std::min(y0 + 1, h - 1),
            int(sx >> 8 & 0xff),
            int(sy >> 8 & 0xff)};
}

// Whether steps more positions from (sx, sy) by (dx, dy) all keep a pixel right of and below
// them: then no edge needs clamping along the way (the path is a straight line).
inline bool insideAlong(int w, int h, int64_t sx, int64_t sy, int64_t dx, int64_t dy, int steps)
{
    const int64_t ex = sx + dx * steps, ey = sy + dy * steps;
    const int64_t mostX = int64_t(w - 2) << 16, mostY = int64_t(h - 2) << 16;
    return std::min(sx, ex) >= 0 && std::max(sx, ex) <= mostX && std::min(sy, ey) >= 0 &&
           std::max(sy, ey) <= mostY;
}

#ifdef __SSE2__
// a four times, then b four times, in 16-bit lanes.
inline __m128i pairWeights(int a, int b)
{
    const __m128i v = _mm_cvtsi32_si128(a | b << 16);
    const __m128i doubled = _mm_unpacklo_epi16(v, v);
    return _mm_unpacklo_epi32(doubled, doubled);
}
#endif

// d[i] = the picture sampled at (sx, sy) + i (dx, dy), 16.16 fixed point, for count pixels
// that all keep a pixel right of and below them.
void sampleAlong(const Rows& m, QRgb* d, int count, int64_t sx, int64_t sy, int64_t dx, int64_t dy)
{
    if (dx == int64_t(1) << 16 && dy == 0 && (sx & 0xff00) == 0 && (sy & 0xff00) == 0) {
        // Nothing moves here: the picture as it is.
        const QRgb* from = m.line(int(sy >> 16)) + (sx >> 16);
        std::copy(from, from + count, d);
        return;
    }
    int i = 0;
#ifdef __SSE2__
    // The same sums as sample(), the two pixels of each row side by side in 16-bit lanes.
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    for (; i < count; ++i, sx += dx, sy += dy) {
        const int px = int(sx >> 16), py = int(sy >> 16);
        const int fx = int(sx >> 8 & 0xff), fy = int(sy >> 8 & 0xff);
        const int w11 = (fx * fy + 128) >> 8, w10 = fx - w11, w01 = fy - w11;
        const int w00 = 256 - fx - fy + w11;
        const QRgb* top = m.line(py) + px;
        const QRgb* bottom = m.line(py + 1) + px;
        const __m128i upper = _mm_mullo_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero),
            pairWeights(w00, w10));
        const __m128i lower = _mm_mullo_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)), zero),
            pairWeights(w01, w11));
        const __m128i both = _mm_add_epi16(upper, lower);
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(both, _mm_srli_si128(both, 8)), half);
        d[i] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_srli_epi16(sum, 8), zero)));
    }
#endif
    for (; i < count; ++i, sx += dx, sy += dy) {
        const int px = int(sx >> 16), py = int(sy >> 16);
        d[i] = sample(m, {px, px + 1, py, py + 1, int(sx >> 8 & 0xff), int(sy >> 8 & 0xff)});
    }
}

// The grid's columns or rows over length pixels: 0, kGrid, ... and the last pixel.
std::vector<int> gridLines(int length)
{
    std::vector<int> lines;
    for (int i = 0; i < length - 1; i += kGrid)
        lines.push_back(i);
    lines.push_back(length - 1);
    if (lines.size() == 1)
        lines.push_back(0);
    return lines;
}

// in and target mixed at w. Sampling the mix once reads half the pixels that mixing two
// samples would, for the same colour to a unit of rounding.
QImage mixed(const QImage& in, const QImage& target, int w, const KernelValues& v,
             const RowRunner& rows)
{
    QImage out = v.scratch(in.size());
    eachRow(in, target, out, rows,
            [&](int, const QRgb* a, const QRgb* b, QRgb* d) { blendRow(a, b, d, in.width(), w); });
    return out;
}

// out = mix(in, target) sampled where move(strength, sx, sy) sends each pixel; strength is the
// hump of the progress, and no strength moves nothing. Coarse: move is followed exactly only
// at the grid's points (it must be smooth); otherwise at every pixel.
template <typename Move>
void bendAndFade(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows,
                 const Move& move, bool coarse = true)
{
    const double t = fraction(v), strength = hump(t);
    const int w = weight(t), n = in.width(), h = in.height();
    if (strength == 0) {
        eachRow(in, v.target(), out, rows,
                [&](int, const QRgb* a, const QRgb* b, QRgb* d) { blendRow(a, b, d, n, w); });
        return;
    }
    const QImage both = mixed(in, v.target(), w, v, rows);
    const Rows m(both);
    uchar* bits = out.bits();
    const qsizetype bpl = out.bytesPerLine();
    const std::vector<int> columns = gridLines(n);
    const int cells = int(columns.size()) - 1;
    rows.run(h, [&](int y0, int y1) {
        std::vector<QPointF> top(columns.size()), bottom(columns.size());
        int cachedRow = -1;
        auto moved = [&](int x, int y) {
            double sx = x, sy = y;
            move(strength, sx, sy);
            return QPointF(sx, sy);
        };
        for (int y = y0; y < y1; ++y) {
            QRgb* d = reinterpret_cast<QRgb*>(bits + y * bpl);
            auto put = [&](int x, QPointF p) { d[x] = sample(m, spotAt(n, h, p.x(), p.y())); };
            if (!coarse) {
                for (int x = 0; x < n; ++x)
                    put(x, moved(x, y));
                continue;
            }
            const int gy0 = std::min(y / kGrid * kGrid, h - 1), gy1 = std::min(gy0 + kGrid, h - 1);
            if (gy0 != cachedRow) {
                for (size_t i = 0; i < columns.size(); ++i) {
                    top[i] = moved(columns[i], gy0);
                    bottom[i] = moved(columns[i], gy1);
                }
                cachedRow = gy0;
            }
            const double fy = gy1 > gy0 ? double(y - gy0) / (gy1 - gy0) : 0;
            for (int i = 0; i < cells; ++i) {
                const QPointF left = top[i] + (bottom[i] - top[i]) * fy;
                const QPointF right = top[i + 1] + (bottom[i + 1] - top[i + 1]) * fy;
                const int x0 = columns[i], x1 = columns[i + 1];
                const int end = std::min(n, std::max(i + 1 == cells ? x1 + 1 : x1, x0 + 1));
                // Along the cell in 16.16 fixed point.
                int64_t sx = toFixed(left.x()), sy = toFixed(left.y());
                const int64_t dx = x1 > x0 ? (toFixed(right.x()) - sx) / (x1 - x0) : 0;
                const int64_t dy = x1 > x0 ? (toFixed(right.y()) - sy) / (x1 - x0) : 0;
                if (insideAlong(n, h, sx, sy, dx, dy, end - 1 - x0)) {
                    sampleAlong(m, d + x0, end - x0, sx, sy, dx, dy);
                    continue;
                }
                for (int x = x0; x < end; ++x, sx += dx, sy += dy)
                    d[x] = sample(m, fixedSpot(n, h, sx, sy));
            }
        }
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

// A whirl in rings that turn alternately one way and the other, within half the shorter side.
void bandedSwirlTransition(const QImage& in, QImage& out, const KernelValues& v,
                           const RowRunner& rows)
{
    const Centre c(in);
    const double ring = std::max(4.0, c.reach / 5);
    bendAndFade(in, out, v, rows, [&](double s, double& sx, double& sy) {
        const double r = std::hypot(sx - c.cx, sy - c.cy);
        if (r < c.reach)
            turn(c, s * (1 - r / c.reach) * std::sin(kTwoPi * r / ring) * std::numbers::pi / 2, sx,
                 sy);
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
    bendAndFade(
        in, out, v, rows,
        [&](double s, double& sx, double& sy) {
            sx += s * sway * (2 * noiseAt(3, uint32_t(int(sy))) - 1);
        },
        /*coarse=*/false);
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
