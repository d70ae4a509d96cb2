#pragma once

#include "platform/camera/CaptureSetting.h"

#include <QImage>
#include <QList>
#include <QObject>

namespace platform::camera {

// What the camera window uses of a camera. Frames are captured on a thread of the
// component's own; OnSampleBufferReady arrives in the thread that owns the component.
class TCameraComponent : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TCameraComponent() override = default;

    // Whether capture is running.
    virtual bool Active() const = 0;
    // Starts or stops capture. Starting a running camera or stopping a stopped one does
    // nothing; starting throws std::runtime_error with a clear message when the camera
    // cannot be opened. Stopping waits for the capture thread.
    virtual void SetActive(bool active) = 0;

    // The settings the camera offers, largest first; empty without a camera.
    virtual QList<VideoCaptureSetting> GetDefaultCanvasCaptureSettings() const = 0;
    virtual VideoCaptureSetting CaptureSetting() const = 0;
    // Applies from the next start; a running camera restarts with it (and throws as
    // SetActive(true) does).
    virtual void SetCaptureSetting(const VideoCaptureSetting& setting) = 0;

    // The newest frame (RGB32), or a null image before the first one.
    virtual QImage NewestFrame() const = 0;

    // Copies the newest frame into bitmap: at the frame's size when setSize is true or the
    // bitmap is empty, otherwise scaled to the bitmap's size. False, bitmap untouched, when
    // there is no frame yet.
    bool SampleBufferToBitmap(QImage& bitmap, bool setSize) const;

signals:
    // A new frame is ready. At most one is pending at a time, however slow the receiver.
    void OnSampleBufferReady();
};

} // namespace platform::camera
