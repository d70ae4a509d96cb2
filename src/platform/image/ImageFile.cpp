/*
 * Turns picture files and stored bytes into QImages, and saves QImages to files. A decode takes
 * two steps on one PendingDecode: its constructor reads the header, picks the decoder and works
 * out the cost, so that a caller can reserve peakBytes() before decode() does the rest. Failures
 * found in the header are kept as text and reported by decode(). The free decode functions run
 * both steps at once, without asking for any budget. Saving picks an encoder by the file's suffix
 * and writes through AtomicFile, committing only when everything has been written.
 */
#include "platform/image/ImageFile.h"

#include "platform/image/BmpLength.h"
#include "platform/image/DecodeCost.h"
#include "platform/image/DecodeWarnings.h"
#include "platform/image/Jp2Decode.h"
#include "platform/image/JpegDecode.h"
#include "platform/image/MagickCodec.h"
#include "platform/image/PngDecode.h"
#include "platform/image/WebpDecode.h"
#include "platform/image/WmfWrite.h"
#include "platform/os/AtomicFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <mutex>
#include <optional>

namespace platform::image {

namespace {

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

QString tooLarge(QSize raw)
{
    return QStringLiteral("it is too large (%1 x %2 pixels; at most %3 MB may be used).")
        .arg(raw.width())
        .arg(raw.height())
        .arg(kAllocationLimitMB);
}

// Multiplied in 64 bits: 50000 x 50000 is 2,500,000,000, more than an int holds.
bool declaresTooMany(QSize raw)
{
    return qint64(raw.width()) * raw.height() > kMostDeclaredPixels;
}

// Says "or more" because the division drops the remainder, and because a pipe is read only one
// byte past the limit, so its real length is not known.
QString fileTooLarge(qint64 bytes)
{
    return QStringLiteral("the file is too large (%1 MB or more; at most %2 MB may be used).")
        .arg(bytes / (1024 * 1024))
        .arg(kAllocationLimitMB);
}

QString damaged(const QString& detail)
{
    return QStringLiteral("the file is damaged or incomplete (%1).").arg(detail);
}

QString readInPart(const QString& detail)
{
    return QStringLiteral("the file is damaged or incomplete, only part of the picture could be "
                          "read (%1).")
        .arg(detail);
}

QString unsupported(const QString& suffix)
{
    if (suffix.isEmpty())
        return QStringLiteral("its format is not supported or the file is not a picture.");
    return QStringLiteral("the picture format \".%1\" is not supported, or the file is not a "
                          "picture of that format.")
        .arg(suffix);
}

// For a stored picture the reader has no file name, so the suffix is empty and unsupported() picks
// the wording that names none.
QString readerReason(const QImageReader& reader)
{
    switch (reader.error()) {
    case QImageReader::UnsupportedFormatError:
        return unsupported(QFileInfo(reader.fileName()).suffix());
    case QImageReader::FileNotFoundError:
        return QStringLiteral("the file does not exist.");
    default:
        return damaged(reader.errorString());
    }
}

// The EXIF orientation applied as Qt's reader applies it: mirrored first, then turned.
QImage upright(const QImage& image, QImageIOHandler::Transformations t)
{
    QImage turned = image.mirrored(t & QImageIOHandler::TransformationMirror,
                                   t & QImageIOHandler::TransformationFlip);
    // Qt stores a half turn as mirror plus flip, and a 270 degree turn as both of those plus this
    // bit, so these two steps cover all eight orientations.
    if (t & QImageIOHandler::TransformationRotate90)
        turned = turned.transformed(QTransform().rotate(90));
    return turned;
}

SizeRule fitRule(QSize box)
{
    // A default QSize is -1 x -1 and so invalid, which asks for full size. A 0 x 0 box is valid,
    // and fitWithin turns it into 1 x 1.
    if (!box.isValid())
        return {};
    return [box](QSize size) { return fitWithin(size, box); };
}

} // namespace

// What the constructor learns and decode() uses. The decoder is chosen by which mark readHeader
// leaves set: a non-empty magickCoder, webpHeader or pngHeader, and with none of them Qt's reader.
// At most one is set when readHeader ends, so a method that declines a picture must leave its mark
// empty.
struct PendingDecode::State {
    QString name;
    SizeRule rule;                   // empty: full size
    std::unique_ptr<QBuffer> buffer; // the bytes of a stored picture
    std::unique_ptr<QImageReader> reader;
    QString error; // found in the header: decode() only reports it
    QSize raw;
    // The size to decode to, before any EXIF turn. It stays invalid for ImageMagick, for a header
    // that gives no size, and for a full-size decode by Qt's reader; decodeWithQt relies on that.
    QSize rawTarget;
    DecodeCost cost;
    // A still WebP decoded by libwebp: its bytes (mapped file or stored picture) and header.
    QFile mapped;
    // Borrowed from buffer or from the mapping of mapped, so whichever it points into must outlive
    // the decode.
    const uchar* webpData = nullptr;
    qsizetype webpSize = 0;
    std::optional<webp::Header> webpHeader;
    // A plain PNG stored picture inflated by libdeflate; on damage Qt's reader says why.
    std::optional<png::Header> pngHeader;
    // A picture Qt cannot read, read by ImageMagick: its coder and all its bytes.
    QByteArray magickCoder;
    QByteArray magickBytes;

