#include "platform/media/VideoFrames.h"

#include <stdexcept>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace platform::media {

FrameConverter::~FrameConverter()
{
    sws_freeContext(sws_);
}

QImage FrameConverter::convert(const AVFrame* frame)
{
    sws_ = sws_getCachedContext(sws_, frame->width, frame->height, AVPixelFormat(frame->format),
                                frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                nullptr, nullptr);
    if (!sws_)
        throw std::runtime_error("Cannot convert the video picture.");
    // BGRA in memory is Qt's RGB32 (0xffRRGGBB) on little-endian machines.
    QImage image(frame->width, frame->height, QImage::Format_RGB32);
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, planes, strides);
    return image;
}

void LatestFrame::set(QImage frame)
{
    std::lock_guard lock(mutex_);
    frame_ = std::move(frame);
}

QImage LatestFrame::get() const
{
    std::lock_guard lock(mutex_);
    return frame_;
}

} // namespace platform::media
