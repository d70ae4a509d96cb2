#pragma once

#include "platform/camera/CameraComponent.h"
#include "platform/camera/CaptureSession.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::camera {

// A camera on libavdevice. A capture thread decodes each frame to RGB32 and keeps only the
// newest; the owning thread hears of it through one queued notice at a time, so a slow
// receiver never faces a backlog of frames or events.
class FfmpegCamera : public TCameraComponent {
    Q_OBJECT
public:
    // The first capture device under /dev, or a camera with no settings whose start says
    // that no camera was found.
    static std::unique_ptr<FfmpegCamera> ForFirstDevice(QObject* parent = nullptr);
    static std::unique_ptr<FfmpegCamera> ForDevice(const QString& devicePath,
                                                   QObject* parent = nullptr);
    // FFmpeg's moving test pattern with a fixed list of settings.
    static std::unique_ptr<FfmpegCamera> ForTestSource(QObject* parent = nullptr);

    FfmpegCamera(CaptureSource source, QList<VideoCaptureSetting> settings,
                 QObject* parent = nullptr);
    // Stops capture first.
    ~FfmpegCamera() override;

    static QList<VideoCaptureSetting> TestSourceSettings();

    bool Active() const override;
    void SetActive(bool active) override;
    QList<VideoCaptureSetting> GetDefaultCanvasCaptureSettings() const override
    {
        return settings_;
    }
    VideoCaptureSetting CaptureSetting() const override { return setting_; }
    void SetCaptureSetting(const VideoCaptureSetting& setting) override;
    QImage NewestFrame() const override;

private:
    void start();
    void stop();
    void captureLoop(std::unique_ptr<CaptureSession> session);
    void deliverNotice();

    CaptureSource source_;
    QList<VideoCaptureSetting> settings_;
    VideoCaptureSetting setting_;

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> noticePending_{false};
    mutable std::mutex frameLock_;
    QImage newest_;
};

} // namespace platform::camera
