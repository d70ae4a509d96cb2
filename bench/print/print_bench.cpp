// Printing to PDF against its anchors, in the same run:
//  - a 50-item album of 24-megapixel JPEGs printed to PDF (in a child process, so its peak
//    resident memory is its own) against `vipsthumbnail --size 512` over the same 50 files in
//    one process; the PDF's size against the 50 thumbnails made by vipsthumbnail at the size
//    they print at (300 dots per inch) and saved as JPEG at its default quality;
//  - a 20,000-line text file printed against a 10,000-line one.
// Before timing, both sides are checked to make 50 thumbnails of the expected size.
// Targets: album at most 1.5x vipsthumbnail, peak memory under 300 MB, PDF at most 1.5x the
// JPEG files, 20,000 lines at most 2.2x 10,000 lines.
//
//   bench_print [work-folder]            (default: $TMPDIR/qm-bench-print, photos made once)
//   bench_print --child <folder> <out.pdf>
//   bench_print --text <lines> <folder>/text.pdf  (one text print, e.g. under perf stat)

#include "catalogue/tables/MediaTables.h"
#include "platform/print/PdfCanvas.h"
#include "platform/table/ClientDataSet.h"
#include "presentation/print/PrintJobs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kItems = 50;
constexpr int kRuns = 3;
const QDateTime kNow(QDate(2026, 1, 1), QTime(9, 0));

bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

QStringList photos(const QString& folder)
{
    QStringList out;
    for (int i = 0; i < kItems; ++i)
        out << QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    return out;
}

// Photographs among the desktop wallpapers (plasma-workspace-wallpapers), when installed.
QString wallpaper(int i)
{
    const char* names[] = {"Autumn", "BytheWater", "ColorfulCups", "OneStandsOut", "Path"};
    const QString path = QStringLiteral("/usr/share/wallpapers/%1/contents/images/2560x1600.jpg")
                             .arg(QLatin1String(names[i]));
    return QFile::exists(path) ? path : QString();
}

// Five different 6000 x 4000 JPEGs, each copied ten times: wallpaper photographs enlarged with a
// little sensor-like noise, or where there are none, noisy gradients.
bool ensurePhotos(const QString& folder)
{
    QDir().mkpath(folder);
    const QStringList all = photos(folder);
    const char* colours[] = {"skyblue-darkgreen", "orange-navy", "white-brown", "pink-teal",
                             "yellow-black"};
    for (int i = 0; i < kItems; ++i) {
        if (QFile::exists(all[i]))
            continue;
        if (i < 5) {
            const QString photo = wallpaper(i);
            const QStringList source =
                photo.isEmpty()
                    ? QStringList{"-size", "6000x4000", QStringLiteral("gradient:") + colours[i],
                                  "-attenuate", "0.4"}
                    : QStringList{photo, "-resize", "6000x4000!", "-attenuate", "0.15"};
            if (!run("convert", source + QStringList{"+noise", "Gaussian", "-quality", "90",
                                                     all[i] + ".part.jpg"}) ||
                !QFile::rename(all[i] + ".part.jpg", all[i]))
                return false;
        } else if (!QFile::copy(all[i % 5], all[i])) {
            return false;
        }
    }
    return true;
}

qint64 peakKb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

