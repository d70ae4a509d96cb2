// Not a test: builds a show from photos and a song as a user would and saves pictures of the
// builder (for 2D and for a shape) and of the flat runner mid-transition and after, and of the
// 3D runner on each shape mid-turn (slideshow3d-*.png), into QM_SCREENSHOT_DIR. Photos come
// from QM_SCREENSHOT_PHOTOS (a folder), the song from QM_SCREENSHOT_SONG (made when unset).
//   QM_SCREENSHOT_DIR=/tmp/shots QM_SCREENSHOT_PHOTOS=/usr/share/wallpapers
//   xvfb-run -a -s "-screen 0 1600x1000x24" ./qm_slideshow_screenshots

#include "SlideShowFixture.h"

#include "MediaFixtures.h"
#include "platform/ui/ColourPicker.h"
#include "presentation/SSRun.h"
#include "presentation/SSRun2.h"
#include "presentation/slideshow/MediaSound.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImageReader>
#include <QListWidget>
#include <QMap>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVariantAnimation>

using SlideShowScreenshots = SlideShowFixture;

namespace {

void settle(int ms = 500)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

QStringList photosIn(const QString& folder, int most)
{
    QStringList found;
    QDirIterator it(folder, {"*.jpg", "*.jpeg", "*.png"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    found.sort();
    // The largest version of each wallpaper: one per folder under the given one.
    QMap<QString, QString> largest;
    for (const QString& f : found) {
        const QString key = QDir(folder).relativeFilePath(f).section('/', 0, 0);
        if (!largest.contains(key) ||
            QImageReader(f).size().width() > QImageReader(largest[key]).size().width())
            largest[key] = f;
    }
    QStringList chosen = largest.values();
    if (chosen.size() > most)
        chosen = chosen.mid(0, most);
    return chosen;
}

} // namespace

TEST_F(SlideShowScreenshots, BuilderAndRunner)
{
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    ASSERT_FALSE(out.isEmpty()) << "set QM_SCREENSHOT_DIR to the folder for the pictures";
    const QStringList photos = photosIn(qEnvironmentVariable("QM_SCREENSHOT_PHOTOS"), 5);
    ASSERT_FALSE(photos.isEmpty()) << "set QM_SCREENSHOT_PHOTOS to a folder of photos";
    QString song = qEnvironmentVariable("QM_SCREENSHOT_SONG");
    if (song.isEmpty())
        song = mediatest::makeMedia("Evening Song.mp3",
                                    {"-f", "lavfi", "-i", "sine=frequency=330:duration=20"});
    mediatest::useDummyAudio();

    TSldShow1& w = openBuilder();
    w.resize(1240, 780);
    w.SSNewBtnClick();
    w.Edit11->setText("Summer's End");
    w.Edit12->setText("Walks by the sea and in the hills");
    w.TSSaveBtnClick();
    w.ListBox4->setCurrentItem(w.ListBox4->findItems("FadeTransition", Qt::MatchExactly)[0]);
    addFiles(w, photos + QStringList{song});
    w.SSNewBtnClick(); // back to the show list
    w.RDSSSIZE2->setChecked(true);
    w.SSOUTSPINF->setValue(8);
    w.SSINNSPINF->setValue(3);
    w.INNERFRAM_CLR = qRgb(250, 240, 210);
    w.OUTERFRAM_CLR = qRgb(120, 70, 30);
    w.BACKGRND_CLR = qRgb(20, 20, 24);
    const auto nodes = children(w);
    ASSERT_GE(nodes.size(), 2);
    select(w, nodes[1]);
    w.TreeView2Click();
    settle();
    w.grab().save(out + "/slideshow-builder.png");

    TSSRun1 r(w.runSettings(), std::make_unique<presentation::slideshow::MediaSound>());
    r.show();
    settle(800);
    r.grab().save(out + "/slideshow-run-first.png");
    r.Timer1Timer();
    r.TransitionAni->pause();
    r.TransitionAni->setCurrentTime(1400);
    settle(300);
    r.grab().save(out + "/slideshow-run-transition.png");
    r.TransitionAni->setCurrentTime(3000);
    settle(300);
    r.grab().save(out + "/slideshow-run-after.png");
    r.close();
    for (const char* name : {"slideshow-builder", "slideshow-run-first", "slideshow-run-transition",
                             "slideshow-run-after"})
        EXPECT_TRUE(QFileInfo::exists(out + "/" + name + ".png")) << name;
}

// The 3D runner on each shape, mid-turn, and the cube in the middle of a transition.
TEST_F(SlideShowScreenshots, ThreeDRunnerOnEachShape)
{
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    ASSERT_FALSE(out.isEmpty()) << "set QM_SCREENSHOT_DIR to the folder for the pictures";
    const QStringList photos = photosIn(qEnvironmentVariable("QM_SCREENSHOT_PHOTOS"), 3);
    ASSERT_FALSE(photos.isEmpty()) << "set QM_SCREENSHOT_PHOTOS to a folder of photos";
    mediatest::useDummyAudio();

    TSldShow1& w = openBuilder();
    w.SSNewBtnClick();
    w.Edit11->setText("Turning");
    w.TSSaveBtnClick();
    w.ListBox4->setCurrentItem(w.ListBox4->findItems("FadeTransition", Qt::MatchExactly)[0]);
    addFiles(w, photos);
    w.RDSSSIZE1->setChecked(true);
    w.ColorPicker1->setColor(qRgb(28, 30, 40));
    const auto nodes = children(w);
    ASSERT_FALSE(nodes.isEmpty());
    select(w, nodes[0]);
    w.RDCUBE->setChecked(true); // the builder as it stands for a shape
    settle(100);
    w.grab().save(out + "/slideshow-builder-cube.png");
    const std::pair<QRadioButton*, const char*> shapes[] = {{w.RDCUBE, "cube"},
                                                            {w.RDSPHERE, "sphere"},
                                                            {w.RDTRIANGLE, "cone"},
                                                            {w.RDCYLNDR, "cylinder"},
                                                            {w.RDPLANE, "plane"}};
    for (const auto& [button, name] : shapes) {
        button->setChecked(true);
        TSLSRun2 r(w.run3DSettings(), std::make_unique<presentation::slideshow::MediaSound>());
        r.show();
        settle(300);
        r.shapeAnimation()->pause();
        r.shapeAnimation()->setCurrentTime(2000); // 36 degrees into the turn
        settle(300);
        const QString file = out + "/slideshow3d-" + name + ".png";
        r.grab().save(file);
        EXPECT_TRUE(QFileInfo::exists(file)) << name;
        if (button == w.RDCUBE) {
            r.Timer1Timer();
            r.TransitionAni->pause();
            r.TransitionAni->setCurrentTime(1400);
            settle(300);
            r.grab().save(out + "/slideshow3d-cube-transition.png");
        }
        r.close();
    }
}
