/*
 * Picks the ImageMagick coder for a picture, from its leading bytes when reading and from its
 * suffix when writing. Reading tries fixed signatures first, then the HEIF and WMF header checks,
 * and TGA last because that test is the weakest. Either way the name is returned only if
 * MagickSetup's allow list accepts it; otherwise the result is empty.
 */
#include "platform/image/MagickCodec.h"

#include "platform/image/MagickSetup.h"

#include <QtEndian>

namespace platform::image::magick {

namespace {

bool startsWith(const QByteArray& head, const char* magic, int size, int at = 0)
{
    // The explicit size lets magic contain zero bytes, which a C string comparison would stop at.
    return head.size() >= at + size && head.mid(at, size) == QByteArray::fromRawData(magic, size);
}

bool isHeif(const QByteArray& head)
{
    if (!startsWith(head, "ftyp", 4, 4) || head.size() < 12)
        return false;
    // Only the major brand at bytes 8 to 11 is compared; the compatible brands after it are not.
    static const QList<QByteArray> brands = {"heic", "heix", "hevc", "hevx",
                                             "heim", "heis", "mif1", "msf1"};
    return brands.contains(head.mid(8, 4));
}

bool isWmf(const QByteArray& head)
{
    if (startsWith(head, "\xD7\xCD\xC6\x9A", 4)) // placeable header
        return true;
    if (head.size() < 6)
        return false;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const quint16 type = qFromLittleEndian<quint16>(h);
    const quint16 headerWords = qFromLittleEndian<quint16>(h + 2);
    const quint16 version = qFromLittleEndian<quint16>(h + 4);
    // Without the placeable signature, three little-endian fields must agree: 01 00 09 00 00 03
    // gives type 1, 9 header words and version 0x300.
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x100 || version == 0x300);
}

// TGA has no signature: its extension and a header that makes sense.
bool isTga(const QByteArray& head, const QString& suffix)
{
    static const QStringList names = {"tga", "icb", "vda", "vst"};
    // The list is lower case and the match is case-sensitive, so suffix must already be lower
    // case.
    if (!names.contains(suffix) || head.size() < 18)
        return false;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const int colourMap = h[1], type = h[2], depth = h[16];
    const int width = qFromLittleEndian<quint16>(h + 12),
              height = qFromLittleEndian<quint16>(h + 14);
    const bool knownType =
        type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return colourMap <= 1 && knownType && knownDepth && width > 0 && height > 0;
}

} // namespace

QByteArray readerFor(const QByteArray& head, const QString& suffix)
{
    QByteArray coder;
    if (startsWith(head, "\x00\x00\x00\x0CjP  \r\n\x87\n", 12))
        coder = "JP2";
    else if (startsWith(head, "\xFF\x4F\xFF\x51", 4))
        coder = "J2K";
    else if (startsWith(head, "8BPS\x00\x01", 6))
        coder = "PSD";
    else if (isHeif(head))
        coder = "HEIC";
    else if (isWmf(head))
        coder = "WMF";
    else if (isTga(head, suffix))
        coder = "TGA";
    return readAllowed(coder) ? coder : QByteArray();
}

QByteArray writerFor(const QString& suffix)
{
    const QByteArray coder =
        suffix == QLatin1String("jpc") ? QByteArray("J2K") : suffix.toUpper().toLatin1();
    return writeAllowed(coder) ? coder : QByteArray();
}

} // namespace platform::image::magick
