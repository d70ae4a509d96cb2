#include "presentation/filters/BoxBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

} // namespace

void boxBlurPlane(const Plane& src, const Plane& tmp, const Plane& dst, double radius,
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
