/*
 * Copies the newest captured frame into a caller's image, either replacing it or stretching the
 * frame to its size without keeping proportions.
 */
#include "platform/camera/CameraComponent.h"

namespace platform::camera {

bool TCameraComponent::SampleBufferToBitmap(QImage& bitmap, bool setSize) const
{
    const QImage frame = NewestFrame();
    if (frame.isNull())
        return false;
    if (setSize || bitmap.isNull() || bitmap.size() == frame.size())
        bitmap = frame;
    else
        bitmap = frame.scaled(bitmap.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return true;
}

} // namespace platform::camera
