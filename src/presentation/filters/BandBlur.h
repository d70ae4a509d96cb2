#pragma once

// A separable blur of a narrow window worked out row by row in one pass: the rows around each
// output row are weighed down the columns into a line, and that line at once along the row.
// The line stays in cache and the picture is read and written once, where a blur in two passes
// over the whole picture would read and write it twice.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace presentation::filters {

// Rows [y0, y1) of a picture of n elements a line, `pixel` elements a pixel. lineAt(y) gives
// row y of the source for y in [first, last] (rows beyond repeat those two); outAt(y) the
// output row. weigh(lines, out, n) writes out[i] from lines[0..2 span][i]: down the columns
// the lines are the rows y - span .. y + span, along the row the line shifted by -span ..
// span pixels, its edge pixels repeated.
template <typename T, typename LineAt, typename OutAt, typename Weigh>
void blurBandDownAcross(int y0, int y1, int first, int last, int n, int pixel, int span,
                        const LineAt& lineAt, const OutAt& outAt, const Weigh& weigh)
{
    const size_t pad = size_t(span) * size_t(pixel);
    std::vector<T> line(size_t(n) + 2 * pad);
    std::vector<const T*> down(size_t(2 * span + 1)), across(down.size());
    for (size_t k = 0; k < across.size(); ++k)
        across[k] = line.data() + k * size_t(pixel);
    T* middle = line.data() + pad;
    for (int y = y0; y < y1; ++y) {
        for (int k = 0; k <= 2 * span; ++k)
            down[size_t(k)] = lineAt(std::clamp(y + k - span, first, last));
        weigh(down.data(), middle, n);
        for (size_t i = 0; i < pad; ++i) {
            line[i] = middle[i % size_t(pixel)];
            middle[size_t(n) + i] = middle[size_t(n - pixel) + i % size_t(pixel)];
        }
        weigh(across.data(), outAt(y), n);
    }
}

} // namespace presentation::filters
