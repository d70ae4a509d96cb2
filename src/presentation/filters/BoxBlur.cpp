#include "presentation/filters/BoxBlur.h"

#include "presentation/filters/BandBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QM_BOX_AVX2 1
#endif

namespace presentation::filters {

namespace {

constexpr int64_t kOne = 65536; // fixed-point weight of a whole pixel

// Rounded division by a fixed total as a multiply and a shift, exact for every weighted sum
// of bytes (below 256 totals): a division per channel would take most of the blur's time.
struct Divider {
    uint64_t multiplier = 1;
    int shift = 0;
    explicit Divider(int64_t total)
    {
        // Numerators stay below 2^k with k = 8 + bits of total; the shift adds bits of total.
        int bits = 0;
        while ((int64_t(1) << bits) < total)
            ++bits;
        shift = 8 + bits + bits;
        multiplier = ((uint64_t(1) << shift) + uint64_t(total) - 1) / uint64_t(total);
    }
};

struct Window {
    int whole;      // pixels fully inside on each side
    int64_t edge;   // weight of the two pixels just outside, 0..kOne
    int64_t total;  // sum of all weights
    Divider divide; // by total
};

Window windowFor(double radius)
{
    const double r = std::max(0.0, radius);
    Window w{0, 0, 1, Divider(1)};
    w.whole = int(std::floor(r));
    w.edge = std::llround((r - w.whole) * kOne);
    w.total = (2 * w.whole + 1) * kOne + 2 * w.edge;
    w.divide = Divider(w.total);
    return w;
}

inline uint8_t average(int64_t weighted, const Window& w)
{
    return uint8_t((uint64_t(weighted + w.total / 2) * w.divide.multiplier) >> w.divide.shift);
}

inline int clampIndex(int i, int size)
{
    return std::clamp(i, 0, size - 1);
}

// One row along x: running sums of the whole window plus the two fractional ends, all
// channels of a pixel together.
template <int Channels> void blurRow(const uint8_t* in, uint8_t* out, int width, const Window& w)
{
    auto at = [&](int x, int c) { return int64_t(in[clampIndex(x, width) * Channels + c]); };
    int64_t sum[Channels] = {};
    for (int c = 0; c < Channels; ++c)
        for (int k = -w.whole; k <= w.whole; ++k)
            sum[c] += at(k, c);
    for (int x = 0; x < width; ++x) {
        const int before = clampIndex(x - w.whole - 1, width) * Channels;
        const int after = clampIndex(x + w.whole + 1, width) * Channels;
        const int leaving = clampIndex(x - w.whole, width) * Channels;
        for (int c = 0; c < Channels; ++c) {
            const int64_t ends = int64_t(in[before + c]) + in[after + c];
            out[x * Channels + c] = average(sum[c] * kOne + ends * w.edge, w);
            sum[c] += int64_t(in[after + c]) - in[leaving + c];
        }
    }
}

// Bytes [i0, i1) of every line along y: one running sum per byte.
void blurColumns(const Plane& src, const Plane& dst, int i0, int i1, const Window& w)
{
    auto line = [&](int y) { return src.bits + clampIndex(y, src.height) * src.bytesPerLine; };
    std::vector<int64_t> sum(size_t(i1 - i0), 0);
    for (int k = -w.whole; k <= w.whole; ++k) {
        const uint8_t* l = line(k);
        for (int i = i0; i < i1; ++i)
            sum[size_t(i - i0)] += l[i];
    }
    for (int y = 0; y < src.height; ++y) {
        const uint8_t* before = line(y - w.whole - 1);
        const uint8_t* after = line(y + w.whole + 1);
        const uint8_t* leaving = line(y - w.whole);
        uint8_t* out = dst.bits + y * dst.bytesPerLine;
        int64_t* s = sum.data() - i0;
        for (int i = i0; i < i1; ++i) {
            out[i] = average(s[i] * kOne + (int64_t(before[i]) + after[i]) * w.edge, w);
            s[i] += int64_t(after[i]) - leaving[i];
        }
    }
}

// The columns in narrow strips spread over the threads, each strip down the whole picture:
// its window is summed once, not again for every band of rows (a wide window would cost more
// than the band itself).
constexpr int kStripBytes = 16;

void blurAllColumns(const Plane& src, const Plane& dst, const Window& w, const RowRunner& rows)
{
    const int n = src.width * src.channels;
    rows.run((n + kStripBytes - 1) / kStripBytes, [&](int s0, int s1) {
        blurColumns(src, dst, s0 * kStripBytes, std::min(n, s1 * kStripBytes), w);
    });
}

// The window of a radius of at most this many whole pixels is summed directly: up to here
// that costs less than the running sums' two passes over the picture.
constexpr int kMostDirectWhole = 12;

// The box's rounded division for the direct window, exact like Divider: integer radii divide
// small sums by a 16-bit multiply, fractional ones in double precision (its error, below
// 2^-44 for a quotient under 256, stays far inside the gap of 1 / total the nudge leaves).
struct DirectBox {
    int whole;
    int32_t edge, total;
    uint16_t magic = 0; // edge 0: (2 sum + n) / 2n = (that x magic) >> 16 >> shift
    int shift = 0;
    double inverse; // 1 / total
    explicit DirectBox(const Window& w)
        : whole(w.whole), edge(int32_t(w.edge)), total(int32_t(w.total)),
          inverse(1.0 / double(w.total))
    {
        if (edge == 0)
            findMagic();
    }

