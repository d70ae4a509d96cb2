/*
 * Turns decoded video frames into QImages and passes the newest one between threads. The scaler
 * context is kept as long as size and pixel format stay the same, and each converted picture gets
 * a buffer of its own, so an image handed out is not overwritten by the next conversion.
 */
#include "platform/media/VideoFrames.h"

#include <new>
#include <stdexcept>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace platform::media {

FrameConverter::~FrameConverter()
{
    sws_freeContext(sws_);
}

void FrameConverter::prepare(const AVFrame* frame)
{
    if (sws_ && frame->width == width_ && frame->height == height_ && frame->format == format_)
        return;
    sws_freeContext(sws_);
    sws_ = sws_alloc_context();
    if (!sws_)
        throw std::runtime_error("Cannot convert the video picture.");
    width_ = frame->width;
    height_ = frame->height;
    format_ = frame->format;
    av_opt_set_int(sws_, "srcw", width_, 0);
    av_opt_set_int(sws_, "srch", height_, 0);
    av_opt_set_int(sws_, "src_format", format_, 0);
    av_opt_set_int(sws_, "dstw", width_, 0);
    av_opt_set_int(sws_, "dsth", height_, 0);
    av_opt_set_int(sws_, "dst_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(sws_, "sws_flags", SWS_BILINEAR, 0);
    // Slices on every core: one thread converting a 1080p picture holds up the decoder.
    av_opt_set_int(sws_, "threads", 0, 0);
    if (sws_init_context(sws_, nullptr, nullptr) < 0) {
        // Without a context the next call cannot take the early return above, so a failed set-up
        // is tried again even for a frame of the same format.
        sws_freeContext(sws_);
        sws_ = nullptr;
        throw std::runtime_error("Cannot convert the video picture.");
    }
}

QImage FrameConverter::convert(const AVFrame* frame)
{
    prepare(frame);
    AVFrame* out = av_frame_alloc();
    if (!out)
        throw std::bad_alloc();
    out->width = frame->width;
    out->height = frame->height;
    out->format = AV_PIX_FMT_BGRA;
    if (av_frame_get_buffer(out, 0) < 0 || sws_scale_frame(sws_, out, frame) < 0) {
        av_frame_free(&out);
        throw std::runtime_error("Cannot convert the video picture.");
    }
    // BGRA in memory is Qt's RGB32 (0xffRRGGBB) on little-endian machines. The image keeps
    // the converted frame's buffer, so no copy is made.
    return QImage(
        out->data[0], out->width, out->height, out->linesize[0], QImage::Format_RGB32,
        [](void* f) {
            auto* owned = static_cast<AVFrame*>(f);
            av_frame_free(&owned);
        },
        out);
}

void LatestFrame::set(QImage frame)
{
    std::lock_guard lock(mutex_);
    frame_ = std::move(frame);
}

QImage LatestFrame::get() const
{
    // Copying a QImage only shares its pixels, so the lock is held briefly whatever the picture's
    // size.
    std::lock_guard lock(mutex_);
    return frame_;
}

} // namespace platform::media
