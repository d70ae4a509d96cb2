/*
 * Encodes a QImage into PNG bytes in memory by driving libpng directly. writeInterlacedPng
 * converts the picture to 8-bit RGB or RGBA, lists its scan lines and passes them to writeRows,
 * while libpng hands the compressed output to onWrite, which appends it to the result. One Output
 * object is shared by the callbacks as both error and io pointer. A failure ends in onError, which
 * keeps the message and jumps back to the setjmp in writeRows, so the caller can free the libpng
 * structs and report the reason.
 */
#include "platform/table/InterlacedPng.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace platform::detail {

namespace {

// zlib level 1: lossless, fast, somewhat larger files.
constexpr int kZlibLevel = 1;
// On photos the Sub filter alone packs as tightly as the adaptive choice among all five at
// this level, and both writing and reading it cost less (Paeth, which that choice favours,
// doubles the unfiltering).
constexpr int kRowFilters = PNG_FILTER_SUB;

struct Output {
    QByteArray* bytes;
    char message[200] = {};
    bool outOfMemory = false;
};

// libpng requires that this handler does not return, hence the jump. The message is copied first,
// cut to 199 characters if longer.
void onError(png_structp png, png_const_charp message)
{
    auto* out = static_cast<Output*>(png_get_error_ptr(png));
    std::snprintf(out->message, sizeof out->message, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    // A C++ exception must not travel through libpng's C frames. The flag carries the failure out
    // of the catch block, so that the longjmp behind png_error does not leave a handler that is
    // still active.
    try {
        out->bytes->append(reinterpret_cast<const char*>(data), qsizetype(length));
    } catch (...) {
        out->outOfMemory = true;
    }
    if (out->outOfMemory)
        png_error(png, "there is not enough memory");
}

void onFlush(png_structp) {}

// Only plain values live here: libpng leaves by longjmp on an error.
bool writeRows(png_structp png, png_infop info, const QImage& image, png_bytep* rows)
{
    // setjmp gives 0 on the direct call and nonzero after a jump from onError. The row vector
    // lives in the caller's frame, so its destructor still runs normally.
    if (setjmp(png_jmpbuf(png)))
        return false;
    const bool alpha = image.format() == QImage::Format_RGBA8888;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, kZlibLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, kRowFilters);
    png_write_info(png, info);
    // For Adam7 this goes over the rows seven times, once per pass, so every row pointer must stay
    // valid until it returns.
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool deeperThan8Bits(const QImage& image)
{
    const QPixelFormat f = image.pixelFormat();
    // One-channel formats are judged by the whole pixel: Grayscale16 is deeper, Grayscale8 is not.
    if (f.colorModel() == QPixelFormat::Grayscale || f.colorModel() == QPixelFormat::Alpha)
        return f.bitsPerPixel() > 8;
    // The widest channel decides: RGB30 with 10 bits is deeper, while RGB16 (5, 6 and 5 bits) is
    // not, though its pixel takes 16 bits.
    return std::max({f.redSize(), f.greenSize(), f.blueSize(), f.alphaSize()}) > 8;
}

QByteArray writeInterlacedPng(const QImage& image, QString* why)
{
    const QImage rgb = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888
                                                                     : QImage::Format_RGB888);
    QByteArray bytes;
    Output out{&bytes};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info && !rgb.isNull()) {
        std::vector<png_bytep> rows(size_t(rgb.height()));
        for (int y = 0; y < rgb.height(); ++y)
            rows[size_t(y)] = const_cast<png_bytep>(rgb.constScanLine(y));
        // Half the raw size is only a starting guess that saves regrowth; onWrite can still append
        // beyond it.
        bytes.reserve(qsizetype(rgb.sizeInBytes() / 2));
        png_set_write_fn(png, &out, onWrite, onFlush);
        written = writeRows(png, info, rgb, rows.data());
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (written)
        return bytes;
    if (why)
        *why = out.message[0] ? QString::fromUtf8(out.message)
                              : QStringLiteral("there is not enough memory");
    return {};
}

} // namespace platform::detail
