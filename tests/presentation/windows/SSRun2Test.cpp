// The 3D runner over real slide files and Mesa's OpenGL under Xvfb: steps driven by calling
// its timer handler, the transition and the shape by moving their animations, frames read
// back from the card.

#include "SlideShowFixture.h"

#include "platform/gl/View3D.h"
#include "platform/ui/ColourPicker.h"
#include "presentation/SSRun2.h"
#include "presentation/slideshow/ShowBuilder.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

using platform::TClientDataSet;
using namespace presentation::slideshow;

namespace {

// Makes no sound and keeps what the tests look at: the paths opened and whether it was last told
// to play or stop.
class FakePlayer : public SoundPlayer {
public:
    void open(const QString& path) override { opened << path; }
    void play() override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() const override { return playing; }
    qint64 position() const override { return 0; }
    qint64 duration() const override { return 0; }
    QStringList opened;
    bool playing = false;
};

struct SlideSpec {
    QColor colour;
    QString effect;
};

class SSRun2Test : public ::testing::Test {
protected:
    // The tables are created inside the show folder, so it has to exist before a test writes one.
    SSRun2Test() { QDir(data.path()).mkpath(catalogue::kShowFolder); }

    QString showFile(const char* name) const
    {
        return catalogue::showFilePath(data.path(), QString::fromLatin1(name));
    }
    // Writes the slide file with one row per entry, named /gone/0.jpg, /gone/1.jpg and so on. No
    // picture is put at those paths, so what the runner shows has to come from the row. The time
    // is text with a leading space, which the runner must still read as 5.
    void writeSlides(const QList<SlideSpec>& slides, const QString& time = " 5")
    {
        TClientDataSet t;
        catalogue::defineSlideTable(t);
        t.SetFileName(showFile(catalogue::kSlideFile));
        t.CreateDataSet();
        int n = 0;
        for (const SlideSpec& s : slides) {
            QImage img(640, 360, QImage::Format_RGB32);
            img.fill(s.colour);
            storeSlide(t, "Show", QString("/gone/%1.jpg").arg(n++), {time, s.effect}, img,
                       QDateTime::currentDateTime());
        }
        t.Close();
    }
    void writeSounds(const QStringList& paths)
    {
        TClientDataSet t;
        catalogue::defineSoundTable(t);
        t.SetFileName(showFile(catalogue::kSoundFile));
        t.CreateDataSet();
        for (const QString& p : paths)
            storeSound(t, "Show", p, QDateTime::currentDateTime());
        t.Close();
    }
    // A step of 1 gives the window of half the screen and 0 the whole screen. The blue background
    // differs from the red and green slides, so a frame read back shows which is which. The runner
    // gets a pointer to the fixture's flag, which must outlive it.
    Show3DSettings settings(Shape3D shape, int step = 1, bool stretch = false,
                            const QString& movement = "RotationAngle.Y")
    {
        Show3DSettings s;
        s.run.slideFile = showFile(catalogue::kSlideFile);
        s.run.soundFile = showFile(catalogue::kSoundFile);
        s.run.show = "Show";
        s.run.sizeStep = step;
        s.run.stretch = stretch;
        s.run.backColor = qRgb(0, 0, 255);
        s.run.runnerFlag = &runnerFlag;
        s.shape = shape;
        s.movement = movement;
        return s;
    }
    // The runner takes over the fake player, and fake_ merely looks at it, so it may be used as
    // long as the runner exists. A second call points it at the new player.
    std::unique_ptr<TSLSRun2> runner(const Show3DSettings& s)
    {
        auto fake = std::make_unique<FakePlayer>();
        fake_ = fake.get();
        auto r = std::make_unique<TSLSRun2>(s, std::move(fake));
        r->show();
        return r;
    }
    // A notice nobody expected fails the test. A test that does expect one has to clear the script
    // before it ends.
    void TearDown() override
    {
        EXPECT_TRUE(dialogs.script.notices().isEmpty())
            << dialogs.script.notices().join("\n").toStdString();
    }

