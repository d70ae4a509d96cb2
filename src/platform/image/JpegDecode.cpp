#include "platform/image/JpegDecode.h"

#include "platform/image/AreaReduce.h"
#include "platform/image/JpegEighth.h"
#include "platform/image/JpegScans.h"

#include <QColorSpace>
#include <QIODevice>

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <optional>
#include <vector>

#include <jpeglib.h>

namespace platform::image::jpeg {

namespace {

// libjpeg-turbo decodes with its fast entropy decoder only while a few KB of data wait in
// the buffer; large reads keep it there for all but the end of each read.
constexpr qsizetype kReadBytes = 256 * 1024;
const JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

// Everything libjpeg touches, plain data only: an error jumps back over these frames, so no
// C++ object may live in them.
struct Decoder {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    std::jmp_buf failed{};
    bool warned = false;
    QIODevice* device = nullptr;
    JOCTET* bytes = nullptr;
    JOCTET* icc = nullptr;
    unsigned iccSize = 0;
    // Set: only these pieces of the device are read, then an end-of-image marker.
    const Piece* pieces = nullptr;
    size_t pieceCount = 0;
    size_t piece = 0;
    qint64 pieceRead = 0;
    bool endFed = false;
};

Decoder& decoderOf(j_common_ptr info)
{
    return *reinterpret_cast<Decoder*>(reinterpret_cast<char*>(info) - offsetof(Decoder, info));
}

[[noreturn]] void onError(j_common_ptr info)
{
    std::longjmp(decoderOf(info).failed, 1);
}

// A warning means damaged data that libjpeg would paper over; Qt's reader then decides.
void onMessage(j_common_ptr info, int level)
{
    if (level < 0)
        decoderOf(info).warned = true;
}

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// The next bytes of the device, or of its pieces when only some are read; -2 after the last
// piece.
qint64 readMore(Decoder& d)
{
    if (!d.pieces)
        return d.device->read(reinterpret_cast<char*>(d.bytes), kReadBytes);
    while (d.piece < d.pieceCount && d.pieceRead == d.pieces[d.piece].size) {
        ++d.piece;
        d.pieceRead = 0;
    }
    if (d.piece == d.pieceCount)
        return -2;
    const Piece& p = d.pieces[d.piece];
    if (d.pieceRead == 0 && !d.device->seek(p.at))
        return -1;
    const qint64 got = d.device->read(reinterpret_cast<char*>(d.bytes),
                                      std::min<qint64>(kReadBytes, p.size - d.pieceRead));
    d.pieceRead += std::max<qint64>(got, 0);
    return got;
}

boolean fillInput(j_decompress_ptr info)
{
    Decoder& d = decoderOf(reinterpret_cast<j_common_ptr>(info));
    const qint64 got = readMore(d);
    if (got <= 0) {
        // The data ends too early, or libjpeg wants more than the pieces and their end marker.
        d.warned = d.warned || got != -2 || d.endFed;
        d.endFed = true;
        d.source.next_input_byte = kEndOfImage;
        d.source.bytes_in_buffer = sizeof kEndOfImage;
        return TRUE;
    }
    d.source.next_input_byte = d.bytes;
    d.source.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count)
{
    jpeg_source_mgr& s = *info->src;
    while (count > long(s.bytes_in_buffer)) {
        count -= long(s.bytes_in_buffer);
        s.bytes_in_buffer = 0;
        fillInput(info);
    }
    if (count > 0) {
        s.next_input_byte += count;
        s.bytes_in_buffer -= size_t(count);
    }
}

// Reads the header and picks libjpeg's smallest scale (n/8) that still covers target. False
// when the picture is not one this decoder takes.
bool readHeader(Decoder& d, QSize target, bool readProfile)
{
    if (setjmp(d.failed))
        return false;
    jpeg_save_markers(&d.info, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK)
        return false;
    const J_COLOR_SPACE in = d.info.jpeg_color_space;
    if (in != JCS_YCbCr && in != JCS_RGB && in != JCS_GRAYSCALE)
        return false;
    const bool grey = in == JCS_GRAYSCALE;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    d.info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
#else
    d.info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_ARGB;
#endif
    d.info.scale_denom = 8;
    for (unsigned n = 1; n <= 8; ++n) {
        d.info.scale_num = n;
        jpeg_calc_output_dimensions(&d.info);
        if (int(d.info.output_width) >= target.width() &&
            int(d.info.output_height) >= target.height())
            break;
    }
    if (readProfile)
        jpeg_read_icc_profile(&d.info, &d.icc, &d.iccSize);
    return true;
}

bool readPixels(Decoder& d, uchar* pixels, qsizetype bytesPerLine)
{
    if (setjmp(d.failed))
        return false;
    jpeg_start_decompress(&d.info);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = pixels + bytesPerLine * d.info.output_scanline;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    return !d.warned;
}

// Components that libjpeg reduces to one pixel a block at the chosen scale: their 1x1 inverse
// DCT reads the DC coefficient alone.
DcOnly dcOnlyComponents(const jpeg_decompress_struct& info)
{
    DcOnly dcOnly;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
#if JPEG_LIB_VERSION >= 70
        const bool single = component.DCT_h_scaled_size == 1 && component.DCT_v_scaled_size == 1;
#else
        const bool single = component.DCT_scaled_size == 1;
#endif
        if (single)
            dcOnly.set(size_t(component.component_id & 0xFF));
    }
    return dcOnly;
}

// The pieces of a progressive file this decode needs, when some of it can go unread.
bool planPieces(Decoder& d, std::vector<Piece>& pieces)
{
    if (!d.info.progressive_mode)
        return false;
    const DcOnly dcOnly = dcOnlyComponents(d.info);
    if (dcOnly.none())
        return false;
    // The walk puts the device back where libjpeg's reading left it.
    std::optional<std::vector<Piece>> needed = scansNeeded(*d.device, dcOnly);
    if (!needed)
        return false;
    pieces = std::move(*needed);
    return true;
}

// Starts again on the needed pieces alone. Block smoothing, which libjpeg applies while any
// coefficient is unrefined, stays off: the whole file brings every coefficient (the walk made
// sure), so its decode smooths nothing either.
bool readPiecesOnly(Decoder& d, QSize target, const std::vector<Piece>& pieces)
{
    jpeg_abort_decompress(&d.info);
    d.pieces = pieces.data();
    d.pieceCount = pieces.size();
    d.source.next_input_byte = nullptr;
    d.source.bytes_in_buffer = 0;
    if (!readHeader(d, target, false))
        return false;
    d.info.do_block_smoothing = FALSE;
    return true;
}

// A baseline file at 1/8 through the quick decoder; when it does not take the file, libjpeg
// starts again from the file's start (at), and ready tells whether it read the header again.
QImage readQuickly(Decoder& d, QSize target, qint64 at, bool& ready)
{
    // Only a 1/8 decode is the quick decoder's; other sizes keep the header libjpeg has read.
    if (d.warned || d.device->isSequential() || d.info.scale_num != 1 || d.info.scale_denom != 8)
        return {};
    QImage image = decodeEighth(d.info, d.source.next_input_byte, d.source.bytes_in_buffer, d.bytes,
                                kReadBytes, *d.device);
    if (!image.isNull())
        return image;
    jpeg_abort_decompress(&d.info);
    d.source.next_input_byte = nullptr;
    d.source.bytes_in_buffer = 0;
    d.endFed = false;
    ready = d.device->seek(at) && readHeader(d, target, false);
    return {};
}

} // namespace