int child(const QString& folder, const QString& pdf)
{
    platform::TClientDataSet items;
    catalogue::defineMediaItemTable(items);
    items.CreateDataSet();
    int n = 0;
    for (const QString& path : photos(folder)) {
        items.Append();
        items.FieldByName("MediaList").SetAsString("Bench");
        items.FieldByName("RecordType").SetAsString("P");
        items.FieldByName("Name").SetAsString(QStringLiteral("n%1").arg(n++, 2, 10, QChar('0')));
        items.FieldByName("Description").SetAsString("A photo of the bench album");
        items.FieldByName("Path").SetAsString(path);
        items.FieldByName("LastUpdated").SetAsString("1/1/26");
        items.Post();
    }
    QElapsedTimer t;
    t.start();
    platform::print::PdfCanvas canvas(pdf);
    presentation::print::PagePrinter p(canvas, true, kNow);
    presentation::print::PrintAlbum(p, items, "Bench");
    std::printf("%.1f %lld\n", double(t.nsecsElapsed()) / 1e6, peakKb());
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Sizes of the images a PDF holds, from pdfimages -list.
std::vector<QSize> pdfImages(const QString& pdf)
{
    QByteArray out;
    std::vector<QSize> sizes;
    if (!run("pdfimages", {"-list", pdf}, &out))
        return sizes;
    for (const QByteArray& line : out.split('\n')) {
        const QStringList f = QString::fromLatin1(line).simplified().split(' ');
        if (f.size() > 4 && f[2] == "image")
            sizes.push_back({f[3].toInt(), f[4].toInt()});
    }
    return sizes;
}

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Timing {
    double wallMs, cpuMs;
};

// Medians of wall and processor time; the processor time stays fair when other work shares the
// machine.
Timing printText(const QString& folder, int lines, int runs = kRuns)
{
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QStringLiteral("%1 Path/to/some/picture/file_%1.jpg   Fade   5   1/1/26").arg(i);
    std::vector<double> walls, cpus;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const double cpu = cpuMs();
        platform::print::PdfCanvas canvas(QDir(folder).filePath("text.pdf"));
        presentation::print::PagePrinter p(canvas, true, kNow);
        presentation::print::PrintTextFile(p, text, "bench.txt");
        walls.push_back(double(t.nsecsElapsed()) / 1e6);
        cpus.push_back(cpuMs() - cpu);
    }
    return {median(walls), median(cpus)};
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == "--child")
        return child(args[2], args[3]);
    if (args.size() == 4 && args[1] == "--text") // one text print alone, to profile
        return printText(QFileInfo(args[3]).absolutePath(), args[2].toInt(), 1).wallMs > 0 ? 0 : 1;
    const QString folder =
        args.size() > 1 ? args[1] : QDir::temp().filePath(QStringLiteral("qm-bench-print"));
    if (!ensurePhotos(folder))
        return 2;
    const QString pdf = QDir(folder).filePath("album.pdf");
    const QString vipsOut = QDir(folder).filePath("vips");
    QDir(vipsOut).removeRecursively();
    QDir().mkpath(vipsOut);

    const auto ours = [&](qint64* peak) {
        QByteArray out;
        if (!run(app.applicationFilePath(), {"--child", folder, pdf}, &out))
            std::exit(2);
        const QList<QByteArray> f = out.trimmed().split(' ');
        if (peak)
            *peak = f.value(1).toLongLong();
        return f.value(0).toDouble();
    };
    const auto vips = [&] {
        QElapsedTimer t;
        t.start();
        if (!run("vipsthumbnail",
                 QStringList{"--size", "512", "-o", vipsOut + "/%s.jpg"} + photos(folder)))
            std::exit(2);
        return double(t.nsecsElapsed()) / 1e6;
    };

    // Both sides make 50 thumbnails before anything is timed.
    qint64 peak = 0;
    ours(&peak);
    vips();
    const std::vector<QSize> embedded = pdfImages(pdf);
    const int vipsCount = int(QDir(vipsOut).entryList({"*.jpg"}, QDir::Files).size());
    if (int(embedded.size()) != kItems || vipsCount != kItems) {
        std::fprintf(stderr, "thumbnails: ours %zu, vipsthumbnail %d (want %d)\n", embedded.size(),
                     vipsCount, kItems);
        return 3;
    }

    std::vector<double> oursMs, vipsMs;
    for (int r = 0; r < kRuns; ++r) {
        qint64 p = 0;
        oursMs.push_back(ours(&p));
        peak = std::max(peak, p);
        vipsMs.push_back(vips());
    }
    const double o = median(oursMs), v = median(vipsMs);
    std::printf("album of %d 24 MP photos to PDF: %.0f ms, vipsthumbnail --size 512: %.0f ms, "
                "ratio %.2f (target <= 1.5)\n",
                kItems, o, v, o / v);
    std::printf("peak resident memory printing the album: %.0f MB (target < 300)\n", peak / 1024.0);

    // The anchor: the same thumbnails made by vipsthumbnail at the size they print at, saved as
    // JPEG at its default quality.
    const QSize thumb = embedded.front();
    const QString squares = QDir(folder).filePath("squares");
    QDir(squares).removeRecursively();
    QDir().mkpath(squares);
    if (!run("vipsthumbnail",
             QStringList{"--size", QStringLiteral("%1x%2!").arg(thumb.width()).arg(thumb.height()),
                         "-o", squares + "/%s.jpg"} +
                 photos(folder)))
        return 2;
    qint64 jpegBytes = 0;
    for (const QFileInfo& f : QDir(squares).entryInfoList({"*.jpg"}, QDir::Files)) {
        if (QImageReader(f.filePath()).size() != thumb)
            return 3;
        jpegBytes += f.size();
    }
    const qint64 pdfBytes = QFileInfo(pdf).size();
    std::printf("PDF %lld KB (pictures at JPEG quality %d), the %d thumbnails (%dx%d) by "
                "vipsthumbnail as JPEG files: %lld KB, ratio %.2f (target <= 1.5)\n",
                pdfBytes / 1024, platform::print::kDefaultPictureQuality, kItems, thumb.width(),
                thumb.height(), jpegBytes / 1024, double(pdfBytes) / double(jpegBytes));

    const Timing t10 = printText(folder, 10000), t20 = printText(folder, 20000);
    std::printf("text file to PDF: 10,000 lines %.0f ms, 20,000 lines %.0f ms, ratio %.2f "
                "(target <= 2.2); processor time %.0f / %.0f ms, ratio %.2f\n",
                t10.wallMs, t20.wallMs, t20.wallMs / t10.wallMs, t10.cpuMs, t20.cpuMs,
                t20.cpuMs / t10.cpuMs);
    return 0;
}
