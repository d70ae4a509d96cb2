#include "FilterSpeed.h"

#include "FilterAnchors.h"
#include "presentation/filters/FilterManager.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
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

// Mean and largest colour difference (0-255) of theirs against ours at `at`.
std::pair<double, int> difference(const QImage& ours, const QImage& theirs, QPoint at)
{
    double sum = 0;
    int most = 0;
    for (int y = 0; y < theirs.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(ours.constScanLine(y + at.y())) + at.x();
        const auto* pb = reinterpret_cast<const QRgb*>(theirs.constScanLine(y));
        for (int x = 0; x < theirs.width(); ++x)
            for (int shift : {0, 8, 16}) {
                const int d = std::abs(int((pa[x] >> shift) & 0xff) - int((pb[x] >> shift) & 0xff));
                sum += d;
                most = std::max(most, d);
            }
    }
    return {sum / (3.0 * theirs.width() * theirs.height()), most};
}

std::vector<int> linearTable(double a, double b)
{
    std::vector<int> t;
    for (int c = 0; c < 256; ++c)
        t.push_back(std::clamp(int(std::lround(a * c + b)), 0, 255));
    return t;
}

// Toon's levels per channel, evenly from 0 to 255.
std::vector<int> levelTable(int levels)
{
    std::vector<int> t;
    for (int c = 0; c < 256; ++c)
        t.push_back(int(std::lround(std::round(c * (levels - 1) / 255.0) * 255.0 / (levels - 1))));
    return t;
}

// Our Bands' brightness of each row.
std::vector<double> bandFactors(double density)
{
    std::vector<double> f;
    for (int y = 0; y < kHeight; ++y) {
        const double phase = 2 * std::numbers::pi * density * (y + 0.5) / kHeight;
        f.push_back(std::lround((0.75 + 0.25 * std::cos(phase)) * 256) / 256.0);
    }
    return f;
}

struct Row {
    const char* label;
    const char* filter;
    QList<QPair<QString, double>> values;
    const char* anchorName;
    std::function<AnchorRun(const QImage& rgba, bool picture)> anchor;
    double limit;    // most ours / anchor
    double sameMean; // most mean difference for the same picture; unused without a picture
};

std::vector<Row> rows()
{
    using I = const QImage&;
    return {
        // Every channel c to 255 - c.
        {"Invert", "Invert", {}, "vips invert", [](I p, bool n) { return vipsInvert(p, n); }, 1, 0},
        // Brightness and Contrast are one table a c + b per channel, libvips' fastest form
        // of it a table too (its linear works in floating point, about twice as slow).
        {"Brightness 0.3",
         "Contrast",
         {{"Brightness", 0.3}},
         "vips maplut c + 76.5",
         [](I p, bool n) { return vipsTable(p, n, linearTable(1, 76.5)); },
         1,
         1},
        {"Contrast 1.5",
         "Contrast",
         {{"Contrast", 1.5}},
         "vips maplut 1.5 c - 63.75",
         [](I p, bool n) { return vipsTable(p, n, linearTable(1.5, -63.75)); },
         1,
         1},
        // Hue 0.3 turns the hue by 0.15 of a turn, Magick's hue 130 % the same (libvips' HSV
        // turn, a byte of hue, is slower and coarser).
        {"HueAdjust 0.3",
         "HueAdjust",
         {{"Hue", 0.3}},
         "Magick modulate hue",
         [](I p, bool n) { return magickHue(p, n, 0.15); },
         1,
         1},
        // The same box, edge pixels weighted by the radius' fraction, as two passes of one
        // row of weights (libvips has no box of its own). Its integer path, the fastest,
        // rounds the weights to fixed point: up to 3 levels darker on average.
        {"BoxBlur 0.01",
         "BoxBlur",
         {{"BlurAmount", 0.01}},
         "vips convsep box 0.01",
         [](I p, bool n) { return vipsBox(p, n, 0.01); },
         1,
         3},
        {"BoxBlur 1",
         "BoxBlur",
         {{"BlurAmount", 1}},
         "vips convsep box 1",
         [](I p, bool n) { return vipsBox(p, n, 1); },
         1,
         3},
        {"BoxBlur 5",
         "BoxBlur",
         {{"BlurAmount", 5}},
         "vips convsep box 5",
         [](I p, bool n) { return vipsBox(p, n, 5); },
         1,
         3},
        {"BoxBlur 10",
         "BoxBlur",
         {{"BlurAmount", 10}},
         "vips convsep box 10",
         [](I p, bool n) { return vipsBox(p, n, 10); },
         1,
         3},
        // Our unsharp mask over the 3 x 3 mean is one 3 x 3 convolution.
        {"Sharpen 1",
         "Sharpen",
         {{"Amount", 1}},
         "vips conv 3x3 unsharp",
         [](I p, bool n) { return vipsUnsharp3x3(p, n, 1); },
         1,
         1},
        // Magick's wave is ours turned a quarter: rows moved along a sine, sampled bilinear.
        {"Wave 0.5/64",
         "Wave",
         {{"Phase", 0.5}, {"WaveSize", 64}},
         "Magick wave 8, 64",
         [](I p, bool n) { return magickWave(p, n, 8, 64, true); },
         1,
         1},
        // Neither library has a ripple (pixels pushed in and out around a point); the nearest
        // is the wave: a sine displacement at every pixel, sampled bilinear, here as far (50
        // pixels) and as long (400) as ours.
        {"Ripple 0.5",
         "Ripple",
         {{"Amplitude", 0.5}},
         "Magick wave 50, 400",
         [](I p, bool n) { return magickWave(p, n, 50, 400, false); },
         1,
         -1},
        // A radial magnify of our lens' circle (radius 1000 pixels): a negative implode.
        {"Magnify 3",
         "Magnify",
         {{"Magnification", 3}},
         "Magick implode -1, lens",
         [](I p, bool n) { return magickImplodeSquare(p, n, -1, 2000); },
         1,
         -1},
        // 90 degrees at the middle fading with the square of the distance over the same circle;
        // Swirl keeps its earlier mark against this anchor.
        {"Swirl 15.708",
         "Swirl",
         {{"SpiralStrength", 15.708}},
         "Magick swirl 90, circle",
         [](I p, bool n) { return magickSwirlSquare(p, n, 90); },
         0.5,
         2},
        // Our Bands moves no pixel: it scales each row's colours by that row's factor.
        {"Bands 60",
         "Bands",
         {{"BandDensity", 60}},
         "vips multiply by rows",
         [](I p, bool n) { return vipsRowScale(p, n, bandFactors(60)); },
         1,
         1},
        // The grey relief, clipped, mixed half over the colours.
        {"EmBoss 0.5",
         "EmBoss",
         {{"Amount", 0.5}},
         "vips grey relief, mix",
         [](I p, bool n) { return vipsGreyRelief(p, n, 0.5); },
         1,
         1},
        // Magick's sketch and charcoal draw other pictures (motion-blurred noise; edges then
        // a blur, normalised): libvips runs our own steps instead.
        {"PencilStroke 9",
         "PencilStroke",
         {{"brushSize", 9}},
         "vips grey dodge, box 9",
         [](I p, bool n) { return vipsDodgeSketch(p, n, 9); },
         1,
         1},
        {"PaperSketch 5",
         "PaperSketch",
         {{"brushSize", 5}},
         "vips box 5, Sobel",
         [](I p, bool n) { return vipsEdgeSketch(p, n, 5); },
         1,
         1},
        // Toon draws no edges: levels per channel, evenly from 0 to 255, as Magick's posterize.
        // That draws the same picture many times slower than libvips' table, the anchor.
        {"Toon 5",
         "Toon",
         {{"Levels", 5}},
         "vips maplut 5 levels",
         [](I p, bool n) { return vipsTable(p, n, levelTable(5)); },
         1,
         0.5},
    };
}