    void readHeader();
    bool useLibwebp();
    bool usePngInflater();
    bool useMagick();
    void readMagickHeader();
    ImageResult decodeWithQt();
    bool bmpCutShort() const;
    QImage decodeWithLibjpeg();
    ImageResult decodeWithLibwebp();
    ImageResult decodeWithPngInflater();
    ImageResult decodeWithMagick();
};

// Formats Qt's plugins cannot read (or read unreliably, as TGA) go to ImageMagick, chosen by
// their content.
bool PendingDecode::State::useMagick()
{
    // The reader's own device: a file is opened once (a named pipe could not be read twice).
    QIODevice* device = reader->device();
    if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly)))
        return false;
    const QString suffix = buffer ? QString() : QFileInfo(reader->fileName()).suffix().toLower();
    // peek consumes nothing, so a pipe still has these bytes for the full read below or for Qt's
    // reader.
    magickCoder = magick::readerFor(device->peek(magick::kHeadBytes), suffix);
    if (magickCoder.isEmpty())
        return false;
    const qint64 most = kAllocationLimitBytes;
    if (!device->isSequential() && (device->size() > most || !device->seek(0))) {
        error = readError(name, device->size() > most ? fileTooLarge(device->size())
                                                      : damaged(device->errorString()));
        // True even though it failed: the picture is ImageMagick's, and readHeader must stop here
        // instead of trying the other decoders.
        return true;
    }
    // The one extra byte tells a pipe that is too long from one that just fits, as its size cannot
    // be asked beforehand.
    magickBytes = device->read(most + 1);
    if (magickBytes.size() > most)
        error = readError(name, fileTooLarge(magickBytes.size()));
    else
        readMagickHeader();
    return true;
}

void PendingDecode::State::readMagickHeader()
{
    const magick::Header header = magick::ping(magickBytes, magickCoder);
    if (!header.error.isEmpty()) {
        error = readError(name, header.error);
        return;
    }
    raw = header.size;
    const QSize target = rule ? rule(raw).boundedTo(raw) : raw;
    const qint64 pixels = qint64(raw.width()) * raw.height();
    const qint64 targetPixels = qint64(target.width()) * target.height();
    // ImageMagick holds 8 bytes a pixel, its resized copy too; then our 4-byte copy.
    cost.pictureBytes = pixels * 4;
    // For example, 4000 x 3000 reduced to 400 x 300 counts 96,000,000 bytes for the picture,
    // 960,000 for the resized copy and 480,000 for ours, plus the encoded bytes, which are held
    // all the while.
    cost.peakBytes =
        magickBytes.size() + pixels * 8 + (target != raw ? targetPixels * 8 : 0) + targetPixels * 4;
    if (cost.pictureBytes > kAllocationLimitBytes || declaresTooMany(raw))
        error = readError(name, tooLarge(raw));
}

ImageResult PendingDecode::State::decodeWithMagick()
{
    if (rule && (magickCoder == "JP2" || magickCoder == "J2K")) {
        const QSize target = rule(raw).boundedTo(raw);
        // JPEG 2000 levels halve the size each time, so the result often misses target and is
        // scaled the rest of the way below. target already has the wanted shape, hence the ignored
        // aspect ratio.
        QImage reduced = jp2::decodeReduced(magickBytes, magickCoder == "J2K", target);
        if (!reduced.isNull()) {
            magickBytes = {};
            if (reduced.size() != target)
                reduced = reduced.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            return {reduced, {}};
        }
        // A layout OpenJPEG's reduced levels are not used for: ImageMagick reads it whole.
    }
    ImageResult result = magick::decode(magickBytes, magickCoder, rule);
    magickBytes = {};
    if (!result.ok())
        return {{}, readError(name, result.error), result.partial};
    return result;
}

