// Neighbourhood kernels: each output pixel depends on the input pixels around it.

#include "presentation/filters/BoxBlur.h"
#include "presentation/filters/Kernels.h"
#include "presentation/filters/Pixels.h"

#include <algorithm>
#include <cmath>

namespace presentation::filters {

namespace {

Plane planeOf(QImage& image)
{
    return {image.bits(), image.width(), image.height(), image.bytesPerLine(), 4};
}

Plane planeOf(const QImage& image)
{
    // The blur only reads its source plane.
    return {const_cast<uint8_t*>(image.constBits()), image.width(), image.height(),
            image.bytesPerLine(), 4};
}

void blurInto(const QImage& in, QImage& out, double radius, const RowRunner& rows)
{
    boxBlurPlane(planeOf(in), Plane{nullptr, in.width(), in.height(), 0, 4}, planeOf(out), radius,
                 rows);
}

} // namespace

// BlurAmount is the box radius in pixels.
void boxBlurKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    blurInto(in, out, v.number(u"BlurAmount"), rows);
}

// Unsharp mask: each channel moves away from its 3 x 3 average by Amount times the difference.
void sharpenKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const int amount = int(std::lround(v.number(u"Amount") * 256));
    blurInto(in, out, 1.0, rows);
    rows.run(in.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const QRgb* src = inLine(in, y);
            QRgb* dst = outLine(out, y);
            for (int x = 0; x < in.width(); ++x) {
                const QRgb p = src[x], soft = dst[x];
                const int a = qAlpha(p);
                auto lift = [&](int c, int s) {
                    return std::clamp(c + (((c - s) * amount + 128) >> 8), 0, a);
                };
                dst[x] = qRgba(lift(qRed(p), qRed(soft)), lift(qGreen(p), qGreen(soft)),
                               lift(qBlue(p), qBlue(soft)), a);
            }
        }
    });
}

// A grey relief lit from the top left, mixed over the picture by Amount (1: relief only).
void embossKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const int mix = int(std::lround(v.number(u"Amount") * 256));
    const int w = in.width(), h = in.height();
    rows.run(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const QRgb* up = inLine(in, std::max(y - 1, 0));
            const QRgb* src = inLine(in, y);
            const QRgb* down = inLine(in, std::min(y + 1, h - 1));
            QRgb* dst = outLine(out, y);
            for (int x = 0; x < w; ++x) {
                const int relief = std::clamp(128 + grey(up[std::max(x - 1, 0)]) -
                                                  grey(down[std::min(x + 1, w - 1)]),
                                              0, 255);
                const QRgb p = src[x];
                const int a = qAlpha(p), r = relief * a / 255;
                auto blend = [&](int c) { return c + (((r - c) * mix + 128) >> 8); };
                dst[x] = qRgba(blend(qRed(p)), blend(qGreen(p)), blend(qBlue(p)), a);
            }
        }
    });
}

} // namespace presentation::filters
