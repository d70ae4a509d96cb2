// BoxBlur and Swirl on a 12-megapixel picture against ImageMagick in the same run: one thread
// against one thread (MAGICK_THREAD_LIMIT=1, our pool at 1), then all against all.
//
// Anchors, checked to draw the same picture before timing:
//  BoxBlur 10     = the same 21 x 21 box (edges repeated) as ImageMagick's two passes of a
//                   normalised 21 x 1 and 1 x 21 rectangle (-morphology Convolve). The box is
//                   first checked against -statistic Mean 21x21 on a 400 x 400 crop too:
//                   ImageMagick takes minutes for that at full size.
//  Swirl 15.708   ~ convert -swirl 90 (90 degrees at the centre fading with the square of the
//                   distance, over half the side of a square picture).
// ImageMagick reads and writes raw RGBA; its time for the filter is its whole run less that of
// the same copy without the operation. Ours is the filter alone on the picture in memory. The
// marks: the box at most 1.0x ImageMagick's, Swirl at most 0.5x, as in the speed table.
//
// Then the 24-megapixel speed table of FilterSpeed.h.
//
//   bench_filters [runs=3] [speed [threads [label]]]   ("speed": the speed table only, or
//   its rows whose label starts with label)

#include "FilterSpeed.h"
#include "presentation/filters/FilterManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace presentation::filters;

namespace {

constexpr int kSide = 3464; // 3464 x 3464 = 12.0 megapixels, square so both swirls agree

QImage makePhoto(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    quint32 state = 2463534242u;
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int n = int(state & 31) - 16;
            const int band = (x / 7 + y / 11) % 256;
            line[x] = qRgb(qBound(0, band + n, 255), qBound(0, 180 - y * 150 / side + n, 255),
                           qBound(0, (x * 255 / side + n) & 255, 255));
        }
    }
    return image;
}

QString convertProgram()
{
    // The packaged binary itself, so no wrapper's start-up is counted.
    for (const char* name : {"convert-im6.q16", "convert"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Anchor {
    QString program, raw, out;
    int side;
    QString size() const { return QStringLiteral("%1x%1").arg(side); }

    // Seconds of one run of convert with these operations; fails loudly.
    double run(const QStringList& operations, bool oneThread) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (oneThread)
            env.insert("MAGICK_THREAD_LIMIT", "1");
        else
            env.remove("MAGICK_THREAD_LIMIT");
        p.setProcessEnvironment(env);
        const QStringList args =
            QStringList{"-limit", "memory", "2GiB",  "-limit", "map",    "4GiB", "-limit",
                        "area",   "1GP",    "-size", size(),   "-depth", "8",    "rgba:" + raw} +
            operations + QStringList{"rgba:" + out};
        QElapsedTimer t;
        t.start();
        p.start(program, args);
        p.waitForFinished(-1);
        const double s = t.nsecsElapsed() / 1e9;
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "convert failed: %s\n", p.readAllStandardError().constData());
            std::exit(1);
        }
        return s;
    }

    QImage result() const
    {
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        if (bytes.size() != qint64(side) * side * 4)
            return {};
        QImage image(reinterpret_cast<const uchar*>(bytes.constData()), side, side,
                     QImage::Format_RGBA8888);
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
};

QImage ours(const char* name, const char* parameter, double value, const QImage& picture,
            int threads)
{
    auto filter = TFilterManager::FilterByName(QString::fromLatin1(name));
    filter->SetFilterValuesAsFloat(QString::fromLatin1(parameter), value);
    filter->SetFilterValuesAsBitmap("Input", picture);
    filter->setThreadCount(threads);
    return filter->GetFilterValuesAsBitmap("output");
}

// Mean and largest difference per channel.
std::pair<double, int> difference(const QImage& a, const QImage& b)
{
    double sum = 0;
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16}) {
                const int d = std::abs(int((pa[x] >> shift) & 0xff) - int((pb[x] >> shift) & 0xff));
                sum += d;
                most = std::max(most, d);
            }
    }
    return {sum / (3.0 * a.width() * a.height()), most};
}

