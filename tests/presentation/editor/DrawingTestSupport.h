#pragma once

// Pixel checks for drawing tests: a blank fixture picture, and colour matches that allow for
// antialiasing at the edges of strokes.

#include <QImage>

#include <cstdlib>

namespace drawtest {

inline constexpr QRgb kBlank = 0xFF202020;

inline QImage blank(int w = 300, int h = 300)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(kBlank);
    return img;
}

inline bool close(QRgb a, QRgb b, int tolerance = 60)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Whether a pixel within radius of x, y has about colour c.
inline bool paintedNear(const QImage& img, int x, int y, QRgb c, int radius = 1)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = x + dx, py = y + dy;
            if (img.rect().contains(px, py) && close(img.pixel(px, py), c))
                return true;
        }
    return false;
}

// Whether every pixel within radius of x, y still holds the blank colour.
inline bool blankAround(const QImage& img, int x, int y, int radius = 1)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = x + dx, py = y + dy;
            if (img.rect().contains(px, py) && img.pixel(px, py) != kBlank)
                return false;
        }
    return true;
}

// The bounding box of every pixel that is no longer blank.
inline QRect paintedBox(const QImage& img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != kBlank)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace drawtest
