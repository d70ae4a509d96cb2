/*
 * Captures frames on a background thread and lets the owner pick up the latest one. The factories
 * pair a source with its settings; start() opens a CaptureSession and passes it to captureLoop(),
 * which stores pictures under frameLock_ and queues deliverNotice() to emit the signal in this
 * object's thread. Starting, stopping and changing the setting belong to one thread, since thread_
 * and setting_ have no lock.
 */
#include "platform/camera/FfmpegCamera.h"

#include "platform/camera/V4l2Devices.h"

#include <stdexcept>

namespace platform::camera {

std::unique_ptr<FfmpegCamera> FfmpegCamera::ForFirstDevice(QObject* parent)
{
    const QList<CameraDevice> devices = ListCaptureDevices();
    if (devices.isEmpty())
        return std::make_unique<FfmpegCamera>(CaptureSource{}, QList<VideoCaptureSetting>{},
                                              parent);
    return ForDevice(devices.first().path, parent);
}

std::unique_ptr<FfmpegCamera> FfmpegCamera::ForDevice(const QString& devicePath, QObject* parent)
{
    return std::make_unique<FfmpegCamera>(CaptureSource{CaptureSource::Kind::Device, devicePath},
                                          EnumerateSettings(devicePath), parent);
}

std::unique_ptr<FfmpegCamera> FfmpegCamera::ForTestSource(QObject* parent)
{
    return std::make_unique<FfmpegCamera>(CaptureSource{CaptureSource::Kind::TestSource, {}},
                                          TestSourceSettings(), parent);
}

QList<VideoCaptureSetting> FfmpegCamera::TestSourceSettings()
{
    return {{1280, 720, 30}, {640, 480, 30}, {320, 240, 30}, {160, 120, 15}};
}

// setting_ is read from the member settings_, already filled because it is declared earlier, and
// not from the moved-from parameter. An empty list gives a 0 x 0 setting.
FfmpegCamera::FfmpegCamera(CaptureSource source, QList<VideoCaptureSetting> settings,
                           QObject* parent)
    : TCameraComponent(parent), source_(std::move(source)), settings_(std::move(settings)),
      setting_(settings_.value(0))
{
}

FfmpegCamera::~FfmpegCamera()
{
    stop();
}

bool FfmpegCamera::Active() const
{
    // A loop that ended by itself leaves thread_ joinable until stop() joins it, so finished_ is
    // needed to report it as inactive.
    return thread_.joinable() && !finished_;
}

void FfmpegCamera::SetActive(bool active)
{
    if (active == Active())
        return;
    if (active)
        start();
    else
        stop();
}

void FfmpegCamera::SetCaptureSetting(const VideoCaptureSetting& setting)
{
    const bool wasActive = Active();
    stop();
    setting_ = setting;
    if (wasActive)
        start();
}

QImage FfmpegCamera::NewestFrame() const
{
    std::lock_guard lock(frameLock_);
    return newest_;
}

void FfmpegCamera::start()
{
    if (source_.kind == CaptureSource::Kind::None)
        throw std::runtime_error("No camera was found.");
    stop(); // a thread that ended by itself (camera unplugged) is joined before the next
    stop_ = false;
    auto session = std::make_unique<CaptureSession>(source_, setting_, &stop_);
    {
        std::lock_guard lock(frameLock_);
        newest_ = QImage(); // no frame of the previous setting outlives the restart
    }
    // Cleared before the thread exists; later it could overwrite the true that a loop ending at
    // once has set.
    finished_ = false;
    thread_ = std::thread(&FfmpegCamera::captureLoop, this, std::move(session));
}

void FfmpegCamera::stop()
{
    if (!thread_.joinable())
        return;
    stop_ = true;
    thread_.join();
}

void FfmpegCamera::captureLoop(std::unique_ptr<CaptureSession> session)
{
    while (!stop_) {
        QImage frame = session->NextFrame();
        if (frame.isNull())
            break;
        {
            std::lock_guard lock(frameLock_);
            newest_ = std::move(frame);
        }
        // If two frames come before the notice is delivered, the first finds false and queues it;
        // the second finds true and only replaces newest_.
        if (!noticePending_.exchange(true))
            QMetaObject::invokeMethod(this, &FfmpegCamera::deliverNotice, Qt::QueuedConnection);
    }
    // The session is destroyed before finished_ is set, so an inactive camera no longer holds one.
    session.reset();
    finished_ = true;
}

void FfmpegCamera::deliverNotice()
{
    // Cleared before the signal so a frame that arrives while receivers run is announced.
    noticePending_ = false;
    emit OnSampleBufferReady();
}

} // namespace platform::camera
