#pragma once

#include <QImage>

#include <mutex>

struct AVFrame;
struct SwsContext;

namespace platform::media {

// What shows the player's pictures; called on the UI thread with the newest frame.
class VideoSink {
public:
    virtual ~VideoSink() = default;
    virtual void ShowFrame(const QImage& frame) = 0;
};

// Decoded frames to RGB32 images of the frame's own size.
class FrameConverter {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;
    QImage convert(const AVFrame* frame);

private:
    void prepare(const AVFrame* frame);
    SwsContext* sws_ = nullptr;
    int width_ = 0, height_ = 0, format_ = -1;
};

// The newest frame shown, handed from the playback thread to the UI thread.
class LatestFrame {
public:
    void set(QImage frame);
    QImage get() const;
    void clear() { set(QImage()); }

private:
    mutable std::mutex mutex_;
    QImage frame_;
};

} // namespace platform::media
