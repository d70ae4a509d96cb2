// The Blur transition: a cross fade through a box blur that grows to a radius of a fiftieth of
// the longer side half way and clears again. A wide blur is worked out on the mix shrunk by a
// power of two and stretched back: its result is soft anyway, and the work falls with the
// square of the factor. The shrink and the stretch soften a little themselves, so the small
// picture's radius is cut to keep the blur's overall width (its variance) as it was.

#include "presentation/filters/BandBlur.h"
#include "presentation/filters/BoxBlur.h"
#include "presentation/filters/Transition.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace presentation::filters {

using namespace transition;

namespace {

// The small picture is blurred with at most this radius: a window of five pixels, worked out
// directly.
constexpr double kMostSmallRadius = 2;
// Coarser gains little: the small picture is then cheap to blur at any radius.
constexpr int kMostShrink = 16;

Plane planeOf(QImage& image)
{
    return {image.bits(), image.width(), image.height(), image.bytesPerLine(), 4};
}

// The radius on the small picture that, with the shrink's box of f and the stretch's tent of
// half width f, spreads as far as radius does on the whole one.
double smallRadius(double radius, int f)
{
    if (f == 1)
        return radius;
    const double whole = (2 * radius + 1) * (2 * radius + 1);
    const double added = (f * f - 1) + 2.0 * f * f; // 12 x the variances of box and tent
    return std::max(0.0, (std::sqrt(std::max(1.0, whole - added)) / f - 1) / 2);
}

// Halves the picture until the radius left fits the direct window, keeping at least four small
// pixels across the shorter side.
int shrinkFor(double radius, QSize size)
{
    int f = 1;
    while (f < kMostShrink && smallRadius(radius, f) >= kMostSmallRadius &&
           std::min(size.width(), size.height()) >= 8 * f)
        f *= 2;
    return f;
}

// The box of a radius below two over the offsets -2..2 (its ends by their fraction), in 256ths.
using Taps = std::array<int, 5>;

Taps tapsFor(double radius)
{
    const int whole = int(radius);
    const double edge = radius - whole, total = 2 * radius + 1;
    const std::array<double, 5> weights = {whole ? edge : 0, whole ? 1 : edge, 1, whole ? 1 : edge,
                                           whole ? edge : 0};
    Taps taps{};
    int sum = 0;
    for (size_t k = 0; k < taps.size(); ++k)
        sum += taps[k] = int(std::lround(weights[k] / total * 256));
    taps[2] += 256 - sum;
    return taps;
}

// d[x] = the sum of taps[k] x line[k][x], rounded. The weights sum to 256, so each channel's sum
// stays below 2^16.
void weigh(const QRgb* const* line, const Taps& taps, QRgb* d, int n)
{
    int x = 0;
#ifdef __SSE2__
    const __m128i half = _mm_set1_epi16(128), zero = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) {
        __m128i lo = half, hi = half;
        for (size_t k = 0; k < taps.size(); ++k) {
            if (!taps[k])
                continue;
            const __m128i w = _mm_set1_epi16(short(taps[k]));
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line[k] + x));
            lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), w));
            hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), w));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                         _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
    }
#endif
    for (; x < n; ++x) {
        uint32_t rb = 0x00800080u, ag = 0x00800080u;
        for (size_t k = 0; k < taps.size(); ++k) {
            const QRgb p = line[k][x];
            rb += (p & 0x00ff00ffu) * uint32_t(taps[k]);
            ag += (p >> 8 & 0x00ff00ffu) * uint32_t(taps[k]);
        }
        d[x] = (rb >> 8 & 0x00ff00ffu) | (ag >> 8 & 0x00ff00ffu) << 8;
    }
}

