// The ImageMagick half of MagickCodec.h, built into the module qm_magick: the program loads it,
// and ImageMagick with it, on the first picture that needs it.

#include "platform/image/MagickCodec.h"

#include "platform/image/MagickSetup.h"

#include <Magick++.h>

namespace platform::image::magick {

namespace {

QString notAllowed(const QString& what)
{
    return QStringLiteral("its format is not allowed (%1).").arg(what);
}

QString reasonOf(const Magick::Exception& e)
{
    const QString what = QString::fromLocal8Bit(e.what()).trimmed();
    if (dynamic_cast<const Magick::ErrorResourceLimit*>(&e) ||
        dynamic_cast<const Magick::ErrorCache*>(&e) ||
        what.contains(QLatin1String("exceeds limit")))
        return QStringLiteral("it is larger than the limits allow (%1).").arg(what);
    if (dynamic_cast<const Magick::ErrorPolicy*>(&e))
        return notAllowed(what);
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

Header ping(const QByteArray& bytes, const QByteArray& coder)
{
    if (!readAllowed(coder))
        return {{}, notAllowed(QString::fromLatin1(coder))};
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
        return {{}, notAllowed(QString::fromLatin1(coder))};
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
