// One 24-megapixel JPEG made into the picture an album item stores (decoded small, reduced to
// 1024 wide, written as PNG) against `vipsthumbnail --size 1024` writing a PNG of the same
// file at the same zlib level. Both outputs are checked to be the same size before timing.
// Reports the median wall-time ratio (target <= 1.5).
//
//   bench_stored_picture [work-folder]      (default: $TMPDIR/qm-bench-stored, photo made once)

#include "platform/image/StoredPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 7;
// The table writes stored pictures at Qt's PNG quality 85, which is zlib level 1.
constexpr int kPngQuality = 85;
const char* const kVipsPng = "[compression=1]";

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// A 6000 x 4000 photo-like JPEG (a gradient under sensor-like noise), made by ImageMagick.
bool ensurePhoto(const QString& path)
{
    if (QFile::exists(path))
        return true;
    return run("convert", {"-size", "6000x4000", "gradient:skyblue-darkgreen", "-attenuate", "0.4",
                           "+noise", "Gaussian", "-quality", "90", path + ".part.jpg"}) &&
           QFile::rename(path + ".part.jpg", path);
}

bool ours(const QString& photo, const QString& out)
{
    const platform::image::ImageResult r = platform::image::decodeFileForStorage(photo);
    if (!r.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return false;
    }
    QImageWriter writer(out, "png");
    writer.setQuality(kPngQuality);
    return writer.write(r.image);
}

bool vips(const QString& photo, const QString& out)
{
    return run("vipsthumbnail", {photo, "--size", "1024", "-o", out + kVipsPng});
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F> double timed(F&& f)
{
    QElapsedTimer t;
    t.start();
    if (!f())
        std::exit(2);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder =
        app.arguments().size() > 1 ? app.arguments()[1] : QDir::tempPath() + "/qm-bench-stored";
    QDir().mkpath(folder);
    const QString photo = folder + "/photo24mp.jpg";
    std::printf("photo: %s (made once with ImageMagick)\n", qPrintable(photo));
    if (!ensurePhoto(photo))
        return 2;
    const QString ourPng = folder + "/ours.png", vipsPng = folder + "/vips.png";

    // Same job on both sides: same output size, both PNG.
    if (!ours(photo, ourPng) || !vips(photo, vipsPng))
        return 2;
    const QSize a = QImageReader(ourPng).size(), b = QImageReader(vipsPng).size();
    std::printf("output sizes: ours %dx%d, vips %dx%d\n", a.width(), a.height(), b.width(),
                b.height());
    if (a != b || a.width() != 1024) {
        std::fprintf(stderr, "the two sides made different pictures\n");
        return 2;
    }

    std::vector<double> oursMs, vipsMs;
    for (int i = 0; i < kRuns; ++i) {
        oursMs.push_back(timed([&] { return ours(photo, ourPng); }));
        vipsMs.push_back(timed([&] { return vips(photo, vipsPng); }));
    }
    const double ratio = median(oursMs) / median(vipsMs);
    std::printf("reduce to stored picture + PNG: %7.1f ms  (median of %d)\n", median(oursMs),
                kRuns);
    std::printf("vipsthumbnail --size 1024 PNG:  %7.1f ms  (median of %d, with its start-up)\n",
                median(vipsMs), kRuns);
    std::printf("ratio ours / vips:              %7.2f  (target <= 1.5)  %s\n", ratio,
                ratio <= 1.5 ? "ok" : "MISSED");
    return ratio <= 1.5 ? 0 : 1;
}
