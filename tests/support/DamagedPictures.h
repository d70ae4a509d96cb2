#pragma once

// JPEG files damaged as real ones get: cut off by an interrupted copy, or with a frame header
// that claims far more pixels than the file holds. Made from bytes on the spot; needs Qt Gui.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <stdexcept>

namespace qmtest {

// A colourful photo-like JPEG whose file ends after percent of its bytes.
inline QByteArray cutJpeg(QSize size = {1024, 768}, int percent = 45)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgb(x * 255 / size.width(), y * 255 / size.height(), (x ^ y) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes.left(bytes.size() * percent / 100);
}

// A whole 64 x 64 JPEG whose frame header says width x height.
inline QByteArray lyingJpeg(int width = 65000, int height = 65000)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    for (int i = 2; i + 9 < out.size();) {
        const auto marker = quint8(out[i + 1]);
        if (marker == 0xC0 || marker == 0xC2) {
            out[i + 5] = char(height >> 8);
            out[i + 6] = char(height & 0xff);
            out[i + 7] = char(width >> 8);
            out[i + 8] = char(width & 0xff);
            return out;
        }
        i += 2 + ((quint8(out[i + 2]) << 8) | quint8(out[i + 3]));
    }
    throw std::runtime_error("no frame header in the test JPEG");
}

} // namespace qmtest
