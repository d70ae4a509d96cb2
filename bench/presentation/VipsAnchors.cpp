// glib's headers use the word "signals", which Qt's headers make a keyword.
#include <vips/vips8>

#include "FilterAnchors.h"

#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <functional>

using vips::VImage;

namespace {

// The operation built on the picture in memory, then computed into memory: what a caller of
// libvips waits for. Its result must be four bytes a pixel.
AnchorRun timeVips(const QImage& rgba, bool picture, const std::function<VImage(VImage)>& operation)
{
    AnchorRun run;
    try {
        // libvips reads the image's own bytes here, so rgba must outlive the computation; rows
        // must follow each other without padding, which holds when a line is width * 4 bytes.
        VImage in = VImage::new_from_memory(const_cast<uchar*>(rgba.constBits()),
                                            size_t(rgba.sizeInBytes()), rgba.width(), rgba.height(),
                                            4, VIPS_FORMAT_UCHAR);
        QElapsedTimer timer;
        timer.start();
        size_t length = 0;
        // Operations only build a pipeline; write_to_memory runs it, so the clock covers both.
        void* pixels = operation(in).write_to_memory(&length);
        run.seconds = timer.nsecsElapsed() / 1e9;
        // A result with another band count or a float format has another length and stops the
        // program, since the QImage below would misread it.
        if (length != size_t(rgba.sizeInBytes())) {
            std::fprintf(stderr, "libvips gave %zu bytes\n", length);
            std::exit(1);
        }
        // The QImage only borrows the buffer; converting to another format makes a deep copy, so
        // the buffer can be freed afterwards.
        if (picture) // colours only: invert turns the opaque alpha band too
            run.picture = QImage(static_cast<const uchar*>(pixels), rgba.width(), rgba.height(),
                                 QImage::Format_RGBX8888)
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        g_free(pixels);
    } catch (const vips::VError& e) {
        std::fprintf(stderr, "libvips failed: %s\n", e.what());
        std::exit(1);
    }
    return run;
}

vips::VOption* precision(VipsPrecision p)
{
    // The call that takes an option set also frees it, so each call needs a fresh one.
    return VImage::option()->set("precision", p);
}

VImage matrix(int width, int height, std::vector<double> values, double scale = 1)
{
    // new_matrix copies the values, so the vector may die here. Convolution divides its sum by
    // scale, then adds offset.
    VImage m = VImage::new_matrix(width, height, values.data(), int(values.size()));
    m.set("scale", scale);
    m.set("offset", 0.0);
    return m;
}

// A row of our box: whole pixels weigh 100, the two pixels just outside the radius its
// fraction of 100.
VImage boxMask(double radius)
{
    // Radius 2.3 gives whole 2 and edge 30: the mask 30, 100 five times, 30, with total 560.
    // Radius 3 has no edge and gives seven 100s.
    const int whole = int(std::floor(radius));
    const double edge = std::round((radius - whole) * 100);
    std::vector<double> m;
    if (edge > 0)
        m.push_back(edge);
    m.insert(m.end(), size_t(2 * whole + 1), 100.0);
    if (edge > 0)
        m.push_back(edge);
    // Dividing by the sum of the weights keeps flat areas at their brightness.
    double total = 0;
    for (double w : m)
        total += w;
    return matrix(int(m.size()), 1, m, total);
}

// Our grey level, (11 r + 16 g + 5 b) / 32, one band, as bytes.
VImage greyOf(VImage rgba)
{
    // Alpha is left out. The weights add up to 1, so white stays 255; the cast drops fractions, so
    // pure red, 87.66, becomes 87.
    return rgba.extract_band(0, VImage::option()->set("n", 3))
        .recomb(matrix(3, 1, {11 / 32.0, 16 / 32.0, 5 / 32.0}))
        .cast(VIPS_FORMAT_UCHAR);
}

VImage greyToRgba(VImage level)
{
    return level.bandjoin(level).bandjoin(level).bandjoin_const({255});
}

} // namespace

bool setUpVips(int threads)
{
    if (VIPS_INIT("bench_filters"))
        return false;
    vips_concurrency_set(threads);
    vips_cache_set_max(0); // every run computes
    return true;
}

AnchorRun vipsInvert(const QImage& rgba, bool picture)
{
    return timeVips(rgba, picture, [](VImage in) { return in.invert(); });
}

AnchorRun vipsTable(const QImage& rgba, bool picture, const std::vector<int>& table)
{
    // The table needs at least 256 entries. Alpha maps to itself, so only colours change.
    std::vector<uchar> lut;
    for (int c = 0; c < 256; ++c)
        lut.insert(lut.end(), {uchar(table[size_t(c)]), uchar(table[size_t(c)]),
                               uchar(table[size_t(c)]), uchar(c)});
    // The map refers to lut's memory, which stays alive until timeVips has computed the result.
    const VImage map =
        VImage::new_from_memory(lut.data(), lut.size(), 256, 1, 4, VIPS_FORMAT_UCHAR);
    return timeVips(rgba, picture, [&](VImage in) { return in.maplut(map); });
}

