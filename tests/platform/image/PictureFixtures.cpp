/*
 * Makes picture bytes in memory for tests, so that they need no files on disk. Painted images go
 * through Qt's writers to become real JPEG or WebP data, and finished JPEG bytes can then be given
 * an orientation or a false size. The WebP and PNG headers are put together byte by byte instead,
 * since they declare sizes that have no pixels behind them. A picture with one red quarter and the
 * check that finds this quarter again work as a pair around a rotation.
 */
#include "PictureFixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QtEndian>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace qmtest {

QImage photoLike(QSize size, int seed)
{
    // A landscape: sky above, a sun, land below; the seed picks the light.
    struct Light {
        QColor skyTop, skyLow, landTop, landLow;
    };
    static const Light lights[] = {
        {{40, 90, 170}, {170, 205, 240}, {70, 130, 50}, {30, 70, 25}},
        {{60, 40, 110}, {250, 160, 90}, {90, 80, 40}, {35, 30, 20}},
        {{20, 60, 110}, {120, 190, 220}, {40, 110, 120}, {15, 50, 60}},
        {{90, 120, 170}, {230, 230, 235}, {150, 140, 110}, {90, 80, 60}},
        {{30, 30, 80}, {240, 120, 60}, {60, 50, 50}, {20, 15, 15}},
    };
    // Seeds five apart share a light but still differ in noise and in the horizon's percentage.
    // The seed must not be negative, as it picks the array element.
    const Light& l = lights[seed % 5];
    const auto mix = [](const QColor& a, const QColor& b, double t, int n) {
        // Blends a into b by t from 0 to 1, then adds the noise n: from 40 to 170 at t 0.5 with n
        // = -4 gives 105 - 4 = 101. The clamp keeps a channel from spilling into its neighbour.
        return qRgb(qBound(0, int(a.red() + (b.red() - a.red()) * t) + n, 255),
                    qBound(0, int(a.green() + (b.green() - a.green()) * t) + n, 255),
                    qBound(0, int(a.blue() + (b.blue() - a.blue()) * t) + n, 255));
    };
    QImage image(size, QImage::Format_RGB32);
    // Seeding from the argument makes the same size and seed give the same picture on each run.
    QRandomGenerator noise(quint32(seed) + 1);
    const int w = size.width(), h = size.height();
    // Between 55 and 69 percent of the height: seed 3 gives 55 + 21 % 15 = 61.
    const int horizon = h * (55 + seed * 7 % 15) / 100;
    const QPointF sun(w * (0.25 + 0.12 * (seed % 5)), h * 0.28);
    const double sunRadius = qMin(w, h) * 0.07;
    std::vector<double> hill(size_t(w), 0.0);
    // The wave moves the land's edge by at most 4 percent of the height, so it stays above the
    // bottom row and h - top below is positive.
    for (int x = 0; x < w; ++x)
        hill[size_t(x)] = horizon + std::sin(x * 6.0 / w + seed) * h * 0.04;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double dy = y - sun.y();
        for (int x = 0; x < w; ++x) {
            // One value from -4 to 4 for the three channels alike, so it changes brightness rather
            // than hue. It is drawn before the branches, which ties the sequence to the pixel's
            // position.
            const int n = int(noise.bounded(9)) - 4;
            const double top = hill[size_t(x)];
            if (y >= top) {
                line[x] = mix(l.landTop, l.landLow, (y - top) / (h - top), n);
                continue;
            }
            const double dx = x - sun.x();
            line[x] = dx * dx + dy * dy < sunRadius * sunRadius
                          ? qRgb(255, 240, 190)
                          : mix(l.skyTop, l.skyLow, y / top, n);
        }
    }
    return image;
}

QImage redCorner(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(Qt::blue));
    for (int y = 0; y < size.height() / 2; ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

QByteArray jpegBytes(const QImage& image, int quality, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    // Throwing stops a test here, before it can go on with empty bytes and fail somewhere less
    // clear.
    if (!writer.write(image))
        throw std::runtime_error("cannot encode a test JPEG");
    return bytes;
}

QByteArray webpBytes(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(quality);
    if (!writer.write(image))
        throw std::runtime_error("cannot encode a test WebP");
    return bytes;
}

QByteArray webpHeaderDeclaring(int width, int height)
{
    // VP8L: signature byte, then 14 bits each of width - 1 and height - 1, alpha, version 0.
    const quint32 bits = quint32(width - 1) | (quint32(height - 1) << 14) | (1u << 28);
    QByteArray chunk("\x2f", 1);
    for (int i = 0; i < 4; ++i)
        chunk.append(char((bits >> (8 * i)) & 0xff));
    chunk.append(QByteArray(32, '\0')); // not enough to decode a pixel
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian<quint32>(v, b.data());
        return b;
    };
    // The chunk's own size counts 1 + 4 + 32 = 37 bytes, and the outer size counts from "WEBP" on:
    // 8 + 4 + 37 = 49.
    const QByteArray body = QByteArray("WEBPVP8L") + le32(quint32(chunk.size())) + chunk;
    return QByteArray("RIFF") + le32(quint32(body.size())) + body;
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation)
{
    // Little-endian TIFF with one IFD entry: Orientation (0x0112), SHORT, count 1.
    QByteArray tiff = QByteArray("II*\0", 4);
    auto put16 = [&tiff](quint16 v) { tiff.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) {
        put16(quint16(v & 0xffff));
        put16(quint16(v >> 16));
    };
    // The IFD starts at offset 8, right after this header.
    put32(8);
    put16(1);
    put16(0x0112);
    put16(3);
    put32(1);
    put16(quint16(orientation));
    // Fills up the entry's four-byte value field; the zero after it says that no other IFD
    // follows.
    put16(0);
    put32(0);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // A JPEG segment length counts its own two bytes but not the marker: 32 bytes of payload give
    // 34.
    const int length = int(payload.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray withDeclaredJpegSize(const QByteArray& jpeg, int width, int height)
{
    QByteArray out = jpeg;
    // Starts after the two SOI bytes and hops from marker to marker by the stored lengths.
    for (int i = 2; i + 9 < out.size();) {
        const auto marker = quint8(out[i + 1]);
        const int length = (quint8(out[i + 2]) << 8) | quint8(out[i + 3]);
        // Baseline or progressive frame header. Byte 4 is the sample precision, then come height
        // and width, high byte first: 4000 is stored as 0x0F 0xA0.
        if (marker == 0xC0 || marker == 0xC2) {
            out[i + 5] = char(height >> 8);
            out[i + 6] = char(height & 0xff);
            out[i + 7] = char(width >> 8);
            out[i + 8] = char(width & 0xff);
            return out;
        }
        i += 2 + length;
    }
    throw std::runtime_error("no frame header in the test JPEG");
}

namespace {

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    // The CRC covers type and data, while the length counts the data alone.
    const QByteArray body = type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return chunk + body + crc;
}

} // namespace

QByteArray pngHeaderDeclaring(quint32 width, quint32 height)
{
    // The last three bytes stay zero: standard compression and filtering, no interlace.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 6; // RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", QByteArray()) + pngChunk("IEND", QByteArray());
}

int redQuarter(const QImage& image)
{
    const int w = image.width(), h = image.height();
    // The order of these points is the meaning of the returned index.
    const QPoint centres[] = {
        {w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int q = 0; q < 4; ++q) {
        const QColor c = image.pixelColor(centres[q]);
        // The margins leave room for the colour shifts of lossy coding; pure red and blue would
        // not survive it exactly.
        if (c.red() > 180 && c.blue() < 80)
            return q;
    }
    return -1;
}

} // namespace qmtest
