#pragma once

// A box blur of any real radius over interleaved 8-bit channels, shared by the blur, sharpen
// and sketch kernels. A radius r averages 2r + 1 pixels: the whole ones inside, the two at the
// ends by the fraction of r; edges repeat the border pixel. Integer arithmetic, so every
// thread count gives the same bytes.

#include "presentation/filters/Parallel.h"

#include <QtGlobal>

#include <cstdint>

namespace presentation::filters {

struct Plane {
    uint8_t* bits;
    int width;
    int height;
    qsizetype bytesPerLine;
    int channels; // 1 (grey) or 4 (ARGB32)
};

// Blurs src into dst (same shape, distinct memory) through tmp (same shape); a tmp without
// bits: columns first, straight into dst, then its rows in place.
void boxBlurPlane(const Plane& src, const Plane& tmp, const Plane& dst, double radius,
                  const RowRunner& rows);

// The same blur by running sums at every radius, as boxBlurPlane did before narrow windows
// were summed directly: the same bytes, kept as their reference.
void runningBoxBlurPlane(const Plane& src, const Plane& tmp, const Plane& dst, double radius,
                         const RowRunner& rows);

} // namespace presentation::filters
