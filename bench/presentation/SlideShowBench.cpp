// Building a slide show, each against its anchor in the same run:
//  - adding a 24-megapixel JPEG as a slide (decoded small, reduced to 1024 wide, stored as PNG
//    in the slide table, the table saved) against `vipsthumbnail --size 1024` writing a PNG of
//    the same size at the same zlib level (target <= 1.5x);
//  - the 300th add to one show against the 10th (target <= 1.5x);
//  - the builder's tree of 500 slides, icons decoded from their files, against
//    `vipsthumbnail --size 24` over the same files in one run (target <= 1.5x).
// Wall time, medians; both sides are checked to make pictures of the same size first.
//
//   bench_slideshow [work-folder]      (default: $TMPDIR/qm-bench-slideshow, photos made once)

#include "catalogue/tables/ShowTables.h"
#include "platform/image/StoredPicture.h"
#include "platform/table/ClientDataSet.h"
#include "presentation/slideshow/ShowBuilder.h"
#include "presentation/slideshow/ShowTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace presentation::slideshow;
using platform::TClientDataSet;

namespace {

constexpr int kRuns = 5;
const char* const kVipsPng = "[compression=1]"; // the table's PNG quality 85 is zlib level 1

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// A photo-like JPEG (a gradient under sensor-like noise), made once by ImageMagick.
bool ensurePhoto(const QString& path, const char* size, const char* colours)
{
    if (QFile::exists(path))
        return true;
    return run("convert", {"-size", size, colours, "-attenuate", "0.4", "+noise", "Gaussian",
                           "-quality", "90", path + ".part.jpg"}) &&
           QFile::rename(path + ".part.jpg", path);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F> double timedMs(F&& f)
{
    QElapsedTimer t;
    t.start();
    if (!f())
        std::exit(2);
    return double(t.nsecsElapsed()) / 1e6;
}

void defineAndCreate(TClientDataSet& t, void (*define)(TClientDataSet&), const QString& file)
{
    QFile::remove(file);
    define(t);
    t.SetFileName(file);
    t.SetFiltered(true);
    t.CreateDataSet();
}

bool addSlide(TClientDataSet& slides, const QString& path)
{
    const platform::image::ImageResult r = platform::image::decodeFileForStorage(path);
    if (!r.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return false;
    }
    storeSlide(slides, "Bench", path, {" 5", "FadeTransition"}, r.image,
               QDateTime::currentDateTime());
    return true;
}

const char* verdict(double ratio)
{
    return ratio <= 1.5 ? "ok" : "MISSED";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder =
        app.arguments().size() > 1 ? app.arguments()[1] : QDir::tempPath() + "/qm-bench-slideshow";
    QDir().mkpath(folder);
    const QString big = folder + "/photo24mp.jpg", mid = folder + "/photo6mp.jpg";
    if (!ensurePhoto(big, "6000x4000", "gradient:skyblue-darkgreen") ||
        !ensurePhoto(mid, "3000x2000", "gradient:orange-navy"))
        return 2;
    int failed = 0;

    // --- one 24 MP add against vipsthumbnail --size 1024
    {
        TClientDataSet slides;
        const QString table = folder + "/one.cds", vipsPng = folder + "/vips.png";
        defineAndCreate(slides, catalogue::defineSlideTable, table);
        if (!addSlide(slides, big) ||
            !run("vipsthumbnail", {big, "--size", "1024", "-o", vipsPng + kVipsPng}))
            return 2;
        const QSize ours = slides.FieldByName("Image").AsImage().size();
        const QSize vips = QImageReader(vipsPng).size();
        if (ours != vips) {
            std::fprintf(stderr, "different pictures: ours %dx%d, vips %dx%d\n", ours.width(),
                         ours.height(), vips.width(), vips.height());
            return 2;
        }
        std::vector<double> oursMs, vipsMs;
        for (int i = 0; i < kRuns; ++i) {
            oursMs.push_back(timedMs([&] { return addSlide(slides, big); }));
            vipsMs.push_back(timedMs([&] {
                return run("vipsthumbnail", {big, "--size", "1024", "-o", vipsPng + kVipsPng});
            }));
        }
        const double ratio = median(oursMs) / median(vipsMs);
        failed += ratio > 1.5;
        std::printf("AddFileToShow, 24 MP JPEG:          %7.1f ms | vipsthumbnail --size 1024: "
                    "%7.1f ms | ratio %.2f (<= 1.5) %s\n",
                    median(oursMs), median(vipsMs), ratio, verdict(ratio));
    }

    // --- the 300th add against the 10th, 6 MP photos under distinct names
    {
        QDir().mkpath(folder + "/many");
        QStringList paths;
        for (int i = 0; i < 310; ++i) {
            const QString p = QString("%1/many/%2.jpg").arg(folder).arg(i, 4, 10, QChar('0'));
            if (!QFile::exists(p) && !QFile::link(mid, p))
                return 2;
            paths << p;
        }
        TClientDataSet slides;
        defineAndCreate(slides, catalogue::defineSlideTable, folder + "/many.cds");
        std::vector<double> early, late;
        for (int i = 0; i < paths.size(); ++i) {
            const double ms = timedMs([&] { return addSlide(slides, paths[i]); });
            if (i >= 5 && i < 15)
                early.push_back(ms); // around the 10th
            if (i >= 295 && i < 305)
                late.push_back(ms); // around the 300th
        }
        const double ratio = median(late) / median(early);
        failed += ratio > 1.5;
        std::printf("AddFileToShow, 300th add:           %7.1f ms | 10th add: %7.1f ms | ratio "
                    "%.2f (<= 1.5) %s\n",
                    median(late), median(early), ratio, verdict(ratio));
    }

    // --- the tree of 500 slides against vipsthumbnail --size 24 over their files
    {
        QDir().mkpath(folder + "/tree");
        QDir().mkpath(folder + "/vips24");
        TClientDataSet headers, slides, sounds;
        defineAndCreate(headers, catalogue::defineShowHeaderTable, folder + "/h.cds");
        defineAndCreate(slides, catalogue::defineSlideTable, folder + "/s.cds");
        defineAndCreate(sounds, catalogue::defineSoundTable, folder + "/a.cds");
        ShowHeader h;
        h.name = "Bench";
        saveShowHeader(headers, h, QDateTime::currentDateTime());
        QStringList files;
        QImage stored(64, 40, QImage::Format_RGB32);
        stored.fill(Qt::gray);
        for (int i = 0; i < 500; ++i) {
            const QString p = QString("%1/tree/%2.jpg").arg(folder).arg(i, 4, 10, QChar('0'));
            if (!QFile::exists(p) && !QFile::link(mid, p))
                return 2;
            files << p;
            slides.Append();
            slides.FieldByName("Name").SetAsString("Bench");
            slides.FieldByName("Path").SetAsString(p);
            slides.FieldByName("Image").SetAsImage(stored);
            slides.Post();
        }
        slides.SetIndexFieldNames(catalogue::kSlideIndex);
        TreeIcons icons;
        icons.slidePictures = true;
        const QStringList vipsArgs =
            QStringList{"--size", "24", "-o", folder + "/vips24/%s.png" + kVipsPng} + files;
        const std::vector<ShowNode> nodes = buildShowTree(headers, slides, sounds, icons);
        if (!run("vipsthumbnail", vipsArgs))
            return 2;
        const QSize vips = QImageReader(folder + "/vips24/0000.png").size();
        if (nodes.size() != 501 || nodes[1].icon.size() != vips) {
            std::fprintf(stderr, "different icons: ours %dx%d, vips %dx%d\n", nodes[1].icon.width(),
                         nodes[1].icon.height(), vips.width(), vips.height());
            return 2;
        }
        std::vector<double> oursMs, vipsMs;
        for (int i = 0; i < kRuns; ++i) {
            oursMs.push_back(timedMs(
                [&] { return buildShowTree(headers, slides, sounds, icons).size() == 501; }));
            vipsMs.push_back(timedMs([&] { return run("vipsthumbnail", vipsArgs); }));
        }
        const double ratio = median(oursMs) / median(vipsMs);
        failed += ratio > 1.5;
        std::printf("BldShowTree, 500 slides (6 MP):     %7.1f ms | vipsthumbnail --size 24: "
                    "%7.1f ms | ratio %.2f (<= 1.5) %s\n",
                    median(oursMs), median(vipsMs), ratio, verdict(ratio));
    }
    return failed ? 1 : 0;
}