    uint8_t scalar(int sum, int ends) const
    {
        const int64_t n = int64_t(sum) * kOne + int64_t(ends) * edge + total / 2;
        return uint8_t(n / total);
    }

private:
    // The first multiplier that divides every sum the window can give exactly, checked.
    void findMagic()
    {
        const uint32_t d = 2 * uint32_t(2 * whole + 1), most = 511 * uint32_t(2 * whole + 1);
        for (int s = 0; s < 16; ++s) {
            const uint32_t m = ((uint32_t(1) << (16 + s)) + d - 1) / d;
            if (m > 0xffff)
                break;
            bool exact = true;
            for (uint32_t v = 0; v <= most && exact; ++v)
                exact = (v * m) >> (16 + s) == v / d;
            if (exact) {
                magic = uint16_t(m);
                shift = s;
                return;
            }
        }
    }
};

#ifdef QM_BOX_AVX2
bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}

// Eight 32-bit numerators divided by total, rounded down.
__attribute__((target("avx2,fma"))) __m128i divideEight(__m256i num, const DirectBox& b)
{
    const __m256d inverse = _mm256_set1_pd(b.inverse), nudge = _mm256_set1_pd(0x1p-32);
    const __m128i lo = _mm256_cvttpd_epi32(
        _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(num)), inverse, nudge));
    const __m128i hi = _mm256_cvttpd_epi32(
        _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(num, 1)), inverse, nudge));
    return _mm_packs_epi32(lo, hi);
}

