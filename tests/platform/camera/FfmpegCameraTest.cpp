#include "platform/camera/FfmpegCamera.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform::camera;

namespace {

const VideoCaptureSetting kSmall{320, 240, 30};
const VideoCaptureSetting kTiny{160, 120, 15};

// Waits (bounded) for a notice that finds a frame; the frame, or a null image on timeout.
QImage waitForFrame(TCameraComponent& camera)
{
    QSignalSpy spy(&camera, &TCameraComponent::OnSampleBufferReady);
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (spy.wait(int(deadline.remainingTime())) && !camera.NewestFrame().isNull())
            return camera.NewestFrame();
    }
    return {};
}

// Polls the newest frame without running the event loop until `count` distinct frames were
// seen, so notices can only pile up in the queue meanwhile. False on timeout.
bool seeFramesWithoutEventLoop(const TCameraComponent& camera, int count, QImage* first)
{
    QImage last;
    int seen = 0;
    const QDeadlineTimer deadline(20000);
    while (seen < count && !deadline.hasExpired()) {
        const QImage frame = camera.NewestFrame();
        if (!frame.isNull() && frame != last) {
            if (seen++ == 0)
                *first = frame;
            last = frame;
        }
        QThread::msleep(2);
    }
    return seen == count;
}

std::unique_ptr<FfmpegCamera> testCamera(const VideoCaptureSetting& setting)
{
    auto camera = FfmpegCamera::ForTestSource();
    camera->SetCaptureSetting(setting);
    return camera;
}

bool deviceLibraryLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libavdevice.so");
}

} // namespace

// First in this file, so that no camera has started in this process before it.
TEST(FfmpegCamera, TheDeviceLibraryIsLoadedWhenACameraFirstStarts)
{
    EXPECT_FALSE(deviceLibraryLoaded());
    const auto camera = testCamera(kTiny);
    EXPECT_FALSE(deviceLibraryLoaded());
    camera->SetActive(true);
    ASSERT_FALSE(waitForFrame(*camera).isNull());
    EXPECT_TRUE(deviceLibraryLoaded());
}

TEST(FfmpegCamera, TestSourceOffersFixedSettingsAndAppliesTheFirst)
{
    const auto camera = FfmpegCamera::ForTestSource();
    EXPECT_EQ(camera->GetDefaultCanvasCaptureSettings(), FfmpegCamera::TestSourceSettings());
    EXPECT_EQ(camera->GetDefaultCanvasCaptureSettings(),
              SortSettings(FfmpegCamera::TestSourceSettings()));
    EXPECT_EQ(camera->CaptureSetting(), FfmpegCamera::TestSourceSettings().first());
    EXPECT_FALSE(camera->Active());
    EXPECT_TRUE(camera->NewestFrame().isNull());
}