AnchorRun vipsRowScale(const QImage& rgba, bool picture, const std::vector<double>& rowFactors)
{
    // One RGBA pixel per row, with alpha factor 1 to keep opacity.
    std::vector<float> column;
    for (double f : rowFactors)
        column.insert(column.end(), {float(f), float(f), float(f), 1.0f});
    const VImage factors = VImage::new_from_memory(column.data(), column.size() * sizeof(float), 1,
                                                   int(rowFactors.size()), 4, VIPS_FORMAT_FLOAT);
    return timeVips(rgba, picture, [&](VImage in) {
        // Repeating the edge pixel to the right spreads each row's factor over the full width.
        const VImage wide = factors.embed(0, 0, in.width(), in.height(),
                                          VImage::option()->set("extend", VIPS_EXTEND_COPY));
        // The product is float; the cast clips it, so 200 * 1.5 becomes 255.
        return (in * wide).cast(VIPS_FORMAT_UCHAR);
    });
}

AnchorRun vipsBox(const QImage& rgba, bool picture, double radius)
{
    return timeVips(rgba, picture, [&](VImage in) {
        // convsep applies the row mask across and then down, so the work grows with the radius,
        // not its square.
        return in.convsep(boxMask(radius), precision(VIPS_PRECISION_INTEGER));
    });
}

// out = in + amount (in - its 3 x 3 mean), one 3 x 3 mask.
AnchorRun vipsUnsharp3x3(const QImage& rgba, bool picture, double amount)
{
    const double a = amount;
    // With amount 1 the centre weighs 17 and its neighbours -1; the sum 9 equals the scale, so
    // flat areas stay unchanged.
    const VImage mask = matrix(3, 3, {-a, -a, -a, -a, 9 + 8 * a, -a, -a, -a, -a}, 9);
    return timeVips(rgba, picture,
                    [&](VImage in) { return in.conv(mask, precision(VIPS_PRECISION_INTEGER)); });
}

// 128 + grey up-left - grey down-right, clipped, mixed over the colours by mix.
AnchorRun vipsGreyRelief(const QImage& rgba, bool picture, double mix)
{
    const VImage mask = matrix(3, 3, {1, 0, 0, 0, 0, 0, 0, 0, -1});
    return timeVips(rgba, picture, [&](VImage in) {
        // Float precision keeps negative differences until 128 is added; flat areas come out at
        // 128, and a difference of 150 clips to 255.
        const VImage relief = greyOf(in)
                                  .conv(mask, precision(VIPS_PRECISION_FLOAT))
                                  .linear(1, 128, VImage::option()->set("uchar", true));
        const VImage rgb = in.extract_band(0, VImage::option()->set("n", 3));
        // The single relief band is added to each colour band. With mix 0.25, colour 100 and
        // relief 200 give 125.
        return (rgb.linear(1 - mix, 0) + relief.linear(mix, 0))
            .cast(VIPS_FORMAT_UCHAR)
            .bandjoin_const({255});
    });
}

// Colour dodge of the grey picture by its box-blurred negative.
AnchorRun vipsDodgeSketch(const QImage& rgba, bool picture, double radius)
{
    return timeVips(rgba, picture, [&](VImage in) {
        const VImage grey = greyOf(in);
        const VImage soft = grey.linear(-1, 255, VImage::option()->set("uchar", true))
                                .convsep(boxMask(radius), precision(VIPS_PRECISION_INTEGER));
        // 255 - soft is roughly the blurred grey. A flat 100 gives 100 * 255 / 100 = 255, paper
        // white; a 50 amid 100s gives about 127. libvips yields 0 when dividing by zero, so solid
        // black stays black.
        return greyToRgba((grey.linear(255, 0) / soft.linear(-1, 255)).cast(VIPS_FORMAT_UCHAR));
    });
}

// 255 - half the Sobel strength of the box-blurred grey picture.
AnchorRun vipsEdgeSketch(const QImage& rgba, bool picture, double radius)
{
    const VImage sobelX = matrix(3, 3, {-1, 0, 1, -2, 0, 2, -1, 0, 1});
    const VImage sobelY = matrix(3, 3, {-1, -2, -1, 0, 0, 0, 1, 2, 1});
    return timeVips(rgba, picture, [&](VImage in) {
        const VImage soft = greyOf(in).convsep(boxMask(radius), precision(VIPS_PRECISION_INTEGER));
        // Gradients can be negative, so they are kept as float.
        const VImage gx = soft.conv(sobelX, precision(VIPS_PRECISION_FLOAT));
        const VImage gy = soft.conv(sobelY, precision(VIPS_PRECISION_FLOAT));
        // A vertical step from 0 to 100 gives gx 400 and gy 0, so 255 - 200 = 55; strengths above
        // 510 clip to black.
        return greyToRgba((gx * gx + gy * gy).pow(0.5).linear(-0.5, 255).cast(VIPS_FORMAT_UCHAR));
    });
}
