/*
 * Opens a camera or a generated test pattern through FFmpeg and delivers its video as RGB32
 * images. The constructor loads the device library, opens the input, picks a video stream and
 * readies its decoder, throwing at the first step that fails. NextFrame then moves packets from
 * demuxer to decoder until a frame comes out, and convert turns that into an image with its own
 * pixels. The stop flag is read through a pointer during FFmpeg's blocking calls, so it must not
 * be null and must outlive the session.
 */
#include "platform/camera/CaptureSession.h"

#include "platform/camera/V4l2Devices.h"

#include <QFile>

#include <mutex>
#include <stdexcept>

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace platform::camera {

namespace {

std::runtime_error failure(const QString& what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::runtime_error(
        QStringLiteral("%1: %2").arg(what, QString::fromUtf8(text)).toStdString());
}

// FFmpeg polls this callback during blocking operations and abandons them when it returns nonzero.
int interrupted(void* stop)
{
    return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// The device library, with the twenty-odd libraries it brings (JACK, PulseAudio, FireWire...),
// is loaded when a camera is first opened, not at the program's start.
void registerDevices()
{
    // A failed load is remembered in problem: the lambda returns normally, so call_once does not
    // run it again and each later call throws the same text.
    static std::once_flag once;
    static QString problem;
    std::call_once(once, [] {
        // The major version comes from the headers compiled against, so the loaded library has the
        // matching binary interface; major 60 would give libavdevice.so.60.
        const QByteArray name = "libavdevice.so." + QByteArray::number(LIBAVDEVICE_VERSION_MAJOR);
        void* library = ::dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
        const auto registerAll =
            library ? reinterpret_cast<void (*)()>(::dlsym(library, "avdevice_register_all"))
                    : nullptr;
        if (registerAll)
            registerAll();
        else
            problem = QStringLiteral("The camera library %1 cannot be loaded: %2")
                          .arg(QString::fromLatin1(name), QString::fromLocal8Bit(::dlerror()));
    });
    if (!problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
}

QByteArray sizeText(const VideoCaptureSetting& s)
{
    return QStringLiteral("%1x%2").arg(s.width).arg(s.height).toUtf8();
}

} // namespace

void CaptureSession::FormatClose::operator()(AVFormatContext* c) const
{
    // FFmpeg's free functions that take a pointer's address also null it; here that is only the
    // local copy.
    avformat_close_input(&c);
}
void CaptureSession::CodecFree::operator()(AVCodecContext* c) const
{
    avcodec_free_context(&c);
}
void CaptureSession::PacketFree::operator()(AVPacket* p) const
{
    av_packet_free(&p);
}
void CaptureSession::FrameFree::operator()(AVFrame* f) const
{
    av_frame_free(&f);
}
void CaptureSession::SwsFree::operator()(SwsContext* s) const
{
    sws_freeContext(s);
}

CaptureSession::CaptureSession(const CaptureSource& source, const VideoCaptureSetting& setting,
                               const std::atomic<bool>* stop)
{
    // The device formats must be registered before av_find_input_format can find them.
    registerDevices();
    const bool test = source.kind == CaptureSource::Kind::TestSource;
    const char* formatName = test ? "lavfi" : "video4linux2";
    const AVInputFormat* input = av_find_input_format(formatName);
    if (!input)
        throw std::runtime_error(std::string("FFmpeg has no \"") + formatName + "\" input.");

    QByteArray url;
    AVDictionary* options = nullptr;
    // All three values must be positive to count; otherwise a device gets no options, while the
    // test pattern, which is given a definite size and rate, uses 640x480 at 30.
    const bool sized = setting.width > 0 && setting.height > 0 && setting.frameRate > 0;
    if (test) {
        const VideoCaptureSetting s = sized ? setting : VideoCaptureSetting{640, 480, 30};
        // The pattern is made as fast as it is read; "realtime" paces it like a camera.
        url = "testsrc2=size=" + sizeText(s) + ":rate=" + FrameRateOption(s.frameRate).toUtf8() +
              ",realtime";
    } else {
        url = QFile::encodeName(source.devicePath);
        if (sized) {
            av_dict_set(&options, "video_size", sizeText(setting).constData(), 0);
            av_dict_set(&options, "framerate",
                        FrameRateOption(setting.frameRate).toUtf8().constData(), 0);
        }
    }

    AVFormatContext* format = avformat_alloc_context();
    if (!format)
        throw std::bad_alloc();
    // The callback is set before opening because the open itself can block.
    format->interrupt_callback.callback = interrupted;
    format->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(stop);
    const int opened = avformat_open_input(&format, url.constData(), input, &options);
    // The open leaves options it did not use in the dictionary, so it is freed here, before either
    // outcome is handled.
    av_dict_free(&options);
    if (opened < 0) // avformat_open_input frees the context on failure
        throw failure(QStringLiteral("The camera could not be opened"), opened);
    // Ownership is taken only after success; an earlier unique_ptr would free the context a second
    // time when the open fails.
    format_.reset(format);

    stream_ = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream_ < 0)
        throw failure(QStringLiteral("The camera gives no video"), stream_);
    const AVCodecParameters* parameters = format->streams[stream_]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        throw std::runtime_error(std::string("No decoder for the camera's format ") +
                                 avcodec_get_name(parameters->codec_id) + ".");
    codec_.reset(avcodec_alloc_context3(decoder));
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!codec_ || !packet_ || !frame_)
        throw std::bad_alloc();
    // Raw video packets do not describe themselves, so the decoder needs the stream's size and
    // pixel format before it is opened.
    int r = avcodec_parameters_to_context(codec_.get(), parameters);
    if (r >= 0)
        r = avcodec_open2(codec_.get(), decoder, nullptr);
    if (r < 0)
        throw failure(QStringLiteral("The camera's video cannot be decoded"), r);
}

CaptureSession::~CaptureSession() = default;

QImage CaptureSession::NextFrame()
{
    for (;;) {
        // The decoder is asked before more input is read, since one packet can yield several
        // frames.
        const int received = avcodec_receive_frame(codec_.get(), frame_.get());
        if (received == 0) {
            QImage image = convert(frame_.get());
            av_frame_unref(frame_.get());
            return image;
        }
        // EAGAIN means the decoder needs another packet; other codes, end of stream included,
        // finish the capture with a null image.
        if (received != AVERROR(EAGAIN))
            return {};
        const int read = av_read_frame(format_.get(), packet_.get());
        if (read < 0)
            return {};
        if (packet_->stream_index == stream_) {
            const int sent = avcodec_send_packet(codec_.get(), packet_.get());
            // Invalid data only loses this packet and the loop reads on; other errors end the
            // call.
            if (sent < 0 && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(packet_.get());
                return {};
            }
        }
        // Packets of other streams reach this too: each read hands over a new reference, which
        // must be dropped before the next.
        av_packet_unref(packet_.get());
    }
}

// The scaling context is reused while size and pixel format stay the same. sws_getCachedContext
// frees one that no longer fits and returns another, so ownership is released to it and whatever
// comes back is taken again.
QImage CaptureSession::convert(const AVFrame* frame)
{
    // AV_PIX_FMT_RGB32 is 0xAARRGGBB in native order, the layout of QImage::Format_RGB32.
    sws_.reset(sws_getCachedContext(sws_.release(), frame->width, frame->height,
                                    AVPixelFormat(frame->format), frame->width, frame->height,
                                    AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
    QImage image(frame->width, frame->height, QImage::Format_RGB32);
    if (!sws_ || image.isNull())
        return {};
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws_.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    return image;
}

} // namespace platform::camera
