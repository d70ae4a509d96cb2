// glib's headers use the word "signals", which Qt's headers make a keyword.
#include <vips/vips.h>

#include "FilterSpeed.h"

#include "presentation/filters/FilterManager.h"

#include <Magick++.h>

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace presentation::filters;

namespace {

constexpr int kWidth = 6000, kHeight = 4000; // 24 megapixels

QImage makePhoto()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    quint32 state = 2463534242u;
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int n = int(state & 31) - 16;
            line[x] = qRgb(qBound(0, (x / 7 + y / 11) % 256 + n, 255),
                           qBound(0, 180 - y * 150 / kHeight + n, 255),
                           qBound(0, (x * 255 / kWidth + n) & 255, 255));
        }
    }
    return image;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// libvips on the picture in memory: the operation, then its result written to memory.
// Returns the median seconds; result gets the first run's colours.
double vipsSeconds(const QImage& rgba, bool blur, int runs, QImage* result)
{
    VipsImage* in = vips_image_new_from_memory(rgba.constBits(), size_t(rgba.sizeInBytes()),
                                               rgba.width(), rgba.height(), 4, VIPS_FORMAT_UCHAR);
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        VipsImage* out = nullptr;
        const int failed =
            blur ? vips_gaussblur(in, &out, 5.0, nullptr) : vips_invert(in, &out, nullptr);
        size_t length = 0;
        void* pixels = failed ? nullptr : vips_image_write_to_memory(out, &length);
        t.push_back(timer.nsecsElapsed() / 1e9);
        if (!pixels || length != size_t(rgba.sizeInBytes())) {
            std::fprintf(stderr, "libvips failed: %s\n", vips_error_buffer());
            std::exit(1);
        }
        if (i == 0 && result) // vips inverts the opaque alpha band too: colours only
            *result = QImage(static_cast<const uchar*>(pixels), rgba.width(), rgba.height(),
                             QImage::Format_RGBX8888)
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        g_free(pixels);
        g_object_unref(out);
    }
    g_object_unref(in);
    return median(t);
}

// ImageMagick's swirl of 90 degrees on the picture in memory.
double swirlSeconds(const QImage& rgba, int runs)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        Magick::Image image(size_t(rgba.width()), size_t(rgba.height()), "RGBA", Magick::CharPixel,
                            rgba.constBits());
        QElapsedTimer timer;
        timer.start();
        image.swirl(90);
        t.push_back(timer.nsecsElapsed() / 1e9);
    }
    return median(t);
}

QImage runOurs(const QString& name, const QList<QPair<QString, double>>& values, const QImage& in,
               int threads)
{
    auto filter = TFilterManager::FilterByName(name);
    for (const auto& [parameter, value] : values)
        filter->SetFilterValuesAsFloat(parameter, value);
    filter->SetFilterValuesAsBitmap("Input", in);
    filter->setThreadCount(threads);
    return filter->GetFilterValuesAsBitmap("output");
}

int largestColourDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16})
                most = std::max(
                    most, std::abs(int((pa[x] >> shift) & 0xff) - int((pb[x] >> shift) & 0xff)));
    }
    return most;
}

struct Ours {
    const char* label;
    const char* filter;
    QList<QPair<QString, double>> values;
    int anchor;   // 0 vips invert, 1 vips gaussblur, 2 convert -swirl
    double limit; // most ours / anchor
};

} // namespace

int runFilterSpeed(int runs, int threadCount)
{
    const int threads = threadCount > 0 ? threadCount : QThread::idealThreadCount();
    if (VIPS_INIT("bench_filters"))
        return 1;
    vips_concurrency_set(threads);
    vips_cache_set_max(0); // every run computes
    Magick::InitializeMagick(nullptr);
    Magick::ResourceLimits::thread(MagickCore::MagickSizeType(threads));
    Magick::ResourceLimits::memory(MagickCore::MagickSizeType(4) << 30);
    Magick::ResourceLimits::area(MagickCore::MagickSizeType(2) << 30);

    const QImage photo = makePhoto();
    const QImage rgba = photo.convertToFormat(QImage::Format_RGBA8888);
    std::printf("24 MP (%d x %d), %d threads everywhere, median of %d runs, pictures in memory\n",
                kWidth, kHeight, threads, runs);

    // Same picture first: vips invert against our Invert.
    QImage inverted;
    const double vipsInvert = vipsSeconds(rgba, false, runs, &inverted);
    const int invertDifference =
        largestColourDifference(inverted, runOurs("Invert", {}, photo, threads));
    std::printf("vips invert vs our Invert: largest colour difference %d (0-255)\n",
                invertDifference);
    if (invertDifference > 0)
        return 1;
    const double anchors[] = {vipsInvert, vipsSeconds(rgba, true, runs, nullptr),
                              swirlSeconds(rgba, runs)};
    const char* anchorNames[] = {"vips invert", "vips gaussblur 5", "Magick swirl 90"};
    for (int i = 0; i < 3; ++i)
        std::printf("  anchor %-18s %.3f s\n", anchorNames[i], anchors[i]);

    const std::vector<Ours> cases{
        {"Invert", "Invert", {}, 0, 1},
        {"Brightness 0.3", "Contrast", {{"Brightness", 0.3}}, 0, 1},
        {"Contrast 1.5", "Contrast", {{"Contrast", 1.5}}, 0, 1},
        {"HueAdjust 0.3", "HueAdjust", {{"Hue", 0.3}}, 0, 2},
        {"BoxBlur 0.01", "BoxBlur", {{"BlurAmount", 0.01}}, 1, 1.5},
        {"BoxBlur 1", "BoxBlur", {{"BlurAmount", 1}}, 1, 1.5},
        {"BoxBlur 5", "BoxBlur", {{"BlurAmount", 5}}, 1, 1.5},
        {"BoxBlur 10", "BoxBlur", {{"BlurAmount", 10}}, 1, 1.5},
        {"Sharpen 1", "Sharpen", {{"Amount", 1}}, 2, 0.5},
        {"Wave 0.25/64", "Wave", {{"Phase", 0.25}, {"WaveSize", 64}}, 2, 0.5},
        {"Ripple 0.5", "Ripple", {{"Amplitude", 0.5}}, 2, 0.5},
        {"Magnify 3", "Magnify", {{"Magnification", 3}}, 2, 0.5},
        {"Swirl 15.708", "Swirl", {{"SpiralStrength", 15.708}}, 2, 0.5},
        {"Bands 60", "Bands", {{"BandDensity", 60}}, 2, 0.5},
        {"EmBoss 0.5", "EmBoss", {{"Amount", 0.5}}, 2, 0.5},
        {"PencilStroke 9", "PencilStroke", {{"brushSize", 9}}, 2, 0.5},
        {"PaperSketch 5", "PaperSketch", {{"brushSize", 5}}, 2, 0.5},
        {"Toon 5", "Toon", {{"Levels", 5}}, 2, 0.5},
    };
    int missed = 0;
    for (const Ours& c : cases) {
        std::vector<double> t;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            const QImage result = runOurs(c.filter, c.values, photo, threads);
            t.push_back(timer.nsecsElapsed() / 1e9);
            if (result.size() != photo.size())
                return 1;
        }
        const double ratio = median(t) / anchors[c.anchor];
        const bool ok = ratio <= c.limit;
        missed += ok ? 0 : 1;
        std::printf("  %-16s ours %.3f s = %.2fx %-18s (at most %.1fx) %s\n", c.label, median(t),
                    ratio, anchorNames[c.anchor], c.limit, ok ? "ok" : "MISSED");
    }
    return missed == 0 ? 0 : 2;
}
