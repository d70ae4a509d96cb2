/*
 * Decodes JPEG 2000 bytes held in memory through OpenJPEG, at a reduced resolution level.
 * decodeReduced() hands the library a stream whose read, skip and seek callbacks share one Source
 * cursor, reads the header, picks the level, and only then decodes. The decoded components pass a
 * layout check before they are packed into a 32-bit QImage. Each failure on the way gives a null
 * image, and Codec frees the library's objects on every return.
 */
#include "platform/image/Jp2Decode.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform::image::jp2 {

namespace {

// A cursor over bytes it does not own; the callbacks keep at within 0 to size, so size - at cannot
// wrap around.
struct Source {
    const char* data;
    OPJ_SIZE_T size;
    OPJ_SIZE_T at = 0;
};

OPJ_SIZE_T readSource(void* buffer, OPJ_SIZE_T bytes, void* user)
{
    auto* s = static_cast<Source*>(user);
    const OPJ_SIZE_T n = std::min(bytes, s->size - s->at);
    // OpenJPEG takes -1, not 0, as the end of the stream.
    if (n == 0)
        return OPJ_SIZE_T(-1);
    std::memcpy(buffer, s->data + s->at, n);
    s->at += n;
    return n;
}

OPJ_OFF_T skipSource(OPJ_OFF_T bytes, void* user)
{
    auto* s = static_cast<Source*>(user);
    // A skip past either end stops there, and the distance really moved is returned: with 10 bytes
    // left, a skip of 25 gives 10.
    const OPJ_OFF_T to = std::clamp<OPJ_OFF_T>(OPJ_OFF_T(s->at) + bytes, 0, OPJ_OFF_T(s->size));
    const OPJ_OFF_T moved = to - OPJ_OFF_T(s->at);
    s->at = OPJ_SIZE_T(to);
    return moved;
}

OPJ_BOOL seekSource(OPJ_OFF_T to, void* user)
{
    auto* s = static_cast<Source*>(user);
    if (to < 0 || OPJ_SIZE_T(to) > s->size)
        return OPJ_FALSE;
    s->at = OPJ_SIZE_T(to);
    return OPJ_TRUE;
}

void quiet(const char*, void*) {}

struct Codec {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~Codec()
    {
        if (image)
            opj_image_destroy(image);
        if (stream)
            opj_stream_destroy(stream);
        if (codec)
            opj_destroy_codec(codec);
    }
};

// Components this reader hands over: 1 (grey), 3 (RGB) or 4 (RGBA), unsigned, full size.
bool plainLayout(const opj_image_t& image)
{
    if (image.numcomps != 1 && image.numcomps != 3 && image.numcomps != 4)
        return false;
    // toQImage() does no colour conversion, so components in these spaces would come out as wrong
    // colours.
    if (image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC ||
        image.color_space == OPJ_CLRSPC_CMYK)
        return false;
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        // The 16-bit limit keeps the scaling in toQImage() within int (65535 * 255 fits), and
        // equal sizes let one index serve all components. The data pointer is filled only by
        // decoding, so this check has to follow opj_decode().
        if (comp.dx != 1 || comp.dy != 1 || comp.sgnd || comp.prec < 1 || comp.prec > 16 ||
            comp.w != image.comps[0].w || comp.h != image.comps[0].h || !comp.data)
            return false;
    }
    return true;
}

QImage toQImage(const opj_image_t& image)
{
    const int w = int(image.comps[0].w), h = int(image.comps[0].h);
    const bool alpha = image.numcomps == 4;
    QImage out(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    // A grey picture uses component 0 for all three channels.
    const int rgb[3] = {0, image.numcomps >= 3 ? 1 : 0, image.numcomps >= 3 ? 2 : 0};
    auto byte = [&image](int c, int i) {
        const opj_image_comp_t& comp = image.comps[c];
        const int most = (1 << comp.prec) - 1;
        const int v = std::clamp(comp.data[i], 0, most);
        // Rounds to the nearest of 0-255: a 4-bit 7 becomes (7 * 255 + 7) / 15 = 119.
        return comp.prec == 8 ? v : (v * 255 + most / 2) / most;
    };
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            line[x] =
                qRgba(byte(rgb[0], i), byte(rgb[1], i), byte(rgb[2], i), alpha ? byte(3, i) : 255);
        }
    }
    return out;
}

} // namespace

QImage decodeReduced(const QByteArray& bytes, bool codestream, QSize target)
{
    Source source{bytes.constData(), OPJ_SIZE_T(bytes.size())};
    // Declared after source, so the stream is destroyed before the cursor it points to.
    Codec d;
    d.codec = opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    d.stream = opj_stream_default_create(OPJ_TRUE);
    if (!d.codec || !d.stream)
        return {};
    opj_set_info_handler(d.codec, quiet, nullptr);
    opj_set_warning_handler(d.codec, quiet, nullptr);
    opj_set_error_handler(d.codec, quiet, nullptr);
    opj_stream_set_user_data(d.stream, &source, nullptr);
    opj_stream_set_user_data_length(d.stream, source.size);
    opj_stream_set_read_function(d.stream, readSource);
    opj_stream_set_skip_function(d.stream, skipSource);
    opj_stream_set_seek_function(d.stream, seekSource);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(d.codec, &parameters) || !opj_read_header(d.stream, d.codec, &d.image))
        return {};
    opj_codestream_info_v2_t* info = opj_get_cstr_info(d.codec);
    if (!info)
        return {};
    const int levels = info->m_default_tile_info.tccp_info
                           ? int(info->m_default_tile_info.tccp_info[0].numresolutions)
                           : 1;
    opj_destroy_cstr_info(&info);
    // Widened before subtracting, as the coordinates are unsigned 32-bit.
    const qint64 width = qint64(d.image->x1) - d.image->x0;
    const qint64 height = qint64(d.image->y1) - d.image->y0;
    int factor = 0;
    // Tries the next halving, rounded up, while both sides still reach target and the file has
    // that level. For 4000x3000 and a target of 900x700, 2000x1500 and 1000x750 pass but 500x375
    // does not, so factor is 2.
    while (factor + 1 < levels &&
           ((width + (qint64(2) << factor) - 1) >> (factor + 1)) >= target.width() &&
           ((height + (qint64(2) << factor) - 1) >> (factor + 1)) >= target.height())
        ++factor;
    // The factor must be set after the header is read and before decoding.
    if (!opj_set_decoded_resolution_factor(d.codec, OPJ_UINT32(factor)) ||
        !opj_decode(d.codec, d.stream, d.image) || !opj_end_decompress(d.codec, d.stream) ||
        !plainLayout(*d.image))
        return {};
    return toQImage(*d.image);
}

} // namespace platform::image::jp2