Decoded decode(QIODevice& device, QSize target, Scans scans)
{
    if (target.isEmpty() || !device.isOpen())
        return {};
    std::vector<JOCTET> bytes(static_cast<size_t>(kReadBytes));
    Decoder d;
    d.device = &device;
    d.bytes = bytes.data();
    d.info.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = onError;
    d.errors.emit_message = onMessage;
    jpeg_create_decompress(&d.info);
    d.source.init_source = initSource;
    d.source.fill_input_buffer = fillInput;
    d.source.skip_input_data = skipInput;
    d.source.resync_to_restart = jpeg_resync_to_restart;
    d.source.term_source = termSource;
    d.info.src = &d.source;

    Decoded out;
    std::vector<Piece> pieces;
    const qint64 start = device.pos();
    bool ready = readHeader(d, target, true);
    if (ready && scans == Scans::Needed && planPieces(d, pieces)) {
        ready = readPiecesOnly(d, target, pieces);
        out.skippedScans = true;
    } else if (ready && scans == Scans::Needed && !d.info.progressive_mode) {
        out.image = readQuickly(d, target, start, ready);
        out.quickBaseline = !out.image.isNull();
        ready = ready && !out.quickBaseline;
    }
    if (ready) {
        const bool grey = d.info.out_color_space == JCS_GRAYSCALE;
        out.image = QImage(int(d.info.output_width), int(d.info.output_height),
                           grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        if (!out.image.isNull() && !readPixels(d, out.image.bits(), out.image.bytesPerLine()))
            out.image = QImage();
    }
    if (!out.image.isNull() && d.icc)
        out.image.setColorSpace(QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(d.icc), qsizetype(d.iccSize))));
    std::free(d.icc);
    jpeg_destroy_decompress(&d.info);
    if (!out.image.isNull() && out.image.size() != target)
        out.image = reduceByArea(out.image, target);
    return out;
}

QImage decodeScaled(QIODevice& device, QSize target)
{
    return decode(device, target, Scans::Needed).image;
}

} // namespace platform::image::jpeg