void PendingDecode::State::readHeader()
{
    applyAllocationLimit();
    reader->setAutoTransform(true);
    // 50 and above: accurate DCT and smooth scaling after libjpeg's own reduction.
    reader->setQuality(75);
    const bool qtCanRead = reader->canRead();
    if (useMagick())
        return;
    // Looked at only now, because useMagick may claim a picture whether or not Qt's reader accepts
    // it.
    if (!qtCanRead) {
        error = readError(name, readerReason(*reader));
        return;
    }
    if (useLibwebp()) {
        raw = webpHeader->size;
        // useLibwebp declines when there is no rule, so this never calls an empty std::function.
        rawTarget = rule(raw).boundedTo(raw);
        cost = webp::decodeCost(*webpHeader, rawTarget);
    } else if (usePngInflater()) {
        raw = pngHeader->size;
        rawTarget = rule ? rule(raw).boundedTo(raw) : raw;
        cost = png::decodeCost(*pngHeader, rawTarget);
    } else {
        raw = reader->size();
        if (!raw.isValid()) {
            // Nothing to go by: count on the most a picture may take.
            cost.peakBytes = kAllocationLimitBytes;
            // rawTarget stays invalid here, which makes decodeWithQt apply the rule to the
            // finished image instead.
            return;
        }
        QSize target = raw;
        if (rule) {
            // The scaled size applies before the EXIF rotation, so size the rotated picture.
            const bool turned = reader->transformation() & QImageIOHandler::TransformationRotate90;
            // For example, a photo stored as 4000 x 3000 with a quarter turn is seen as 3000 x
            // 4000. A 300 x 300 box makes that 225 x 300, so the reader is asked for 300 x 225 and
            // turns the result afterwards.
            const QSize upright = turned ? raw.transposed() : raw;
            const QSize sized = rule(upright).boundedTo(upright);
            rawTarget = turned ? sized.transposed() : sized;
            target = rawTarget;
        }
        cost = qtDecodeCost(reader->format(), raw, target,
                            reader->supportsOption(QImageIOHandler::ScaledSize), reader->device());
    }
    if (cost.pictureBytes > kAllocationLimitBytes || declaresTooMany(raw))
        error = readError(name, tooLarge(raw));
}

// Qt's WebP reader decodes at full size only; libwebp itself can reduce while decoding. An
// animation is left to Qt, which composes its first frame.
bool PendingDecode::State::useLibwebp()
{
    if (!rule || reader->format() != "webp")
        return false;
    if (buffer) {
        webpData = reinterpret_cast<const uchar*>(buffer->data().constData());
        webpSize = buffer->data().size();
    } else {
        mapped.setFileName(reader->fileName());
        if (!mapped.open(QIODevice::ReadOnly) || mapped.size() <= 0)
            return false;
        webpSize = mapped.size();
        webpData = mapped.map(0, webpSize);
    }
    webpHeader = webp::readHeader(webpData, webpSize);
    if (!webpHeader || webpHeader->animated || webpHeader->size.isEmpty()) {
        // decode() takes a set header as the choice of libwebp, so a refused one must be cleared.
        webpHeader.reset();
        return false;
    }
    return true;
}

ImageResult PendingDecode::State::decodeWithLibwebp()
{
    QString reason;
    QImage image = webp::decodeScaled(webpData, webpSize, *webpHeader, rawTarget, &reason);
    if (image.isNull())
        return {{}, readError(name, damaged(reason))};
    return {image, {}};
}

bool PendingDecode::State::usePngInflater()
{
    if (!buffer || reader->format() != "png")
        return false;
    const QByteArray& data = buffer->data();
    pngHeader = png::readHeader(reinterpret_cast<const uchar*>(data.constData()), data.size());
    return pngHeader.has_value();
}