// out = a picture blurred by a box of a radius below two, down the columns, then along the
// rows. source(y, line) writes the picture's row y; each band makes the rows it reads itself.
template <typename Source>
void smallBlur(int n, int h, QImage& out, double radius, const RowRunner& rows,
               const Source& source)
{
    const Taps taps = tapsFor(radius);
    rows.run(h, [&](int y0, int y1) {
        const int first = std::max(0, y0 - 2), last = std::min(h - 1, y1 + 1);
        const auto band =
            std::make_unique_for_overwrite<QRgb[]>(size_t(n) * size_t(last - first + 1));
        for (int y = first; y <= last; ++y)
            source(y, band.get() + size_t(y - first) * size_t(n));
        blurBandDownAcross<QRgb>(
            y0, y1, first, last, n, 1, 2,
            [&](int y) { return band.get() + size_t(y - first) * size_t(n); },
            [&](int y) { return outLine(out, y); },
            [&](const QRgb* const* lines, QRgb* d, int count) { weigh(lines, taps, d, count); });
    });
}

void blurWithin(const QImage& in, QImage& out, double radius, const RowRunner& rows)
{
    if (radius >= kMostSmallRadius) {
        boxBlurPlane(planeOf(const_cast<QImage&>(in)),
                     Plane{nullptr, in.width(), in.height(), 0, 4}, planeOf(out), radius, rows);
        return;
    }
    const Rows s(in);
    smallBlur(in.width(), in.height(), out, radius, rows,
              [&](int y, QRgb* line) { std::copy(s.line(y), s.line(y) + s.width, line); });
}

// Adds a row's pixels to sums of their channels in 16-bit lanes (B, G, R, A of each pixel).
void addChannels(const QRgb* p, uint16_t* sums, int n)
{
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
        auto* s = reinterpret_cast<__m128i*>(sums + 4 * x);
        _mm_storeu_si128(s, _mm_add_epi16(_mm_loadu_si128(s), _mm_unpacklo_epi8(px, zero)));
        _mm_storeu_si128(s + 1, _mm_add_epi16(_mm_loadu_si128(s + 1), _mm_unpackhi_epi8(px, zero)));
    }
#endif
    for (; x < n; ++x)
        for (int c = 0; c < 4; ++c)
            sums[4 * x + c] = uint16_t(sums[4 * x + c] + (p[x] >> (8 * c) & 0xff));
}

// The rounded mean of count pixels' channel sums (at most 256 pixels of column sums).
// The rounded mean of count pixels' channel sums; shift >= 0 when count is 1 << shift (a whole
// block), which spares the divisions.
inline QRgb meanOf(const uint16_t* sums, int pixels, int count, int shift)
{
    QRgb mean = 0;
    for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int i = 0; i < pixels; ++i)
            sum += sums[4 * i + c];
        const int m = shift >= 0 ? (sum + count / 2) >> shift : (sum * 2 + count) / (2 * count);
        mean |= QRgb(m) << (8 * c);
    }
    return mean;
}

// small = mix(in, target, w) averaged over blocks of f x f (fewer at the right and bottom edges).
void shrinkMix(const QImage& in, const QImage& target, QImage& small, int f, int w,
               const RowRunner& rows)
{
    const Rows a(in), b(target);
    const int n = in.width(), h = in.height(), sw = small.width();
    rows.run(small.height(), [&](int j0, int j1) {
        std::vector<uint16_t> sumA(static_cast<size_t>(n) * 4), sumB(sumA.size());
        for (int j = j0; j < j1; ++j) {
            std::fill(sumA.begin(), sumA.end(), 0);
            std::fill(sumB.begin(), sumB.end(), 0);
            const int y0 = j * f, y1 = std::min(h, y0 + f);
            for (int y = y0; y < y1; ++y) {
                addChannels(a.line(y), sumA.data(), n);
                addChannels(b.line(y), sumB.data(), n);
            }
            QRgb* d = outLine(small, j);
            for (int i = 0; i < sw; ++i) {
                const int x0 = i * f, pixels = std::min(n, x0 + f) - x0;
                const int count = (y1 - y0) * pixels;
                const int shift = count == f * f ? 2 * std::countr_zero(unsigned(f)) : -1;
                d[i] = mix(meanOf(sumA.data() + 4 * x0, pixels, count, shift),
                           meanOf(sumB.data() + 4 * x0, pixels, count, shift), w);
            }
        }
    });
}

// Where each pixel of a length of n falls between the small picture's pixels (centres lined up).
struct Between {
    std::vector<int> first;
    std::vector<int> weight;    // of the next pixel, 0..256
    std::vector<int16_t> lanes; // 256 - weight four times, then weight four times
};

