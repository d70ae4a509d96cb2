// The 22 transitions at 1600 x 900 on one thread: frames a second of processor time over a
// whole transition (progress 0 to 100), against 30 a second. FadeTransition also against its anchor
// in the same run, a QPainter opacity blend of the same two pictures (a copy of the input with the
// target drawn over it at the progress as opacity), checked to draw the same picture first.
// The runner's whole frame (the slowest transition and both frames drawn over it) as well.
//
//   bench_transitions [frames=61]

#include "BenchPhoto.h"

#include "presentation/filters/FilterManager.h"
#include "presentation/slideshow/ShowFrames.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace presentation::filters;

namespace {

constexpr int kWidth = 1600, kHeight = 900;

QImage makePhoto(unsigned seed)
{
    return benchPhoto({kWidth, kHeight}, seed);
}

QImage painterBlend(const QImage& input, const QImage& target, double progress)
{
    QImage out = input.copy();
    QPainter p(&out);
    p.setOpacity(progress / 100);
    p.drawImage(0, 0, target);
    return out;
}

double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16})
                sum += std::abs(int((pa[x] >> shift) & 0xff) - int((pb[x] >> shift) & 0xff));
    }
    return sum / (3.0 * a.width() * a.height());
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Seconds of processor time for frames frames of a transition, progress spread over 0..100:
// on a shared machine the wall clock counts other programs' turns too.
template <typename Draw> double timeFrames(int frames, const Draw& draw)
{
    const double start = cpuSeconds();
    qint64 sink = 0;
    for (int i = 0; i < frames; ++i)
        sink += draw(100.0 * i / (frames - 1)).pixel(kWidth / 2, kHeight / 2);
    const double s = cpuSeconds() - start;
    if (sink == 42)
        std::printf(" ");
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(2, atoi(argv[1])) : 61;
    const QImage input = makePhoto(1), target = makePhoto(2);

    auto transition = [&](const QString& name) {
        auto filter = TFilterManager::FilterByName(name);
        filter->SetFilterValuesAsBitmap("Input", input);
        filter->SetFilterValuesAsBitmap("Target", target);
        filter->setThreadCount(1);
        return filter;
    };

    std::printf("%d x %d, %d frames a transition, one thread\n", kWidth, kHeight, frames);
    QStringList names;
    TFilterManager::FillFiltersInCategory("Transition", names);
    int slow = 0;
    for (const QString& name : names) {
        auto filter = transition(name);
        const double s = timeFrames(frames, [&](double progress) {
            filter->SetFilterValuesAsFloat("Progress", progress);
            return filter->GetFilterValuesAsBitmap("output");
        });
        const double fps = frames / s;
        slow += fps < 30;
        std::printf("  %-24s %7.1f frames/s%s\n", qPrintable(name), fps,
                    fps < 30 ? "  BELOW 30" : "");
    }

    // What the runner does at each progress change: the transition, then both frames over it.
    {
        auto filter = transition("WiggleTransition");
        const double s = timeFrames(frames, [&](double progress) {
            filter->SetFilterValuesAsFloat("Progress", progress);
            QImage out = filter->GetFilterValuesAsBitmap("output");
            presentation::slideshow::drawOuterFrame(out, qRgb(120, 70, 30), 8);
            presentation::slideshow::drawInnerFrame(out, qRgb(250, 240, 210), 3, 8);
            return out;
        });
        const double fps = frames / s;
        slow += fps < 30;
        std::printf("  %-24s %7.1f frames/s%s\n", "runner frame (+ frames)", fps,
                    fps < 30 ? "  BELOW 30" : "");
    }

    auto fade = transition("FadeTransition");
    auto ours = [&](double progress) {
        fade->SetFilterValuesAsFloat("Progress", progress);
        return fade->GetFilterValuesAsBitmap("output");
    };
    for (double progress : {0.0, 25.0, 50.0, 100.0}) {
        const double d = meanDifference(ours(progress), painterBlend(input, target, progress));
        if (d > 1.0) {
            std::printf("FadeTransition at %.0f differs from the QPainter blend by %.2f: no "
                        "timing\n",
                        progress, d);
            return 1;
        }
    }
    std::vector<double> mine, anchor;
    for (int run = 0; run < 5; ++run) {
        mine.push_back(timeFrames(frames, ours));
        anchor.push_back(timeFrames(
            frames, [&](double progress) { return painterBlend(input, target, progress); }));
    }
    std::sort(mine.begin(), mine.end());
    std::sort(anchor.begin(), anchor.end());
    std::printf("\nFadeTransition %.4f s a frame | QPainter opacity blend %.4f s a frame | "
                "ours / QPainter = %.2f (median of 5)\n",
                mine[2] / frames, anchor[2] / frames, mine[2] / anchor[2]);
    return slow ? 2 : 0;
}
