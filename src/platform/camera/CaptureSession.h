#pragma once

#include "platform/camera/CaptureSetting.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace platform::camera {

// Where frames come from: a V4L2 device, or FFmpeg's lavfi test pattern, which goes through
// the same demuxing, decoding and conversion as a camera.
struct CaptureSource {
    enum class Kind { None, Device, TestSource };
    Kind kind = Kind::None;
    QString devicePath;
};

// One opened capture: demuxer, decoder and conversion to RGB32. Used by one thread at a time.
class CaptureSession {
public:
    // Opens the source at setting (a zero setting leaves size and rate to the driver).
    // Throws std::runtime_error with a clear message when it cannot. Blocking reads give up
    // once *stop is true.
    CaptureSession(const CaptureSource& source, const VideoCaptureSetting& setting,
                   const std::atomic<bool>* stop);
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // The next frame as RGB32; a null image at the end of input, on a read error or once
    // stopped. Damaged packets are skipped.
    QImage NextFrame();

private:
    QImage convert(const AVFrame* frame);

    struct FormatClose {
        void operator()(AVFormatContext* c) const;
    };
    struct CodecFree {
        void operator()(AVCodecContext* c) const;
    };
    struct PacketFree {
        void operator()(AVPacket* p) const;
    };
    struct FrameFree {
        void operator()(AVFrame* f) const;
    };
    struct SwsFree {
        void operator()(SwsContext* s) const;
    };

    std::unique_ptr<AVFormatContext, FormatClose> format_;
    std::unique_ptr<AVCodecContext, CodecFree> codec_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
    std::unique_ptr<AVFrame, FrameFree> frame_;
    std::unique_ptr<SwsContext, SwsFree> sws_;
    int stream_ = -1;
};

} // namespace platform::camera
