// Sketches: the picture redrawn as grey strokes on white paper, keeping its alpha.

#include "presentation/filters/BoxBlur.h"
#include "presentation/filters/Kernels.h"
#include "presentation/filters/Pixels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace presentation::filters {

namespace {

// One byte per pixel.
struct GreyPicture {
    int width, height;
    std::vector<uint8_t> bytes;
    GreyPicture(int w, int h) : width(w), height(h), bytes(size_t(w) * size_t(h)) {}
    Plane plane() { return {bytes.data(), width, height, width, 1}; }
    uint8_t at(int x, int y) const
    {
        return bytes[size_t(std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1)];
    }
};

GreyPicture greyOf(const QImage& in, const RowRunner& rows, bool inverted)
{
    GreyPicture g(in.width(), in.height());
    rows.run(in.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const QRgb* src = inLine(in, y);
            uint8_t* dst = g.bytes.data() + size_t(y) * g.width;
            for (int x = 0; x < g.width; ++x)
                dst[x] = uint8_t(inverted ? 255 - grey(src[x]) : grey(src[x]));
        }
    });
    return g;
}

GreyPicture blurred(GreyPicture& g, double radius, const RowRunner& rows)
{
    GreyPicture tmp(g.width, g.height), out(g.width, g.height);
    boxBlurPlane(g.plane(), tmp.plane(), out.plane(), radius, rows);
    return out;
}

// Writes a grey level per pixel, premultiplied by the input's alpha.
template <typename Level>
void drawGrey(const QImage& in, QImage& out, const RowRunner& rows, const Level& level)
{
    rows.run(in.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const QRgb* src = inLine(in, y);
            QRgb* dst = outLine(out, y);
            for (int x = 0; x < in.width(); ++x) {
                const int a = qAlpha(src[x]), l = level(x, y) * a / 255;
                dst[x] = qRgba(l, l, l, a);
            }
        }
    });
}

} // namespace

// Colour dodge of the grey picture by its blurred negative: flat areas turn white and edges
// leave strokes about brushSize pixels wide.
void pencilStrokeKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    const GreyPicture grey = greyOf(in, rows, false);
    GreyPicture negative = greyOf(in, rows, true);
    const GreyPicture soft = blurred(negative, v.number(u"brushSize"), rows);
    drawGrey(in, out, rows, [&](int x, int y) {
        const int g = grey.at(x, y), room = 255 - soft.at(x, y);
        return room == 0 ? 255 : std::min(255, g * 255 / room);
    });
}

// Outlines: the strength of the grey picture's edges (Sobel), after a blur of brushSize
// pixels, drawn dark on white.
void paperSketchKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows)
{
    GreyPicture grey = greyOf(in, rows, false);
    const GreyPicture soft = blurred(grey, v.number(u"brushSize"), rows);
    drawGrey(in, out, rows, [&](int x, int y) {
        auto g = [&](int dx, int dy) { return int(soft.at(x + dx, y + dy)); };
        const int gx = g(1, -1) + 2 * g(1, 0) + g(1, 1) - g(-1, -1) - 2 * g(-1, 0) - g(-1, 1);
        const int gy = g(-1, 1) + 2 * g(0, 1) + g(1, 1) - g(-1, -1) - 2 * g(0, -1) - g(1, -1);
        return 255 - std::min(255, int(std::hypot(gx, gy)) / 2);
    });
}

} // namespace presentation::filters
