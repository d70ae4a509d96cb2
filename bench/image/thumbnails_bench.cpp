// Thumbnails of 50 photos of 12 to 24 megapixels: our loader against `vipsthumbnail --size 128`
// run over the same files one after another. Reports the wall-time ratio (target <= 1.5) and
// the loader's peak resident memory (target <= 200 MB), measured in a child process so the
// photo generation does not count.
//
//   bench_thumbnails [photo-folder]      (default: $TMPDIR/qm-bench-photos, made once)

#include "platform/image/ThumbnailLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPhotos = 50;
constexpr int kRuns = 3;
const QSize kBox(128, 128);

QString photoName(int i)
{
    return QStringLiteral("photo%1.jpg").arg(i, 2, 10, QChar('0'));
}

// A photo-like picture: smooth light with sensor-like noise, so the JPEG holds real detail.
QImage makePhoto(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 state = 2463534242u + quint32(seed) * 7919u;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int sky = y * 200 / size.height();
        for (int x = 0; x < size.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int n = int(state & 31) - 16;
            const int band = (x * 255 / size.width() + seed * 30) % 256;
            line[x] =
                qRgb(qBound(0, band / 2 + sky / 3 + n, 255), qBound(0, 180 - sky / 2 + n, 255),
                     qBound(0, 255 - band / 3 - sky / 4 + n, 255));
        }
    }
    return image;
}

void ensurePhotos(const QString& folder)
{
    QDir().mkpath(folder);
    QThreadPool pool;
    for (int i = 0; i < kPhotos; ++i) {
        const QString path = folder + "/" + photoName(i);
        if (QFile::exists(path))
            continue;
        pool.start([path, i] {
            // 12 MP (4000 x 3000) and 24 MP (6000 x 4000), some portrait.
            QSize size = i % 2 ? QSize(6000, 4000) : QSize(4000, 3000);
            if (i % 5 == 0)
                size.transpose();
            QImageWriter writer(path + ".part", "jpeg");
            writer.setQuality(90);
            if (writer.write(makePhoto(size, i)))
                QFile::rename(path + ".part", path);
        });
    }
    pool.waitForDone();
}

qint64 peakRssKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Child: thumbnails every photo through the loader, prints "<ms> <peak kB> <failures>".
int runLoader(const QString& folder, int threads)
{
    platform::image::ThumbnailLoader loader;
    if (threads > 0)
        loader.setMaxThreads(threads);
    int answered = 0, failed = 0;
    QObject::connect(&loader, &platform::image::ThumbnailLoader::thumbnailReady,
                     [&answered] { ++answered; });
    QObject::connect(&loader, &platform::image::ThumbnailLoader::thumbnailFailed,
                     [&answered, &failed] { ++answered, ++failed; });
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kPhotos; ++i)
        loader.request(folder + "/" + photoName(i), kBox);
    while (answered < kPhotos)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("%lld %lld %d\n", static_cast<long long>(timer.elapsed()),
                static_cast<long long>(peakRssKb()), failed);
    return failed == 0 ? 0 : 1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == "--child")
        return runLoader(args[2], args[3].toInt());

    const QString folder = args.size() > 1 ? args[1] : QDir::tempPath() + "/qm-bench-photos";
    std::printf("photos: %s (generating what is missing)\n", qPrintable(folder));
    ensurePhotos(folder);

    std::vector<double> ours, process, single, vips;
    qint64 peakKb = 0;
    // Runs the loader in a child with the given thread limit (0: one per core).
    const auto runChild = [&](int threads, std::vector<double>& times, std::vector<double>* whole) {
        QElapsedTimer timer;
        timer.start();
        QProcess child;
        child.start(app.applicationFilePath(), {"--child", folder, QString::number(threads)});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            std::fprintf(stderr, "loader run failed: %s\n", child.readAllStandardError().data());
            return false;
        }
        if (whole)
            whole->push_back(double(timer.elapsed()));
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
        times.push_back(out.value(0).toDouble());
        peakKb = std::max(peakKb, out.value(1).toLongLong());
        return true;
    };
    for (int run = 0; run < kRuns; ++run) {
        if (!runChild(0, ours, &process) || !runChild(1, single, nullptr))
            return 2;

        QTemporaryDir outDir;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kPhotos; ++i) {
            QProcess v;
            v.start("vipsthumbnail", {"--size", "128", "-o", outDir.path() + "/%s.jpg",
                                      folder + "/" + photoName(i)});
            if (!v.waitForFinished(120000) || v.exitCode() != 0) {
                std::fprintf(stderr, "vipsthumbnail failed on %s\n", qPrintable(photoName(i)));
                return 2;
            }
        }
        vips.push_back(double(timer.elapsed()));
    }

    const double ratio = median(ours) / median(vips);
    const double peakMb = peakKb / 1024.0;
    std::printf("loader (in process):      %8.0f ms  (median of %d)\n", median(ours), kRuns);
    std::printf("loader (with start-up):   %8.0f ms\n", median(process));
    std::printf("loader, one thread:       %8.0f ms  (ratio %.2f)\n", median(single),
                median(single) / median(vips));
    std::printf("vipsthumbnail, one by one:%8.0f ms\n", median(vips));
    std::printf("ratio loader / vips:      %8.2f  (target <= 1.5)  %s\n", ratio,
                ratio <= 1.5 ? "ok" : "MISSED");
    std::printf("loader peak RSS:          %8.1f MB (target <= 200)  %s\n", peakMb,
                peakMb <= 200 ? "ok" : "MISSED");
    return ratio <= 1.5 && peakMb <= 200 ? 0 : 1;
}
