/*
 * Drives the player, the editor and the camera window through one scripted session and grabs four
 * pictures on the way. Waiting means running the event loop for fixed times, so the order of
 * clicks and pauses decides what each picture shows. The checks cover the output folder's setting
 * and the four files' existence, not how the pictures look.
 */
#include "AppFixture.h"
#include "MediaFixtures.h"

#include "platform/camera/FfmpegCamera.h"
#include "platform/media/MediaEngine.h"
#include "presentation/CameraWin.h"
#include "presentation/MediaPlay.h"
#include "presentation/PictEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QToolButton>

// Saves pictures of the media player, the editor after a capture and the camera window into
// QM_SCREENSHOT_DIR, for a person to look at.
using PlayerScreenshots = AppFixture;

namespace {

// Keeps handling events until ms have passed, so timers and repaints go on during the wait; a
// plain sleep would freeze them.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

TEST_F(PlayerScreenshots, PlayerEditorAndCamera)
{
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    ASSERT_FALSE(out.isEmpty()) << "set QM_SCREENSHOT_DIR to the folder for the pictures";
    mediatest::useDummyAudio();
    QStringList films;
    for (const char* name : {"first.mp4", "second.mov", "third.flv"})
        films << mediatest::makeMedia(
            name, {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=3", "-f", "lavfi",
                   "-i", "sine=frequency=440:duration=3", "-shortest"});
    TVimbrel1& m = start();
    m.show();
    TMediaPlay1& p = *MediaPlay1;
    p.resize(640, 520);
    p.show();
    // The answer to the file dialog must be queued before the click that asks for it.
    dialogs.script.files.push_back(films);
    p.VidOpnBtn->click();
    settle(1200);
    p.SlowBtn->click();
    settle(1000);
    p.FastBtn->click();
    settle(1000);
    p.StopBtn->click();
    p.StepFrwdBtn->click();
    settle(500);
    p.grab().save(out + "/player.png");
    p.CaptureBtn->click();
    settle(500);
    PictEdit1->grab().save(out + "/editor-after-capture.png");

    TCameraWin1& c = *CameraWin1;
    c.SetCamera(platform::camera::FfmpegCamera::ForTestSource());
    c.show();
    c.CMBRES->setCurrentIndex(1); // 640 x 480
    c.StrtStpBtn->click();
    settle(1500);
    c.AddThmbBtn->click();
    settle(700);
    c.AddThmbBtn->click();
    settle(1100);
    c.AddThmbBtn->click();
    settle(500);
    c.grab().save(out + "/camera.png");
    c.SelctBtn->click();
    settle(500);
    PictEdit1->grab().save(out + "/editor-after-select.png");
    c.StrtStpBtn->click();
    // save() reports a failed write by its return value alone, so the files themselves are looked
    // for here.
    for (const char* name : {"player", "editor-after-capture", "camera", "editor-after-select"})
        EXPECT_TRUE(QFileInfo::exists(out + "/" + name + ".png")) << name;
}
