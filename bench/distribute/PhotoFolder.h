#pragma once

// What the Distribute benches share: a clock, and a folder of JPEGs made from a few distinct
// photo-like pictures written many times over, so making the set stays quick.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Gradients with noise: compresses like a photo, not like a flat colour.
inline QImage photoLike(int w, int h, quint32 seed)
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

// count JPEGs "photoNNNNN.jpg" of size w x h in folder, made from distinct pictures; returns
// their paths in name order. work is a folder for the scratch file.
inline QStringList writePhotoFolder(const QString& folder, const QString& work, int count,
                                    int distinct, int w, int h)
{
    QDir().mkpath(folder);
    std::vector<QByteArray> seeds;
    const QString seedPath = QDir(work).filePath("seed.jpg");
    for (int i = 0; i < distinct; ++i) {
        photoLike(w, h, quint32(i)).save(seedPath, "JPG", 85);
        QFile f(seedPath);
        f.open(QIODevice::ReadOnly);
        seeds.push_back(f.readAll());
    }
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString p = folder + QStringLiteral("/photo%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(seeds[size_t(i) % seeds.size()]);
        files << p;
    }
    return files;
}

} // namespace bench
