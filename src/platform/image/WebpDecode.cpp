/*
 * Reads WebP headers, estimates decoding memory and decodes a still picture straight into a QImage
 * at the wanted size. The Header from readHeader feeds both other steps: decodeCost uses its size
 * and flags, and decodeScaled takes from it the pixel format and whether to scale. The colour
 * profile is read separately from the same data once the pixels are decoded.
 */
#include "platform/image/WebpDecode.h"

#include <QColorSpace>

#include <webp/decode.h>
#include <webp/demux.h>

namespace platform::image::webp {

namespace {

// Lossy pictures are decoded a band of macroblock rows at a time; this is a generous bound on
// the band and the scaler's rows, per pixel of width.
constexpr qint64 kRowBytesPerPixelOfWidth = 64;

QColorSpace colourProfile(const uchar* data, qsizetype size)
{
    // The extended header says whether a colour profile chunk follows.
    constexpr qsizetype kFlagsOffset = 20;
    constexpr uchar kIccFlag = 0x20;
    // The size test comes first because the other two read up to byte 20. "VP8X" follows the
    // 12-byte RIFF header, and the flags follow the chunk's name and length.
    if (size <= kFlagsOffset ||
        qstrncmp(reinterpret_cast<const char*>(data) + 12, "VP8X", 4) != 0 ||
        !(data[kFlagsOffset] & kIccFlag))
        return {};
    const WebPData whole{data, size_t(size)};
    WebPDemuxer* demux = WebPDemux(&whole);
    if (!demux)
        return {};
    QColorSpace space;
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
        // fromRawData does not copy the bytes, so the profile has to be parsed before the iterator
        // and the demuxer are released.
        space = QColorSpace::fromIccProfile(QByteArray::fromRawData(
            reinterpret_cast<const char*>(chunk.chunk.bytes), qsizetype(chunk.chunk.size)));
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
    return space;
}

QString statusText(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return QStringLiteral("out of memory");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return QStringLiteral("unsupported feature");
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return QStringLiteral("the data ends too early");
    default:
        return QStringLiteral("invalid data");
    }
}

} // namespace

std::optional<Header> readHeader(const uchar* data, qsizetype size)
{
    WebPBitstreamFeatures features;
    if (!data || WebPGetFeatures(data, size_t(size), &features) != VP8_STATUS_OK)
        return std::nullopt;
    Header header;
    header.size = QSize(features.width, features.height);
    header.alpha = features.has_alpha != 0;
    header.lossless = features.format == 2;
    header.animated = features.has_animation != 0;
    return header;
}

DecodeCost decodeCost(const Header& header, QSize target)
{
    // Widened before multiplying, so large dimensions do not overflow int.
    const qint64 rawPixels = qint64(header.size.width()) * header.size.height();
    DecodeCost cost;
    cost.pictureBytes = qint64(target.width()) * target.height() * 4;
    // A lossless picture's ARGB copy already includes alpha, so no separate plane is added. For
    // 4000 x 3000 the lossless copy adds 48,000,000 bytes, and the alpha plane of a lossy picture
    // 12,000,000.
    if (header.lossless)
        cost.pictureBytes += rawPixels * 4; // the lossless decoder keeps the whole picture as ARGB
    else if (header.alpha)
        cost.pictureBytes += rawPixels; // a whole alpha plane
    // A lossy 4000 x 3000 picture without alpha, made at 160 x 120, counts 76,800 bytes for the
    // picture and 256,000 for the rows, 332,800 at the peak.
    cost.peakBytes = cost.pictureBytes + qint64(header.size.width()) * kRowBytesPerPixelOfWidth;
    return cost;
}

QImage decodeScaled(const uchar* data, qsizetype size, const Header& header, QSize target,
                    QString* reason)
{
    QImage image(target, header.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        *reason = QStringLiteral("out of memory");
        return {};
    }
    WebPDecoderConfig config;
    WebPInitDecoderConfig(&config);
    if (target != header.size) {
        config.options.use_scaling = 1;
        config.options.scaled_width = target.width();
        config.options.scaled_height = target.height();
    }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Qt holds a pixel as one 32-bit number with alpha in the top byte, so the byte order in
    // memory depends on the machine.
    config.output.colorspace = MODE_BGRA;
#else
    config.output.colorspace = MODE_ARGB;
#endif
    // libwebp writes straight into the image's own pixels, so no second copy is made, and
    // WebPFreeDecBuffer leaves this memory alone.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.sizeInBytes());
    const VP8StatusCode status = WebPDecode(data, size_t(size), &config);
    WebPFreeDecBuffer(&config.output);
    // A picture decoded only in part is dropped here, not returned.
    if (status != VP8_STATUS_OK) {
        *reason = statusText(status);
        return {};
    }
    image.setColorSpace(colourProfile(data, size));
    return image;
}

} // namespace platform::image::webp
