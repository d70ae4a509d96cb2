#pragma once

#include "platform/camera/CaptureSetting.h"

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

} // namespace platform::camera
