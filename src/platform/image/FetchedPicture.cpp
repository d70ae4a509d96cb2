/*
 * Decodes a picture that arrives in pieces, reading its bytes once or twice. The first reading
 * gathers bytes until their start proves an interlaced PNG the pass stream can take, and stops
 * there; for any other picture it runs to the end and the gathered bytes go to PendingDecode. For
 * such a PNG the cost is worked out from the header, the budget is reserved, and a second reading
 * from the first byte feeds the stream. A refused share gives nullopt, while a reading error gives
 * a failed ImageResult.
 */
#include "platform/image/FetchedPicture.h"

#include "platform/image/PngStream.h"

namespace platform::image {

namespace {

ImageResult failure(const QString& reason)
{
    return {QImage(), QStringLiteral("Cannot read the stored picture: %1.").arg(reason)};
}

QString reasonOf(const std::exception& e)
{
    QString text = QString::fromUtf8(e.what());
    // failure() adds its own full stop, so "disk error..." is cut to "disk error" first.
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// The bytes up to where the picture proves an interlaced PNG of ours (then its header), or all
// of them.
struct FirstRead {
    QByteArray bytes;
    std::optional<png::Header> header;
    bool decided = false;

    bool take(const char* data, qsizetype size)
    {
        bytes.append(data, size);
        // Judged once only. A picture shorter than kStartBytes is never judged and so is read
        // whole.
        if (!decided && bytes.size() >= png::kStartBytes) {
            decided = true;
            header =
                png::readStart(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
            if (header && !header->interlaced)
                header.reset();
        }
        return !header;
    }
};

std::optional<ImageResult> decodeWhole(const QByteArray& bytes, QSize box,
                                       const BudgetReserve& reserve)
{
    PendingDecode pending(bytes, box);
    // The share is a local so that it is held until decode() has returned.
    DecodeBudget::Share share = reserve(pending.peakBytes());
    if (!share)
        return std::nullopt;
    return pending.decode();
}

} // namespace

std::optional<ImageResult> decodeFetched(const PieceFetch& fetch, QSize box,
                                         const BudgetReserve& reserve)
{
    FirstRead first;
    try {
        fetch([&](const char* data, qsizetype size) { return first.take(data, size); });
    } catch (const std::exception& e) {
        return failure(reasonOf(e));
    }
    // Tested before the header, since a fetch that finds no picture never calls the sink.
    if (first.bytes.isEmpty())
        return failure(QStringLiteral("there is no picture"));
    if (!first.header)
        return decodeWhole(first.bytes, box, reserve);

    // The budget is waited for with nothing read: the reading holds the file open.
    const png::Header header = *first.header;
    const QSize target = fitWithin(header.size, box).boundedTo(header.size);
    const DecodeCost cost = png::PassStream::cost(header, target);
    if (cost.pictureBytes > kAllocationLimitBytes)
        return failure(QStringLiteral("it is too large (%1 x %2 pixels)")
                           .arg(header.size.width())
                           .arg(header.size.height()));
    DecodeBudget::Share share = reserve(cost.peakBytes);
    if (!share)
        return std::nullopt;
    png::PassStream stream(header, target);
    try {
        fetch([&](const char* data, qsizetype size) {
            return stream.take(reinterpret_cast<const uchar*>(data), size);
        });
    } catch (const std::exception& e) {
        return failure(reasonOf(e));
    }
    QString reason;
    QImage image = stream.finish(&reason);
    if (image.isNull())
        return failure(reason);
    return ImageResult{image, {}};
}

} // namespace platform::image
