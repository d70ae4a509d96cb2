#pragma once

// A photo-like picture for the presentation benches: smooth gradients with a little noise, the
// same for the same seed, so every bench times the same pixels.

#include <QImage>

inline QImage benchPhoto(QSize size, unsigned seed,
                         QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(size, format);
    quint32 state = 2463534242u ^ (seed * 2654435761u);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int n = int(state & 31) - 16;
            line[x] = qRgb(qBound(0, x * 255 / size.width() + n, 255),
                           qBound(0, int((x / 9 + y / 13 + seed * 40) % 256) + n, 255),
                           qBound(0, y * 255 / size.height() + n, 255));
        }
    }
    return image;
}
