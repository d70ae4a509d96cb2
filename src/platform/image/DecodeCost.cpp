#include "platform/image/DecodeCost.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace platform::image {

namespace {

constexpr qint64 kBytesPerPixel = 4;
// Decoders work a band of rows at a time; a generous bound on the band per pixel of width.
constexpr qint64 kRowBytesPerPixelOfWidth = 64;

qint64 bytesOf(QSize size)
{
    return qint64(size.width()) * size.height() * kBytesPerPixel;
}

// Qt's JPEG reader lets libjpeg reduce to n/8 (the smallest n keeping the target covered),
// then smooths the rest of the way.
QSize jpegDecodedSize(QSize raw, QSize target)
{
    const double f =
        std::min(double(raw.width()) / target.width(), double(raw.height()) / target.height());
    const int n = std::clamp(int(std::ceil(8 / f)), 1, 8);
    return {(raw.width() * n + 7) / 8, (raw.height() * n + 7) / 8};
}

struct JpegFrame {
    bool found = false;
    bool progressive = false;
    qint64 coefficientBlocks = 0;
};

quint16 be16(const QByteArray& b, int at)
{
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

// Walks the markers up to the frame header (SOFn) and counts its 8x8 blocks per component.
JpegFrame readJpegFrame(QIODevice& device)
{
    JpegFrame frame;
    if (device.read(2) != QByteArray("\xFF\xD8", 2))
        return frame;
    for (int segments = 0; segments < 1000; ++segments) {
        const QByteArray marker = device.read(2);
        if (marker.size() != 2 || quint8(marker[0]) != 0xFF)
            return frame;
        const quint8 code = quint8(marker[1]);
        if (code == 0xFF) { // fill byte: the marker code follows
            device.seek(device.pos() - 1);
            continue;
        }
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD8))
            continue; // markers without a length
        const QByteArray length = device.read(2);
        if (length.size() != 2 || be16(length, 0) < 2)
            return frame;
        const bool sof =
            code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (!sof) {
            if (!device.seek(device.pos() + be16(length, 0) - 2))
                return frame;
            continue;
        }
        const QByteArray body = device.read(be16(length, 0) - 2);
        if (body.size() < 6)
            return frame;
        const int height = be16(body, 1), width = be16(body, 3), count = quint8(body[5]);
        if (body.size() < 6 + 3 * count || count == 0)
            return frame;
        int hMax = 1, vMax = 1;
        for (int c = 0; c < count; ++c) {
            hMax = std::max(hMax, quint8(body[7 + 3 * c]) >> 4);
            vMax = std::max(vMax, quint8(body[7 + 3 * c]) & 15);
        }
        for (int c = 0; c < count; ++c) {
            const int h = std::max(1, quint8(body[7 + 3 * c]) >> 4);
            const int v = std::max(1, quint8(body[7 + 3 * c]) & 15);
            const qint64 columns = (qint64(width) * h / hMax + 7) / 8;
            const qint64 rows = (qint64(height) * v / vMax + 7) / 8;
            frame.coefficientBlocks += columns * rows;
        }
        frame.found = true;
        frame.progressive = code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
        return frame;
    }
    return frame;
}

} // namespace

qint64 jpegCoefficientBytes(QIODevice& device)
{
    if (device.isSequential())
        return 0;
    // The reader has read past the header by now: look from the start, then put it back.
    const qint64 at = device.pos();
    const JpegFrame frame = device.seek(0) ? readJpegFrame(device) : JpegFrame();
    device.seek(at);
    // 64 coefficients of two bytes per block.
    return frame.found && frame.progressive ? frame.coefficientBlocks * 64 * 2 : 0;
}

DecodeCost qtDecodeCost(const QByteArray& format, QSize raw, QSize target, bool scalesWhileDecoding,
                        QIODevice* device)
{
    const bool reduced = target != raw;
    QSize decoded = raw;
    if (reduced && format == "jpeg")
        decoded = jpegDecodedSize(raw, target);
    else if (reduced && scalesWhileDecoding)
        decoded = target.expandedTo(QSize((raw.width() + 7) / 8, (raw.height() + 7) / 8));

    DecodeCost cost;
    cost.pictureBytes = bytesOf(decoded);
    cost.peakBytes = cost.pictureBytes + qint64(raw.width()) * kRowBytesPerPixelOfWidth;
    if (decoded != target)
        cost.peakBytes += bytesOf(target); // the smoothed copy
    if (format == "jpeg" && device)
        cost.peakBytes += jpegCoefficientBytes(*device);
    return cost;
}

} // namespace platform::image