__attribute__((target("avx2"))) inline __m256i load(const uint8_t* p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// out[i] = the box of lines[1..2 whole + 1][i] and the ends lines[0][i], lines[2 whole + 2][i],
// sixteen bytes at a time in 16-bit lanes (a sum of up to 257 bytes fits).
__attribute__((target("avx2,fma"))) void weighBoxAvx2(const uint8_t* const* lines, uint8_t* out,
                                                      int n, const DirectBox& b)
{
    const int taps = 2 * b.whole + 1;
    const __m256i magic = _mm256_set1_epi16(short(b.magic)), count = _mm256_set1_epi16(short(taps));
    const __m128i shift = _mm_cvtsi32_si128(b.shift);
    const __m256i edge = _mm256_set1_epi32(b.edge), half = _mm256_set1_epi32(b.total / 2);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256i sum = load(lines[1] + i);
        for (int k = 2; k <= taps; ++k)
            sum = _mm256_add_epi16(sum, load(lines[k] + i));
        __m128i q;
        if (b.magic) {
            const __m256i v = _mm256_add_epi16(_mm256_add_epi16(sum, sum), count);
            const __m256i q16 = _mm256_srl_epi16(_mm256_mulhi_epu16(v, magic), shift);
            q = _mm_packus_epi16(_mm256_castsi256_si128(q16), _mm256_extracti128_si256(q16, 1));
        } else {
            const __m256i ends = _mm256_add_epi16(load(lines[0] + i), load(lines[taps + 1] + i));
            __m128i eight[2];
            for (int h = 0; h < 2; ++h) {
                const __m128i s16 =
                    h ? _mm256_extracti128_si256(sum, 1) : _mm256_castsi256_si128(sum);
                const __m128i e16 =
                    h ? _mm256_extracti128_si256(ends, 1) : _mm256_castsi256_si128(ends);
                const __m256i num = _mm256_add_epi32(
                    _mm256_add_epi32(_mm256_slli_epi32(_mm256_cvtepu16_epi32(s16), 16), half),
                    _mm256_mullo_epi32(_mm256_cvtepu16_epi32(e16), edge));
                eight[h] = divideEight(num, b);
            }
            q = _mm_packus_epi16(eight[0], eight[1]);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), q);
    }
    for (; i < n; ++i) {
        int sum = 0;
        for (int k = 1; k <= taps; ++k)
            sum += lines[k][i];
        out[i] = b.scalar(sum, lines[0][i] + lines[taps + 1][i]);
    }
}

// Columns first, then rows, as the running sums do, each output row in one pass.
bool directBlur(const Plane& src, const Plane& dst, const Window& w, const RowRunner& rows)
{
    if (!hasAvx2() || w.whole > kMostDirectWhole || src.width <= 0)
        return false;
    const DirectBox box(w);
    if (box.edge == 0 && !box.magic)
        return false;
    const int n = src.width * src.channels;
    rows.run(src.height, [&](int y0, int y1) {
        blurBandDownAcross<uint8_t>(
            y0, y1, 0, src.height - 1, n, src.channels, w.whole + 1,
            [&](int y) { return src.bits + y * src.bytesPerLine; },
            [&](int y) { return dst.bits + y * dst.bytesPerLine; },
            [&](const uint8_t* const* lines, uint8_t* out, int count) {
                weighBoxAvx2(lines, out, count, box);
            });
    });
    return true;
}
#else
bool directBlur(const Plane&, const Plane&, const Window&, const RowRunner&)
{
    return false;
}
#endif

} // namespace

void boxBlurPlane(const Plane& src, const Plane& tmp, const Plane& dst, double radius,
                  const RowRunner& rows)
{
    if (!tmp.bits && directBlur(src, dst, windowFor(radius), rows))
        return;
    runningBoxBlurPlane(src, tmp, dst, radius, rows);
}

void runningBoxBlurPlane(const Plane& src, const Plane& tmp, const Plane& dst, double radius,
                         const RowRunner& rows)
{
    const Window w = windowFor(radius);
    if (!tmp.bits) {
        // Columns straight into dst, then each row of dst from a copy of itself: no second
        // picture to allocate and fill.
        blurAllColumns(src, dst, w, rows);
        rows.run(src.height, [&](int y0, int y1) {
            std::vector<uint8_t> line(size_t(src.width) * size_t(src.channels));
            for (int y = y0; y < y1; ++y) {
                uint8_t* row = dst.bits + y * dst.bytesPerLine;
                std::copy(row, row + line.size(), line.begin());
                if (src.channels == 4)
                    blurRow<4>(line.data(), row, src.width, w);
                else
                    blurRow<1>(line.data(), row, src.width, w);
            }
        });
        return;
    }
    rows.run(src.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* in = src.bits + y * src.bytesPerLine;
            uint8_t* out = tmp.bits + y * tmp.bytesPerLine;
            if (src.channels == 4)
                blurRow<4>(in, out, src.width, w);
            else
                blurRow<1>(in, out, src.width, w);
        }
    });
    blurAllColumns(tmp, dst, w, rows);
}

} // namespace presentation::filters
