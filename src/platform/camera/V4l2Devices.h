#pragma once

#include "platform/camera/CaptureSetting.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform::camera {

struct CameraDevice {
    QString path; // "/dev/video0"
    QString name; // the driver's card name, "Integrated Camera"
};

// The video capture devices under /dev, in number order; empty when there is none.
QList<CameraDevice> ListCaptureDevices();

// Every size and rate the device offers in the pixel formats we can decode, sorted by
// SortSettings; empty when the device cannot be opened or asked.
QList<VideoCaptureSetting> EnumerateSettings(const QString& devicePath);

// The first pixel format, in the driver's order, that offers setting ("yuyv422", "mjpeg"), so
// the size is captured at the rate listed rather than at whatever another format manages;
// empty when none does.
QByteArray InputFormatFor(const QString& devicePath, const VideoCaptureSetting& setting);

} // namespace platform::camera
