#include "platform/image/ImageFile.h"

#include "platform/os/AtomicFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <mutex>

namespace platform::image {

namespace {

constexpr qint64 kBytesPerPixel = 4;
constexpr qint64 kAllocationLimitBytes = qint64(kAllocationLimitMB) * 1024 * 1024;

// Qt keeps one process-wide limit; set it once instead of racing on it from decoding threads.
void applyAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMB); });
}

QString readError(const QString& name, const QString& reason)
{
    return QStringLiteral("Cannot read the picture \"%1\": %2").arg(name, reason);
}

QString saveError(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot save the picture \"%1\": %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

// Memory the decoder will need before it can hand back a picture of the wanted size. JPEG
// reduces by at most 1/8 while decoding, so that is the least it may allocate.
qint64 decodeBytesNeeded(const QImageReader& reader, QSize raw, QSize rawTarget)
{
    QSize decoded = raw;
    if (rawTarget.isValid() && rawTarget != raw &&
        reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const QSize eighth((raw.width() + 7) / 8, (raw.height() + 7) / 8);
        decoded = rawTarget.expandedTo(eighth);
    }
    return qint64(decoded.width()) * decoded.height() * kBytesPerPixel;
}

QString tooLarge(QSize raw)
{
    return QStringLiteral("it is too large (%1 x %2 pixels; at most %3 MB may be used).")
        .arg(raw.width())
        .arg(raw.height())
        .arg(kAllocationLimitMB);
}

QString readerReason(const QImageReader& reader)
{
    switch (reader.error()) {
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("its format is not supported or the file is not a picture.");
    case QImageReader::FileNotFoundError:
        return QStringLiteral("the file does not exist.");
    default:
        return QStringLiteral("the file is damaged or incomplete (%1).").arg(reader.errorString());
    }
}

ImageResult decode(QImageReader& reader, const QString& name, const SizeRule& rule)
{
    applyAllocationLimit();
    reader.setAutoTransform(true);
    // 50 and above: accurate DCT and smooth scaling after libjpeg's own reduction.
    reader.setQuality(75);
    if (!reader.canRead())
        return {{}, readError(name, readerReason(reader))};

    const QSize raw = reader.size();
    QSize rawTarget;
    if (raw.isValid() && rule) {
        // The scaled size applies before the EXIF rotation, so size the rotated picture.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize upright = turned ? raw.transposed() : raw;
        const QSize target = rule(upright).boundedTo(upright);
        rawTarget = turned ? target.transposed() : target;
    }
    if (raw.isValid() && decodeBytesNeeded(reader, raw, rawTarget) > kAllocationLimitBytes)
        return {{}, readError(name, tooLarge(raw))};
    if (rawTarget.isValid() && rawTarget != raw)
        reader.setScaledSize(rawTarget);

    QImage image;
    if (!reader.read(&image))
        return {{}, readError(name, readerReason(reader))};
    // Formats that do not tell their size up front are reduced after decoding.
    if (rule && !rawTarget.isValid()) {
        const QSize target = rule(image.size()).boundedTo(image.size());
        if (target != image.size())
            image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return {image, {}};
}

SizeRule fitRule(QSize box)
{
    if (!box.isValid())
        return {};
    return [box](QSize size) { return fitWithin(size, box); };
}

ImageResult decodePath(const QString& path, const SizeRule& rule)
{
    const QString name = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists())
        return {{}, readError(name, QStringLiteral("the file does not exist."))};
    if (info.isDir())
        return {{}, readError(name, QStringLiteral("it is a folder, not a file."))};
    QImageReader reader(path);
    // Decide by content, so a photo with the wrong extension still opens.
    reader.setDecideFormatFromContent(true);
    return decode(reader, name, rule);
}

} // namespace

QSize fitWithin(QSize size, QSize box)
{
    if (size.isEmpty() || !box.isValid() ||
        (size.width() <= box.width() && size.height() <= box.height()))
        return size;
    QSize fitted = size.scaled(box, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

ImageResult decodeFile(const QString& path)
{
    return decodePath(path, {});
}

ImageResult decodeFileScaled(const QString& path, QSize box)
{
    return decodePath(path, fitRule(box));
}

ImageResult decodeFileSized(const QString& path, const SizeRule& rule)
{
    return decodePath(path, rule);
}

ImageResult decodeBytes(const QByteArray& bytes, QSize box)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decode(reader, QStringLiteral("stored picture"), fitRule(box));
}

SaveResult encodeFile(const QImage& image, const QString& path, int quality)
{
    if (image.isNull())
        return {saveError(path, QStringLiteral("there is no picture to save."))};
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return {saveError(path, QStringLiteral("the file type \".%1\" is not supported.")
                                    .arg(QString::fromLatin1(format)))};
    if (QFileInfo(path).isDir())
        return {saveError(path, QStringLiteral("a folder of that name is in the way."))};

    try {
        platform::os::AtomicFile file(path);
        file.open();
        QImageWriter writer(&file.device(), format);
        writer.setQuality(quality);
        if (!writer.write(image))
            return {saveError(path, writer.errorString())}; // the old file stays
        file.commit();
    } catch (const platform::os::FileError& e) {
        return {saveError(path, QString::fromUtf8(e.what()))};
    }
    return {};
}

} // namespace platform::image