    platform::ui::ScopedDialogs dialogs;
    qmtest::DataFolder data;
    bool runnerFlag = false;
    FakePlayer* fake_ = nullptr;
};

QRgb centreOf(const QImage& img)
{
    return img.pixel(img.width() / 2, img.height() / 2);
}

// Sent straight to the widget and handled before this returns, so the result does not hang on
// keyboard focus or a turn of the event loop.
void press(QWidget& w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// One frame drawn by the card and read back.
QImage frameOf(TSLSRun2& r)
{
    // The view cannot draw before its window is exposed, so the frame is asked for after that.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&r));
    return r.Layer3D2->frame();
}

} // namespace

// The cone at 50 %: an 800 x 450 window at (400, 250), the cone inside the layer, turning
// about Y once in 20 s; the first slide a second longer than on the flat runner.
TEST_F(SSRun2Test, TheConeAtHalfTheScreen)
{
    writeSlides({{Qt::red, ""}, {Qt::green, ""}});
    writeSounds({"/m/a.mp3"});
    auto r = runner(settings(Shape3D::Cone, 1));
    EXPECT_TRUE(runnerFlag);
    EXPECT_EQ(r->geometry(), QRect(400, 250, 800, 450));
    EXPECT_EQ(r->windowTitle(), "Show - /gone/0.jpg");
    // The stored time is 5 seconds, but the first slide stays for 10 and the next, checked below,
    // for 8.
    EXPECT_EQ(r->Timer1->interval(), 10000);
    EXPECT_EQ(r->NUM_SECS, 5);
    EXPECT_EQ(fake_->opened, QStringList{"/m/a.mp3"});
    EXPECT_EQ(r->MEDIACOUNT, 1);
    EXPECT_EQ(r->scene().shape(), Shape3D::Cone);
    EXPECT_EQ(r->scene().pose().position, QVector3D(-1, -1.6f, 0));
    EXPECT_EQ(r->scene().pose().size, QVector3D(13, 12.5f, 13));

    QVariantAnimation* turn = r->FloatAnimation3;
    EXPECT_EQ(r->shapeAnimation(), turn);
    EXPECT_EQ(turn->state(), QAbstractAnimation::Running);
    EXPECT_EQ(r->FloatAnimation1->state(), QAbstractAnimation::Stopped) << "only the cone's";
    EXPECT_EQ(turn->duration(), 20000);
    EXPECT_EQ(turn->loopCount(), -1);
    // Setting the time moves the animation at once, without waiting: 5000 of 20000 ms is a quarter
    // turn, 90 degrees.
    turn->setCurrentTime(5000);
    EXPECT_FLOAT_EQ(r->scene().pose().rotation.y(), 90);

    r->Timer1Timer();
    EXPECT_EQ(r->windowTitle(), "Show - /gone/1.jpg");
    EXPECT_EQ(r->Timer1->interval(), 8000);
    // Closing has to end everything the show started: the flag, the music and the turning. The
    // runner is still owned by r, so it can be examined after it has closed.
    press(*r, Qt::Key_Escape);
    EXPECT_FALSE(r->isVisible());
    EXPECT_FALSE(runnerFlag);
    EXPECT_FALSE(fake_->playing);
    EXPECT_EQ(turn->state(), QAbstractAnimation::Stopped);
}

TEST_F(SSRun2Test, TheCubeWithStretchPhotoFillsTheWholeScreen)
{
    writeSlides({{Qt::red, ""}});
    auto r = runner(settings(Shape3D::Cube, 0, true));
    EXPECT_EQ(r->geometry(), QRect(0, 0, 1600, 900));
    EXPECT_EQ(r->scene().pose().position, QVector3D(-0.25f, -1.5f, 0));
    EXPECT_FLOAT_EQ(r->scene().pose().rotation.x(), kCubeTilt);
}

// "Scale.X" runs from 0 to 360 and starts again; the plane turns once and stays at 360.
TEST_F(SSRun2Test, TheMovementLoopsExceptThePlanes)
{
    writeSlides({{Qt::red, ""}});
    {
        // The inner block destroys the first runner before the second one opens the same slide
        // file and uses the same flag.
        auto r = runner(settings(Shape3D::Sphere, 1, false, "Scale.X"));
        QVariantAnimation* a = r->FloatAnimation2;
        // Half of the 20 seconds gives 180. At 25 seconds the second round is 5 seconds old, so
        // the value is 360 * 5 / 20 = 90. The rotation stays at 0 because this movement changes
        // the scale alone.
        a->setCurrentTime(10000);
        EXPECT_FLOAT_EQ(r->scene().pose().scale.x(), 180);
        a->setCurrentTime(25000);
        EXPECT_EQ(a->state(), QAbstractAnimation::Running);
        EXPECT_FLOAT_EQ(r->scene().pose().scale.x(), 90);
        EXPECT_FLOAT_EQ(r->scene().pose().rotation.y(), 0);
    }
    auto r = runner(settings(Shape3D::Plane));
    QVariantAnimation* a = r->FloatAnimation5;
    EXPECT_EQ(a->loopCount(), 1);
    // Reaching the end of a single round stops the animation by itself and leaves the last value
    // in place.
    a->setCurrentTime(20000);
    EXPECT_EQ(a->state(), QAbstractAnimation::Stopped);
    EXPECT_FLOAT_EQ(r->scene().pose().rotation.y(), 360);
}

// Slide A has an effect, B none: B comes in through A's effect. The first slide itself comes
// without a transition.
TEST_F(SSRun2Test, ASlideWithoutAnEffectEntersThroughTheLastOne)
{
    writeSlides({{Qt::red, "FadeTransition"}, {Qt::green, ""}, {Qt::blue, "NoSuchTransition"}});
    auto r = runner(settings(Shape3D::Cylinder));
    EXPECT_EQ(centreOf(r->TextureMaterialSource1), QColor(Qt::red).rgb());
    EXPECT_EQ(r->TransitionAni->state(), QAbstractAnimation::Stopped) << "none for the first";

    // Calling the timer's handler moves to the next slide at once, so no test waits for the real
    // interval.
    r->Timer1Timer();
    EXPECT_EQ(r->transitionName(), "FadeTransition");
    EXPECT_EQ(r->TransitionAni->state(), QAbstractAnimation::Running);
    EXPECT_EQ(r->TransitionAni->duration(), 3000);
    EXPECT_EQ(centreOf(r->TextureMaterialSource1), QColor(Qt::red).rgb())
        << "the outgoing picture first, never a flash of the incoming one";
    // Halfway through the 3000 ms the bar stands at 50, and red (255, 0, 0) fading to green (0,
    // 255, 0) has about 128 of each.
    r->TransitionAni->setCurrentTime(1500);
    EXPECT_EQ(r->TrackBar1->value(), 50);
    const QColor mid = r->TextureMaterialSource1.pixelColor(320, 180);
    EXPECT_NEAR(mid.red(), 128, 3);
    EXPECT_NEAR(mid.green(), 128, 3);
    r->TransitionAni->setCurrentTime(3000);
    EXPECT_EQ(centreOf(r->TextureMaterialSource1), QColor(Qt::green).rgb());

    r->Timer1Timer(); // an unknown name counts as none: through Fade again
    EXPECT_EQ(r->transitionName(), "FadeTransition");
    EXPECT_EQ(r->TransitionAni->state(), QAbstractAnimation::Running);
    r->TransitionAni->setCurrentTime(3000);
    EXPECT_EQ(centreOf(r->TextureMaterialSource1), QColor(Qt::blue).rgb());
    EXPECT_FALSE(r->CLOSE_FLG);
    r->Timer1Timer(); // the last slide again, and the end
    EXPECT_TRUE(r->CLOSE_FLG);
}

// No effect in the whole show: each slide is put on the shape at once.
TEST_F(SSRun2Test, WithoutAnyEffectTheNextPictureIsShownAtOnce)
{
    // The second effect is a single space, which must count as none just like an empty text.
    writeSlides({{Qt::red, ""}, {Qt::green, " "}});
    auto r = runner(settings(Shape3D::Cube));
    r->Timer1Timer();
    EXPECT_TRUE(r->transitionName().isEmpty());
    EXPECT_EQ(r->TransitionAni->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(centreOf(r->TextureMaterialSource1), QColor(Qt::green).rgb());
    r->Timer1Timer();
    EXPECT_TRUE(r->CLOSE_FLG);
    // Once CLOSE_FLG is set, an ordinary key closes the window too, not just Escape.
    press(*r, Qt::Key_A);
    EXPECT_FALSE(r->isVisible());
}

// One frame from Mesa's software renderer, read back: the slide's colour in the middle of the
// shape, the show's background in a corner; a transition rewrites the same texture.
TEST_F(SSRun2Test, AFrameFromTheCardShowsTheSlideOnTheBackground)
{
    // The first slide enters without a transition and gives a still frame; the second brings the
    // fade that has to be written into the existing texture.
    writeSlides({{Qt::red, ""}, {Qt::green, "FadeTransition"}});
    auto r = runner(settings(Shape3D::Cube));
    QImage frame = frameOf(*r);
    ASSERT_FALSE(frame.isNull());
    // The window is measured in logical pixels and the frame in device pixels, hence the ratio.
    EXPECT_EQ(frame.size(), QSize(800, 450) * r->devicePixelRatio());
    EXPECT_EQ(centreOf(frame), QColor(Qt::red).rgb());
    EXPECT_EQ(frame.pixel(2, 2), qRgb(0, 0, 255));
    EXPECT_EQ(frame.pixel(frame.width() - 3, frame.height() - 3), qRgb(0, 0, 255));
    const QSize texture = r->Layer3D2->textureSize();
    EXPECT_TRUE(texture.width() <= 800 && texture.height() <= 450) << "at most the window";
    EXPECT_LE(texture.width(), r->Layer3D2->textureLimit());
    // Noted before the transition and compared after it, so a texture allocated for a later
    // picture would show up as a higher count.
    const int allocations = r->Layer3D2->textureAllocations();

    r->Timer1Timer();
    r->TransitionAni->setCurrentTime(1500);
    frame = frameOf(*r);
    const QColor mid = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    // One step more tolerance than in the test on the image in memory, as this colour has been
    // through the renderer.
    EXPECT_NEAR(mid.red(), 128, 4);
    EXPECT_NEAR(mid.green(), 128, 4);
    r->TransitionAni->setCurrentTime(3000);
    frame = frameOf(*r);
    EXPECT_EQ(centreOf(frame), QColor(Qt::green).rgb());
    EXPECT_EQ(r->Layer3D2->textureAllocations(), allocations) << "written in place";
}

// A display without OpenGL: a clear message and the runner closes, without starting the show.
// Run in a child process whose display offers no OpenGL at all.
TEST_F(SSRun2Test, WithoutOpenGLItSaysSoAndCloses)
{
    // This test runs itself: the parent sets the variable and starts the same program for this one
    // test, and the child takes this branch. A new process is needed because Qt sets up its OpenGL
    // integration when the application starts.
    if (qEnvironmentVariableIsSet("QM_TEST_NO_OPENGL")) {
        EXPECT_FALSE(platform::gl::view3DProblem().isEmpty());
        writeSlides({{Qt::red, ""}});
        writeSounds({"/m/a.mp3"});
        auto r = runner(settings(Shape3D::Sphere));
        EXPECT_EQ(r->Layer3D2, nullptr) << "no OpenGL view is even tried";
        // The window closes from the event loop and not inside the constructor, so the test waits
        // for it, for up to five seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !r->isVisible(); }, 5000));
        EXPECT_FALSE(runnerFlag);
        EXPECT_TRUE(fake_->opened.isEmpty()) << "no music either";
        const QStringList notices = dialogs.script.notices();
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].contains("OpenGL")) << notices[0].toStdString();
        EXPECT_TRUE(notices[0].contains("Choose 2D")) << notices[0].toStdString();
        // The expected notice is removed here, or TearDown() would count it as a failure.
        dialogs.script.calls.clear();
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QM_TEST_NO_OPENGL", "1");
    // Qt's X11 plugin reads this at start-up; "none" leaves it without GLX or EGL.
    env.insert("QT_XCB_GL_INTEGRATION", "none");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=SSRun2Test.WithoutOpenGLItSaysSoAndCloses"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The exit code is not enough: a filter that matches no test can also end with 0, so the
    // output must report the one that passed.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

namespace {
class Builder3DTest : public SlideShowFixture {};
} // namespace

// Run with a shape chosen runs the 3D runner with the builder's shape, size, movement and
// colour picker colour, and SLIDESHOW2_FLG while it runs.
TEST_F(Builder3DTest, RunOnAShapeRunsTheThreeDRunner)
{
    TSldShow1& w = openBuilder();
    newShow(w);
    QImage img(320, 180, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(file("a.png")));
    addFiles(w, {file("a.png")});
    select(w, children(w).value(0));
    w.RDTRIANGLE->setChecked(true);
    w.RDSSSIZE1->setChecked(true);
    // Row 7 is the movement "Scale.X" and RDTRIANGLE the cone, as the checks inside the timer
    // show.
    w.ListBox1->setCurrentRow(7);
    w.ColorPicker1->setColor(qRgb(10, 200, 30));
    w.MakeSoundPlayer = [] { return std::make_unique<FakePlayer>(); };
    bool seen = false;
    // SSRunBtnClick() does not return until the show has closed, so the checks are queued
    // beforehand and run from its event loop. The Escape at their end lets it return. A failed
    // ASSERT leaves just the lambda, so `seen` tells whether the runner was there at all.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(SLSRun2, nullptr);
        seen = true;
        EXPECT_TRUE(w.SLIDESHOW2_FLG);
        EXPECT_EQ(SLSRun2->scene().shape(), Shape3D::Cone);
        EXPECT_EQ(SLSRun2->scene().movement(), "Scale.X");
        EXPECT_EQ(SLSRun2->geometry(), QRect(400, 250, 800, 450));
        EXPECT_EQ(SLSRun2->Layer3D2->background(), QColor(w.ColorPicker1->color()));
        // Were the two colours equal, the check above could not tell which of them the runner had
        // been given.
        EXPECT_NE(QColor(w.ColorPicker1->color()), QColor(w.BACKGRND_CLR));
        EXPECT_TRUE(SLSRun2->windowTitle().endsWith(file("a.png")));
        press(*SLSRun2, Qt::Key_Escape);
    });
    w.SSRunBtnClick();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(w.SLIDESHOW2_FLG);
    // An object handed to deleteLater() goes when such an event is delivered, and no event loop
    // runs here, so the delivery is forced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SLSRun2, nullptr) << "released when it closes";
}