Anchor writeAnchor(const QString& program, const QTemporaryDir& dir, const char* name,
                   const QImage& picture)
{
    Anchor a{program, dir.filePath(QString::fromLatin1(name) + ".rgba"),
             dir.filePath(QString::fromLatin1(name) + "-out.rgba"), picture.width()};
    QFile f(a.raw);
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    if (!f.open(QIODevice::WriteOnly) || f.write(reinterpret_cast<const char*>(rgba.constBits()),
                                                 rgba.sizeInBytes()) != rgba.sizeInBytes())
        std::exit(1);
    return a;
}

struct Case {
    const char* label;
    const char* filter;
    const char* parameter;
    double value;
    QStringList operations;
    double mostMeanDifference; // to count as the same picture
    double limit;              // most ours / convert's filter time, on each number of threads
};

// Prints the case; false when ours draws another picture or misses its mark.
bool runCase(const Case& c, const Anchor& anchor, const QImage& photo, int runs)
{
    // Same picture first.
    const QImage mine = ours(c.filter, c.parameter, c.value, photo, 0);
    anchor.run(c.operations, false);
    const auto [mean, most] = difference(mine, anchor.result());
    std::printf("\n%s on %d x %d\n  result vs ImageMagick: mean difference %.3f, largest %d (per "
                "channel, 0-255)\n",
                c.label, kSide, kSide, mean, most);
    if (mean > c.mostMeanDifference) {
        std::printf("  NOT the same picture (allowed mean %.2f): no timing\n",
                    c.mostMeanDifference);
        return false;
    }
    bool ok = true;
    for (bool one : {true, false}) {
        std::vector<double> our, their, copy;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            const QImage out = ours(c.filter, c.parameter, c.value, photo, one ? 1 : 0);
            our.push_back(t.nsecsElapsed() / 1e9);
            their.push_back(anchor.run(c.operations, one));
            copy.push_back(anchor.run({}, one));
        }
        const double net = std::max(1e-3, median(their) - median(copy));
        const double ratio = median(our) / net;
        ok = ok && ratio <= c.limit;
        std::printf("  %-11s ours %.3f s | convert %.3f s whole, %.3f s copy only, %.3f s "
                    "filter | ours / convert filter = %.2f (at most %.1f) %s\n",
                    one ? "1 thread:" : "all threads:", median(our), median(their), median(copy),
                    net, ratio, c.limit, ratio <= c.limit ? "ok" : "MISSED");
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    if (argc > 2 && QByteArray(argv[2]) == "speed")
        return runFilterSpeed(runs, argc > 3 ? atoi(argv[3]) : 0, argc > 4 ? argv[4] : nullptr);
    const QString program = convertProgram();
    if (program.isEmpty()) {
        std::fprintf(stderr, "ImageMagick's convert is needed as the anchor.\n");
        return 1;
    }
    QTemporaryDir dir;
    const QImage photo = makePhoto(kSide);
    const Anchor anchor = writeAnchor(program, dir, "in", photo);

    {
        const QImage crop = photo.copy(0, 0, 400, 400);
        const Anchor small = writeAnchor(program, dir, "crop", crop);
        small.run({"-statistic", "Mean", "21x21"}, false);
        const auto [mean, most] =
            difference(ours("BoxBlur", "BlurAmount", 10, crop, 0), small.result());
        std::printf("BoxBlur 10 vs -statistic Mean 21x21 on 400 x 400: mean difference %.3f, "
                    "largest %d (per channel, 0-255)\n",
                    mean, most);
        if (mean > 0.2 || most > 1)
            return 1;
    }

    const std::vector<Case> cases{
        {"BoxBlur 10 / box 21x1, 1x21",
         "BoxBlur",
         "BlurAmount",
         10,
         {"-define", "convolve:scale=!", "-morphology", "Convolve", "Rectangle:21x1", "-morphology",
          "Convolve", "Rectangle:1x21"},
         0.5,
         1},
        {"Swirl 15.708 / -swirl 90", "Swirl", "SpiralStrength", 15.708, {"-swirl", "90"}, 2, 0.5},
    };

    std::printf("%d x %d pixels (%.1f MP), median of %d runs, %s\n", kSide, kSide,
                kSide * double(kSide) / 1e6, runs, qPrintable(program));
    int missed = 0;
    for (const Case& c : cases)
        missed += runCase(c, anchor, photo, runs) ? 0 : 1;
    std::printf("\n");
    const int speed = runFilterSpeed(runs);
    return speed != 0 ? speed : missed == 0 ? 0 : 2;
}