TEST(FfmpegCamera, StartDeliversRgb32FramesOfTheChosenSizeOnTheOwningThread)
{
    const auto camera = testCamera(kSmall);
    QThread* noticeThread = nullptr;
    QObject::connect(camera.get(), &TCameraComponent::OnSampleBufferReady,
                     [&] { noticeThread = QThread::currentThread(); });
    camera->SetActive(true);
    EXPECT_TRUE(camera->Active());

    const QImage frame = waitForFrame(*camera);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(noticeThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(frame.size(), QSize(320, 240));
    EXPECT_EQ(frame.format(), QImage::Format_RGB32);
    // testsrc2 is colourful: the conversion produced a picture, not a blank buffer.
    EXPECT_NE(frame.pixel(10, 10), frame.pixel(300, 200));

    QImage bitmap;
    ASSERT_TRUE(camera->SampleBufferToBitmap(bitmap, true));
    EXPECT_EQ(bitmap.size(), QSize(320, 240));
    QImage fixed(40, 30, QImage::Format_RGB32);
    ASSERT_TRUE(camera->SampleBufferToBitmap(fixed, false));
    EXPECT_EQ(fixed.size(), QSize(40, 30));
}

TEST(FfmpegCamera, SlowReceiverGetsOnePendingNoticeAndTheNewestFrame)
{
    const auto camera = testCamera(kSmall);
    camera->SetActive(true);
    ASSERT_FALSE(waitForFrame(*camera).isNull());

    // The receiver is busy while several frames are captured.
    QImage first;
    ASSERT_TRUE(seeFramesWithoutEventLoop(*camera, 6, &first));

    // Deliver only what was queued before this call: one notice, however many frames came.
    QSignalSpy spy(camera.get(), &TCameraComponent::OnSampleBufferReady);
    QCoreApplication::sendPostedEvents(camera.get(), QEvent::MetaCall);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_NE(camera->NewestFrame(), first);
}

TEST(FfmpegCamera, StartTwiceStopRepeatedlyAndStopJoins)
{
    const auto camera = testCamera(kTiny);
    for (int round = 0; round < 4; ++round) {
        camera->SetActive(true);
        camera->SetActive(true);
        EXPECT_TRUE(camera->Active());
        ASSERT_FALSE(waitForFrame(*camera).isNull()) << "round " << round;
        camera->SetActive(false);
        EXPECT_FALSE(camera->Active());
        // Joined: nothing writes the frame any more.
        const QImage stopped = camera->NewestFrame();
        QThread::msleep(150);
        EXPECT_EQ(camera->NewestFrame(), stopped) << "round " << round;
        camera->SetActive(false);
        EXPECT_FALSE(camera->Active());
    }
}

TEST(FfmpegCamera, DestroyedWhileRunningWithANoticePending)
{
    auto camera = testCamera(kTiny);
    camera->SetActive(true);
    QImage first;
    ASSERT_TRUE(seeFramesWithoutEventLoop(*camera, 2, &first));
    camera.reset();
    // The queued notice went with the camera.
    QCoreApplication::sendPostedEvents();
    SUCCEED();
}

TEST(FfmpegCamera, SettingChangeKeepsRunningStateAndUsesTheNewSize)
{
    const auto camera = testCamera(kSmall);
    camera->SetActive(true);
    ASSERT_EQ(waitForFrame(*camera).size(), QSize(320, 240));

    camera->SetCaptureSetting(kTiny);
    EXPECT_TRUE(camera->Active());
    EXPECT_EQ(camera->CaptureSetting(), kTiny);
    EXPECT_EQ(waitForFrame(*camera).size(), QSize(160, 120));

    camera->SetActive(false);
    camera->SetCaptureSetting(kSmall);
    EXPECT_FALSE(camera->Active());
    camera->SetActive(true);
    EXPECT_EQ(waitForFrame(*camera).size(), QSize(320, 240));
}

TEST(FfmpegCamera, NoCameraHasNoSettingsAndStartSaysSo)
{
    FfmpegCamera camera(CaptureSource{}, {});
    EXPECT_TRUE(camera.GetDefaultCanvasCaptureSettings().isEmpty());
    try {
        camera.SetActive(true);
        FAIL() << "started without a camera";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No camera was found.");
    }
    EXPECT_FALSE(camera.Active());
}

TEST(FfmpegCamera, DeviceThatCannotBeOpenedFailsClearly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing device and a folder where a device is expected.
    for (const QString& path : {dir.filePath("video7"), dir.path()}) {
        const auto camera = FfmpegCamera::ForDevice(path);
        EXPECT_TRUE(camera->GetDefaultCanvasCaptureSettings().isEmpty()) << path.toStdString();
        try {
            camera->SetActive(true);
            FAIL() << "opened " << path.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("The camera could not be opened: "))
                << e.what();
        }
        EXPECT_FALSE(camera->Active());
        // The failure left it usable: a later start fails the same way, nothing hangs.
        EXPECT_THROW(camera->SetActive(true), std::runtime_error);
    }
}
