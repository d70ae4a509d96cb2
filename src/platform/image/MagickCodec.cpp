#include "platform/image/MagickCodec.h"

#include "platform/image/MagickSetup.h"

#include <Magick++.h>

#include <QtEndian>

namespace platform::image::magick {

namespace {

bool startsWith(const QByteArray& head, const char* magic, int size, int at = 0)
{
    return head.size() >= at + size && head.mid(at, size) == QByteArray::fromRawData(magic, size);
}

bool isHeif(const QByteArray& head)
{
    if (!startsWith(head, "ftyp", 4, 4) || head.size() < 12)
        return false;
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
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x100 || version == 0x300);
}

// TGA has no signature: its extension and a header that makes sense.
bool isTga(const QByteArray& head, const QString& suffix)
{
    static const QStringList names = {"tga", "icb", "vda", "vst"};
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

QString reasonOf(const Magick::Exception& e)
{
    const QString what = QString::fromLocal8Bit(e.what()).trimmed();
    if (dynamic_cast<const Magick::ErrorResourceLimit*>(&e) ||
        dynamic_cast<const Magick::ErrorCache*>(&e) ||
        what.contains(QLatin1String("exceeds limit")))
        return QStringLiteral("it is larger than the limits allow (%1).").arg(what);
    if (dynamic_cast<const Magick::ErrorPolicy*>(&e))
        return QStringLiteral("its format is not allowed (%1).").arg(what);
    return QStringLiteral("the file is damaged or incomplete (%1).").arg(what);
}

// An image that reads bytes with coder only: the coder is stated, so ImageMagick does not
// look for another in the content, and only the first frame is read.
void prepare(Magick::Image& image, const QByteArray& coder)
{
    image.quiet(true);
    image.magick(coder.toStdString());
    image.subImage(0);
    image.subRange(1);
    // A metafile's size is in inches: draw it as a screen shows it.
    if (coder == "WMF")
        image.density(Magick::Geometry(96, 96));
}

QImage toQImage(Magick::Image& image)
{
    // HEIC comes as YCbCr, some PSD and JPEG 2000 files as CMYK: the pixels handed over are sRGB.
    const auto space = image.colorSpace();
    if (space != Magick::sRGBColorspace && space != Magick::RGBColorspace &&
        space != Magick::GRAYColorspace && space != Magick::UndefinedColorspace)
        image.colorSpace(Magick::sRGBColorspace);
    const int w = int(image.columns()), h = int(image.rows());
    QImage out(w, h, QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    // Format_ARGB32 is B, G, R, A in memory on little-endian machines, rows without padding.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    image.write(0, 0, size_t(w), size_t(h), "BGRA", Magick::CharPixel, out.bits());
    if (!image.matte())
        out.reinterpretAsFormat(QImage::Format_RGB32);
    return out;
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

Header ping(const QByteArray& bytes, const QByteArray& coder)
{
    if (!readAllowed(coder))
        return {{},
                QStringLiteral("its format is not allowed (%1).").arg(QString::fromLatin1(coder))};
    ensureStarted();
    try {
        Magick::Image image;
        prepare(image, coder);
        image.ping(Magick::Blob(bytes.constData(), size_t(bytes.size())));
        const QSize size(int(qMin<size_t>(image.columns(), INT_MAX)),
                         int(qMin<size_t>(image.rows(), INT_MAX)));
        if (size.isEmpty())
            return {{}, QStringLiteral("the file is damaged or incomplete (no picture size).")};
        return {size, {}};
    } catch (const Magick::Exception& e) {
        return {{}, reasonOf(e)};
    }
}

ImageResult decode(const QByteArray& bytes, const QByteArray& coder, const SizeRule& rule)
{
    if (!readAllowed(coder))
        return {{},
                QStringLiteral("its format is not allowed (%1).").arg(QString::fromLatin1(coder))};
    ensureStarted();
    try {
        Magick::Image image;
        prepare(image, coder);
        // Whole pictures only: ImageMagick 6 crops instead of reducing a JPEG 2000 file.
        // A coder that ran out of data warns and still gives a picture: we want to know.
        QString damage;
        image.quiet(false);
        try {
            image.read(Magick::Blob(bytes.constData(), size_t(bytes.size())));
        } catch (const Magick::WarningCorruptImage& w) {
            damage = QString::fromUtf8(w.what());
        } catch (const Magick::Warning&) {
            // Other warnings lose no pixel; they were never shown.
        }
        image.quiet(true);
        const QSize upright(int(image.columns()), int(image.rows()));
        const QSize target = rule ? rule(upright).boundedTo(upright) : upright;
        if (target != upright && !target.isEmpty()) {
            Magick::Geometry size(size_t(target.width()), size_t(target.height()));
            size.aspect(true); // exactly the size asked for
            image.resize(size);
        }
        QImage out = toQImage(image);
        if (out.isNull())
            return {{}, QStringLiteral("there is not enough memory.")};
        if (!damage.isEmpty())
            return {{},
                    QStringLiteral("the file is damaged or incomplete, only part of the picture "
                                   "could be read (%1).")
                        .arg(damage),
                    out};
        return {out, {}};
    } catch (const Magick::Exception& e) {
        return {{}, reasonOf(e)};
    }
}

Encoded encode(const QImage& image, const QByteArray& coder, int quality)
{
    if (!writeAllowed(coder))
        return {{},
                QStringLiteral("the file type \"%1\" is not supported.")
                    .arg(QString::fromLatin1(coder))};
    ensureStarted();
    try {
        const bool alpha = image.hasAlphaChannel();
        // Four bytes a pixel keeps the rows unpadded; "P" skips the filler byte.
        const QImage pixels =
            image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
        if (pixels.isNull())
            return {{}, QStringLiteral("there is not enough memory.")};
        Magick::Image out(size_t(pixels.width()), size_t(pixels.height()), alpha ? "RGBA" : "RGBP",
                          Magick::CharPixel, pixels.constBits());
        out.quiet(true);
        out.magick(coder.toStdString());
        if (quality >= 0)
            out.quality(size_t(qBound(0, quality, 100)));
        Magick::Blob blob;
        out.write(&blob);
        return {QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length())), {}};
    } catch (const Magick::Exception& e) {
        return {{}, reasonOf(e)};
    }
}

} // namespace platform::image::magick