// Both sides in turn, round after round, so a change in the machine's load falls on both.
// Prints the row; false when ours misses its mark or draws another picture.
bool runRow(const Row& r, const QImage& photo, const QImage& rgba, int runs, int threads)
{
    std::vector<double> ours, theirs;
    AnchorRun first;
    QImage mine;
    for (int i = 0; i < runs; ++i) {
        AnchorRun anchor = r.anchor(rgba, i == 0);
        theirs.push_back(anchor.seconds);
        if (i == 0)
            first = std::move(anchor);
        QElapsedTimer timer;
        timer.start();
        mine = runOurs(r.filter, r.values, photo, threads);
        ours.push_back(timer.nsecsElapsed() / 1e9);
        if (mine.size() != photo.size())
            return false;
    }
    char same[96] = "other picture, time only";
    bool samePicture = true;
    if (!first.picture.isNull()) {
        const auto [mean, most] = difference(mine, first.picture, first.at);
        samePicture = mean <= r.sameMean;
        std::snprintf(same, sizeof same, "%s: mean %.2f, largest %d (allowed mean %.2f)",
                      samePicture ? "same picture" : "NOT THE SAME PICTURE", mean, most,
                      r.sameMean);
    }
    const double ratio = median(ours) / median(theirs);
    const bool ok = samePicture && ratio <= r.limit;
    std::printf("  %-14s ours %.3f s | %-25s %.3f s | %.2fx (at most %.1fx) %-6s | %s\n", r.label,
                median(ours), r.anchorName, median(theirs), ratio, r.limit, ok ? "ok" : "MISSED",
                same);
    return ok;
}

} // namespace

int runFilterSpeed(int runs, int threadCount, const char* only)
{
    const int threads = threadCount > 0 ? threadCount : QThread::idealThreadCount();
    if (!setUpVips(threads))
        return 1;
    setUpMagick(threads);

    const QImage photo = makePhoto();
    const QImage rgba = photo.convertToFormat(QImage::Format_RGBA8888);
    std::printf("24 MP (%d x %d), %d threads everywhere, median of %d runs, pictures in memory\n",
                kWidth, kHeight, threads, runs);
    int missed = 0;
    for (const Row& r : rows())
        if (!only || QByteArray(r.label).startsWith(only))
            missed += runRow(r, photo, rgba, runs, threads) ? 0 : 1;
    return missed == 0 ? 0 : 2;
}