ImageResult PendingDecode::State::decodeWithPngInflater()
{
    const QByteArray& data = buffer->data();
    QImage image = png::decodeScaled(reinterpret_cast<const uchar*>(data.constData()), data.size(),
                                     *pngHeader, rawTarget);
    if (!image.isNull())
        return {image, {}};
    // The null image came without a reason. Qt's reader tries the same bytes at the same rawTarget
    // and gives either the picture or the error text.
    pngHeader.reset();
    return decodeWithQt();
}

// A reduced JPEG by libjpeg itself, from a device of its own; null leaves it to Qt's reader.
QImage PendingDecode::State::decodeWithLibjpeg()
{
    // A pipe cannot be read a second time.
    if (!buffer && (!reader->device() || reader->device()->isSequential()))
        return {};
    QFile file;
    // A second QBuffer over the same bytes has its own position, so Qt's reader can still take
    // over if libjpeg gives up. The QByteArray is shared, not copied.
    QBuffer bytes;
    QIODevice* device = &file;
    if (buffer) {
        bytes.setData(buffer->data());
        device = &bytes;
    } else {
        file.setFileName(reader->fileName());
    }
    if (!device->open(QIODevice::ReadOnly))
        return {};
    const QImage image = jpeg::decodeScaled(*device, rawTarget);
    // rawTarget is in the stored orientation, so the turn comes after the scaling. Qt's reader
    // does this by itself through setAutoTransform; this path has to do it by hand.
    return image.isNull() ? image : upright(image, reader->transformation());
}

