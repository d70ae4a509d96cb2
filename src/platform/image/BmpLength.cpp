/*
 * Works out from the header where uncompressed pixels must end and compares that with the file's
 * size; a header it cannot judge gives false.
 */
#include "platform/image/BmpLength.h"

#include <QtEndian>

#include <cstdlib>

namespace platform::image::bmp {

namespace {

template <typename T> T at(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

} // namespace

bool cutShort(const QByteArray& head, qint64 fileSize)
{
    // The last field read, the compression, ends at byte 34, so every read below stays inside
    // head.
    if (head.size() < 34 || !head.startsWith("BM"))
        return false;
    const qint64 pixelsAt = at<quint32>(head, 10);
    const quint32 infoSize = at<quint32>(head, 14);
    qint64 width = 0, height = 0, bits = 0, compression = 0;
    if (infoSize == 12) { // the old OS/2 header
        width = at<quint16>(head, 18);
        height = at<quint16>(head, 20);
        bits = at<quint16>(head, 24);
    } else if (infoSize >= 40) {
        width = at<qint32>(head, 18);
        // A negative height means rows stored top-down; only their number matters here.
        height = std::llabs(at<qint32>(head, 22));
        bits = at<quint16>(head, 28);
        compression = at<quint32>(head, 30);
    } else {
        return false;
    }
    // Only plain rows (BI_RGB, BI_BITFIELDS) have a length known from the header.
    if ((compression != 0 && compression != 3) || width <= 0 || bits <= 0 || bits > 32)
        return false;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits give (120 + 31) / 32 = 4 words, 16 bytes.
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    return fileSize < pixelsAt + rowBytes * height;
}

} // namespace platform::image::bmp
