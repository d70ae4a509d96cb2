// The batch list's copy run against `cp` of the same files into an empty folder, measured in
// the same run (target: at most 1.5x). Both copies are compared byte for byte before the
// figures print.
// Usage: qm_batch_copy_bench [count]   (default 2000 JPEGs of 800 x 600)

#include "sharing/distribute/BatchFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QImage photoLike(int w, int h, quint32 seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    quint32 x = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const int g = int(x & 15);
            img.setPixel(i, y, qRgb((i * 255 / w + g) & 255, (y * 255 / h + g) & 255, 128 + g));
        }
    return img;
}

QByteArray digestOf(const QString& folder)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        QFile f(folder + "/" + name);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        h.addData(name.toUtf8());
        h.addData(f.readAll());
    }
    return h.result();
}

void dropCaches(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    QTemporaryDir dir;
    const QString src = dir.filePath("src");
    QDir().mkpath(src);
    QStringList files;
    // A few distinct photos written many times over, so making the set stays quick.
    std::vector<QByteArray> bytes;
    for (int i = 0; i < 8; ++i) {
        QByteArray b;
        QImage img = photoLike(800, 600, quint32(i));
        QFile tmp(dir.filePath("seed.jpg"));
        img.save(tmp.fileName(), "JPG", 85);
        tmp.open(QIODevice::ReadOnly);
        bytes.push_back(tmp.readAll());
    }
    for (int i = 0; i < count; ++i) {
        const QString p = src + QStringLiteral("/photo%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes[size_t(i) % bytes.size()]);
        files << p;
    }
    const QString viaCp = dir.filePath("cp"), viaUs = dir.filePath("us");
    std::vector<double> cpMs, usMs;
    for (int round = 0; round < 3; ++round) {
        dropCaches(viaCp);
        auto t = Clock::now();
        QProcess::execute("cp", QStringList{} << files << viaCp);
        cpMs.push_back(msSince(t));
        dropCaches(viaUs);
        t = Clock::now();
        const auto r = sharing::distribute::copyPictures(files, viaUs);
        usMs.push_back(msSince(t));
        if (r.copied != count) {
            std::fprintf(stderr, "copied %d of %d\n", r.copied, count);
            return 1;
        }
    }
    if (digestOf(viaCp) != digestOf(viaUs)) {
        std::fprintf(stderr, "the two copies differ\n");
        return 1;
    }
    std::sort(cpMs.begin(), cpMs.end());
    std::sort(usMs.begin(), usMs.end());
    std::printf("batch copy of %d JPEGs (%lld KB each): cp %.0f ms, batch copy %.0f ms, "
                "ratio %.2f (target <= 1.5)\n",
                count, qlonglong(bytes[0].size() / 1024), cpMs[1], usMs[1], usMs[1] / cpMs[1]);
    return 0;
}