ImageResult PendingDecode::State::decodeWithQt()
{
    if (rule && rawTarget.isValid() && reader->format() == "jpeg") {
        QImage image = decodeWithLibjpeg();
        if (!image.isNull())
            return {image, {}};
    }
    if (rawTarget.isValid() && rawTarget != raw)
        reader->setScaledSize(rawTarget);
    QImage image;
    // Must be made before read() and on the same thread, as it collects only what is logged there
    // while it lives.
    DecodeWarnings warnings;
    const bool cutBmp = bmpCutShort(); // the reader forgets its format once it has read
    if (!reader->read(&image))
        return {{}, readError(name, readerReason(*reader))};
    // read() succeeded, so what there is of the picture goes back along with the error.
    if (!warnings.damage().isEmpty())
        return {{}, readError(name, readInPart(warnings.damage())), image};
    if (cutBmp)
        return {{},
                readError(name, readInPart(QStringLiteral("the file ends before its last row"))),
                image};
    // Formats that do not tell their size up front are reduced after decoding.
    if (rule && !rawTarget.isValid()) {
        // read() has already turned the image upright, so the rule is applied to its size without
        // transposing.
        const QSize target = rule(image.size()).boundedTo(image.size());
        if (target != image.size())
            image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return {image, {}};
}

bool PendingDecode::State::bmpCutShort() const
{
    if (reader->format() != "bmp")
        return false;
    if (buffer)
        return bmp::cutShort(buffer->data().left(64), buffer->data().size());
    // Opened separately so that the reader's own position does not move just before it reads. A
    // file that does not open here counts as not cut short, and read() reports the trouble.
    QFile file(reader->fileName());
    return file.open(QIODevice::ReadOnly) && bmp::cutShort(file.read(64), file.size());
}

PendingDecode::PendingDecode(const QString& path, QSize box) : PendingDecode(path, fitRule(box)) {}

PendingDecode::PendingDecode(const QString& path, const SizeRule& rule)
    : s_(std::make_unique<State>())
{
    s_->name = QDir::toNativeSeparators(path);
    s_->rule = rule;
    const QFileInfo info(path);
    // These early returns leave reader null, which is why decode() and peakBytes() test error
    // before anything else.
    if (!info.exists()) {
        s_->error = readError(s_->name, QStringLiteral("the file does not exist."));
        return;
    }
    if (info.isDir()) {
        s_->error = readError(s_->name, QStringLiteral("it is a folder, not a file."));
        return;
    }
    s_->reader = std::make_unique<QImageReader>(path);
    // Decide by content, so a photo with the wrong extension still opens.
    s_->reader->setDecideFormatFromContent(true);
    s_->readHeader();
}

PendingDecode::PendingDecode(const QByteArray& bytes, QSize box) : s_(std::make_unique<State>())
{
    s_->name = QStringLiteral("stored picture");
    s_->rule = fitRule(box);
    s_->buffer = std::make_unique<QBuffer>();
    s_->buffer->setData(bytes);
    s_->buffer->open(QIODevice::ReadOnly);
    // The reader keeps only a pointer to the buffer. State declares buffer before reader, so the
    // reader is destroyed first.
    s_->reader = std::make_unique<QImageReader>(s_->buffer.get());
    s_->readHeader();
}

// Defined here because the unique_ptr can delete State only where State is a complete type.
PendingDecode::~PendingDecode() = default;

// 0 once an error is set, so a decode that will only report its failure reserves nothing; the same
// holds after decode() has run.
qint64 PendingDecode::peakBytes() const
{
    return s_->error.isEmpty() ? s_->cost.peakBytes : 0;
}

ImageResult PendingDecode::decode()
{
    if (!s_->error.isEmpty())
        return {{}, s_->error};
    ImageResult result = !s_->magickCoder.isEmpty() ? s_->decodeWithMagick()
                         : s_->webpHeader           ? s_->decodeWithLibwebp()
                         : s_->pngHeader            ? s_->decodeWithPngInflater()
                                                    : s_->decodeWithQt();
    // The reader keeps its decoder's buffers (a progressive JPEG's coefficients) until it goes.
    s_->reader.reset();
    s_->mapped.close();
    // The reader is gone and ImageMagick's bytes are dropped by now, so a second call must stop at
    // the error test above.
    s_->error = readError(s_->name, QStringLiteral("it was decoded already."));
    return result;
}

QSize fitWithin(QSize size, QSize box)
{
    if (size.isEmpty() || !box.isValid() ||
        (size.width() <= box.width() && size.height() <= box.height()))
        return size;
    // A very long picture can lose a whole side to rounding: 10000 x 10 in a 100 x 100 box scales
    // to 100 x 0, which is raised to 100 x 1 so that it is not empty.
    QSize fitted = size.scaled(box, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

ImageResult decodeFile(const QString& path)
{
    return PendingDecode(path, SizeRule()).decode();
}

ImageResult decodeFileScaled(const QString& path, QSize box)
{
    return PendingDecode(path, box).decode();
}

ImageResult decodeFileSized(const QString& path, const SizeRule& rule)
{
    return PendingDecode(path, rule).decode();
}

ImageResult decodeBytes(const QByteArray& bytes, QSize box)
{
    return PendingDecode(bytes, box).decode();
}

SaveResult encodeFile(const QImage& image, const QString& path, int quality)
{
    if (image.isNull())
        return {saveError(path, QStringLiteral("there is no picture to save."))};
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QByteArray format = suffix.toLatin1();
    const bool byQt = !format.isEmpty() && QImageWriter::supportedImageFormats().contains(format);
    const bool byUs = suffix == QLatin1String("wmf");
    // ImageMagick is asked last, only for a suffix that neither Qt nor our WMF writer takes. An
    // empty coder then means that nothing can write the type.
    const QByteArray coder = byQt || byUs ? QByteArray() : magick::writerFor(suffix);
    if (!byQt && !byUs && coder.isEmpty())
        return {
            saveError(path, QStringLiteral("the file type \".%1\" is not supported.").arg(suffix))};
    if (QFileInfo(path).isDir())
        return {saveError(path, QStringLiteral("a folder of that name is in the way."))};

    // Encoded before the file is touched, so a refused picture leaves no trace.
    magick::Encoded encoded;
    if (byUs) {
        wmf::Encoded metafile = wmf::encode(image);
        encoded = {std::move(metafile.bytes), std::move(metafile.error)};
    } else if (!byQt) {
        encoded = magick::encode(image, coder, quality);
    }
    if (!encoded.error.isEmpty())
        return {saveError(path, encoded.error)};
    try {
        platform::os::AtomicFile file(path);
        file.open();
        if (byQt) {
            QImageWriter writer(&file.device(), format);
            writer.setQuality(quality);
            if (!writer.write(image))
                return {saveError(path, writer.errorString())}; // the old file stays
        } else if (file.device().write(encoded.bytes) != encoded.bytes.size()) {
            // A short write, as on a full disk, returns before commit() just as a failed
            // QImageWriter does.
            return {saveError(path, file.device().errorString())};
        }
        file.commit();
    } catch (const platform::os::FileError& e) {
        return {saveError(path, QString::fromUtf8(e.what()))};
    }
    return {};
}

} // namespace platform::image