Between between(int n, int smallLength, int f)
{
    Between b{std::vector<int>(size_t(n)), std::vector<int>(size_t(n)),
              std::vector<int16_t>(size_t(n) * 8)};
    for (int x = 0; x < n; ++x) {
        const double u = std::clamp((x + 0.5) / f - 0.5, 0.0, double(smallLength - 1));
        const int i = std::min(int(u), smallLength - 1);
        const int w = int(std::lround((u - i) * 256));
        b.first[size_t(x)] = i;
        b.weight[size_t(x)] = w;
        std::fill_n(b.lanes.begin() + 8 * x, 4, int16_t(256 - w));
        std::fill_n(b.lanes.begin() + 8 * x + 4, 4, int16_t(w));
    }
    return b;
}

// d[x] = mix(line[i], line[i + 1], w) with i and w of x; line holds one pixel past its end.
void stretchRow(const QRgb* line, const Between& across, QRgb* d, int n)
{
    int x = 0;
#ifdef __SSE2__
    const __m128i half = _mm_set1_epi16(128), zero = _mm_setzero_si128();
    const int16_t* lanes = across.lanes.data();
    for (; x + 2 <= n; x += 2) {
        auto pair = [&](int at) {
            return _mm_loadl_epi64(
                reinterpret_cast<const __m128i*>(line + across.first[size_t(at)]));
        };
        const __m128i p = _mm_unpacklo_epi64(pair(x), pair(x + 1));
        const __m128i a =
            _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 8 * x)));
        const __m128i b =
            _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 8 * x + 8)));
        const __m128i sum =
            _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)), half);
        const __m128i twoPixels = _mm_packus_epi16(_mm_srli_epi16(sum, 8), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), twoPixels);
    }
#endif
    for (; x < n; ++x) {
        const int i = across.first[size_t(x)];
        d[x] = mix(line[i], line[i + 1], across.weight[size_t(x)]);
    }
}

// out = small stretched bilinearly to out's size.
void stretch(const QImage& small, QImage& out, int f, const RowRunner& rows)
{
    const int n = out.width(), sw = small.width(), sh = small.height();
    const Between across = between(n, sw, f), down = between(out.height(), sh, f);
    const Rows s(small);
    rows.run(out.height(), [&](int y0, int y1) {
        std::vector<QRgb> line(static_cast<size_t>(sw) + 1);
        for (int y = y0; y < y1; ++y) {
            const int j = down.first[size_t(y)];
            blendRow(s.line(j), s.line(std::min(j + 1, sh - 1)), line.data(), sw,
                     down.weight[size_t(y)]);
            line[size_t(sw)] = line[size_t(sw) - 1];
            stretchRow(line.data(), across, outLine(out, y), n);
        }
    });
}

} // namespace

void blurTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const QImage& target = v.target();
    const double t = fraction(v);
    const int w = weight(t), n = in.width();
    const double radius = hump(t) * std::max(in.width(), in.height()) / 50.0;
    if (radius <= 0) {
        eachRow(in, target, out, rows,
                [&](int, const QRgb* a, const QRgb* b, QRgb* d) { blendRow(a, b, d, n, w); });
        return;
    }
    const int f = shrinkFor(radius, in.size());
    if (f == 1 && radius < kMostSmallRadius) {
        const Rows a(in), b(target);
        smallBlur(n, in.height(), out, radius, rows,
                  [&](int y, QRgb* line) { blendRow(a.line(y), b.line(y), line, n, w); });
        return;
    }
    QImage faded = v.scratch(QSize((in.width() + f - 1) / f, (in.height() + f - 1) / f));
    if (f == 1) {
        eachRow(in, target, faded, rows,
                [&](int, const QRgb* a, const QRgb* b, QRgb* d) { blendRow(a, b, d, n, w); });
        blurWithin(faded, out, radius, rows);
        return;
    }
    shrinkMix(in, target, faded, f, w, rows);
    QImage blurred = v.scratch(faded.size());
    blurWithin(faded, blurred, smallRadius(radius, f), rows);
    stretch(blurred, out, f, rows);
}

} // namespace presentation::filters
