// The flat runner over real slide and sound files: steps driven by calling its timer handler,
// the transition by moving its animation, music through a fake player or the real one.

#include "SlideShowFixture.h"

#include "MediaFixtures.h"
#include "platform/ui/ImageView.h"
#include "presentation/SSRun.h"
#include "presentation/slideshow/MediaSound.h"
#include "presentation/slideshow/ShowBuilder.h"

#include <QKeyEvent>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

using platform::TClientDataSet;
using namespace presentation::slideshow;

namespace {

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

class SSRunTest : public ::testing::Test {
protected:
    SSRunTest() { QDir(data.path()).mkpath(catalogue::kShowFolder); }

    QString showFile(const char* name) const
    {
        return catalogue::showFilePath(data.path(), QString::fromLatin1(name));
    }

    // Slides of one colour each, stored as the builder stores them.
    void writeSlides(const QList<QColor>& colours, const QString& time, const QString& effect)
    {
        TClientDataSet t;
        catalogue::defineSlideTable(t);
        t.SetFileName(showFile(catalogue::kSlideFile));
        t.CreateDataSet();
        int n = 0;
        for (const QColor& c : colours) {
            QImage img(800, 450, QImage::Format_RGB32);
            img.fill(c);
            storeSlide(t, "Show", QString("/gone/%1.jpg").arg(n++), {time, effect}, img,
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
    SlideRunSettings settings()
    {
        SlideRunSettings s;
        s.slideFile = showFile(catalogue::kSlideFile);
        s.soundFile = showFile(catalogue::kSoundFile);
        s.show = "Show";
        s.sizeStep = 2;
        s.backColor = qRgb(0, 0, 0);
        s.outerColor = qRgb(255, 255, 0);
        s.innerColor = qRgb(0, 0, 255);
        s.outerWidth = 4;
        s.innerWidth = 2;
        s.runnerFlag = &runnerFlag;
        return s;
    }
    std::unique_ptr<TSSRun1> runner(SoundPlayer** player = nullptr, bool stretch = false)
    {
        auto fake = std::make_unique<FakePlayer>();
        fake_ = fake.get();
        if (player)
            *player = fake.get();
        SlideRunSettings s = settings();
        s.stretch = stretch;
        auto r = std::make_unique<TSSRun1>(s, std::move(fake));
        r->show();
        return r;
    }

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

QRgb centre(const TSSRun1& r)
{
    const QImage& img = r.Image1->image();
    return img.pixel(img.width() / 2, img.height() / 2);
}

void press(QWidget& w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

} // namespace

TEST_F(SSRunTest, ThreeSlidesWithATransitionAndFramesThenTheEnd)
{
    writeSlides({Qt::red, Qt::green, Qt::blue}, " 5", "FadeTransition");
    auto r = runner();
    EXPECT_TRUE(runnerFlag);
    EXPECT_EQ(r->geometry(), QRect(80, 80, 1200, 675)) << "75 % of the screen";
    EXPECT_EQ(r->ExitBtn->pos(), QPoint(1200 - 35, 675 - 35));
    EXPECT_EQ(r->Timer1->interval(), 9000);
    EXPECT_EQ(r->NUM_SECS, 5);
    EXPECT_EQ(centre(*r), QColor(Qt::red).rgb());
    EXPECT_LE(r->Image1->image().width(), 1200) << "pictures at most window-sized";

    r->Timer1Timer();
    EXPECT_EQ(r->transitionName(), "FadeTransition");
    EXPECT_EQ(r->Timer1->interval(), 8000);
    EXPECT_EQ(r->TransitionAni->state(), QAbstractAnimation::Running);
    EXPECT_EQ(r->TransitionAni->duration(), 3000);
    r->TransitionAni->setCurrentTime(1500);
    EXPECT_EQ(r->TrackBar1->value(), 50);
    const QImage mid = r->Image1->image();
    const QColor c = mid.pixelColor(mid.width() / 2, mid.height() / 2);
    EXPECT_NEAR(c.red(), 128, 3);
    EXPECT_NEAR(c.green(), 128, 3);
    EXPECT_EQ(mid.pixel(0, mid.height() / 2), qRgb(255, 255, 0)) << "outer frame";
    EXPECT_EQ(mid.pixel(4, mid.height() / 2), qRgb(0, 0, 255)) << "inner frame";
    r->TransitionAni->setCurrentTime(3000);
    EXPECT_EQ(centre(*r), QColor(Qt::green).rgb());

    r->Timer1Timer();
    EXPECT_FALSE(r->CLOSE_FLG);
    press(*r, Qt::Key_A); // keys do nothing while the show runs
    EXPECT_TRUE(r->isVisible());
    r->Timer1Timer(); // the last slide again, and the end
    EXPECT_TRUE(r->CLOSE_FLG);
    EXPECT_TRUE(r->isVisible());
    press(*r, Qt::Key_A);
    EXPECT_FALSE(r->isVisible());
    EXPECT_FALSE(runnerFlag);
}

// A frame at every step of the animation, not only when the bar's whole number changes (101
// frames in 3 s at most); the bar still shows the progress as 0 to 100.
TEST_F(SSRunTest, EveryAnimationStepIsAFrameWhileTheBarShowsWholeNumbers)
{
    writeSlides({Qt::red, Qt::green}, " 5", "FadeTransition");
    auto r = runner();
    r->Timer1Timer();
    ASSERT_EQ(r->transitionName(), "FadeTransition");
    QSet<qint64> frames;
    int lastRed = 256;
    for (int ms = 0; ms <= 3000; ms += 20) {
        r->TransitionAni->setCurrentTime(ms);
        frames.insert(r->Image1->image().cacheKey());
        const int red = QColor(centre(*r)).red();
        EXPECT_LE(red, lastRed) << ms << " ms: the fade only moves on";
        lastRed = red;
    }
    EXPECT_EQ(frames.size(), 151) << "one new frame for each of the 151 steps";
    EXPECT_EQ(centre(*r), QColor(Qt::green).rgb()) << "the transition runs to its end";

    const struct {
        int ms, bar;
    } steps[] = {{0, 0}, {1500, 50}, {1510, 50}, {1515, 50}, {1545, 52}, {2990, 100}, {3000, 100}};
    for (const auto& step : steps) {
        r->TransitionAni->setCurrentTime(step.ms);
        EXPECT_EQ(r->TrackBar1->value(), step.bar) << step.ms << " ms";
    }
    r->TransitionAni->setCurrentTime(1500);
    const int half = QColor(centre(*r)).red();
    r->TransitionAni->setCurrentTime(1510);
    EXPECT_LT(QColor(centre(*r)).red(), half) << "the frame follows the exact progress";
}

// Frames reuse the memory of frames let go of: a frame still held elsewhere (a paint in
// progress, a screenshot) keeps its picture while the transition goes on, for every transition.
TEST_F(SSRunTest, AFrameStillHeldKeepsItsPictureWhileTheTransitionGoesOn)
{
    for (const char* effect : {"BlurTransition", "SwirlTransition", "DissolveTransition"}) {
        SCOPED_TRACE(effect);
        QFile::remove(showFile(catalogue::kSlideFile));
        writeSlides({Qt::red, Qt::green}, " 5", effect);
        auto r = runner();
        r->Timer1Timer();
        ASSERT_EQ(r->transitionName(), effect);
        r->TransitionAni->setCurrentTime(900);
        const QImage held = r->Image1->image(), copy = held.copy();
        for (int ms = 920; ms <= 2100; ms += 20)
            r->TransitionAni->setCurrentTime(ms);
        EXPECT_NE(r->Image1->image(), copy) << "the transition went on";
        EXPECT_EQ(held, copy);
        r->TransitionAni->setCurrentTime(3000);
        EXPECT_EQ(centre(*r), QColor(Qt::green).rgb());
        r->ExitBtnClick();
    }
}

TEST_F(SSRunTest, EscapeClosesAtOnceAndStopsTheMusic)
{
    writeSlides({Qt::red, Qt::green}, "", "");
    writeSounds({"/m/a.mp3", "/m/b.mp3"});
    auto r = runner();
    EXPECT_EQ(fake_->opened, QStringList{"/m/a.mp3"}) << "the first sound starts with the show";
    EXPECT_EQ(r->MEDIACOUNT, 1);
    EXPECT_EQ(r->Timer1->interval(), 4000) << "no time: 4 s for the first slide";
    press(*r, Qt::Key_Escape);
    EXPECT_FALSE(r->isVisible());
    EXPECT_FALSE(fake_->playing);
}

TEST_F(SSRunTest, AClickOnThePictureClosesOnlyAfterTheEnd)
{
    writeSlides({Qt::red}, " 3", "NoSuchTransition");
    auto r = runner();
    QTest::mouseClick(r->Image1, Qt::LeftButton);
    EXPECT_TRUE(r->isVisible());
    r->Timer1Timer();
    EXPECT_TRUE(r->transitionName().isEmpty()) << "an unknown name counts as none";
    EXPECT_EQ(centre(*r), QColor(Qt::red).rgb());
    EXPECT_TRUE(r->CLOSE_FLG);
    QTest::mouseClick(r->Image1, Qt::LeftButton);
    EXPECT_FALSE(r->isVisible());
}

// A double click shows the picture at its own size and back; with "Stretch Photo" on, the next
// paint stretches it again.
TEST_F(SSRunTest, ADoubleClickTogglesTheSizeUnlessStretchPhotoIsOn)
{
    using platform::ui::WrapMode;
    writeSlides({Qt::red}, " 3", "NoSuchTransition");
    for (const bool stretch : {false, true}) {
        SCOPED_TRACE(stretch ? "stretch on" : "stretch off");
        auto r = runner(nullptr, stretch);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(r.get()));
        r->Timer1Timer();
        for (const WrapMode afterClick : {WrapMode::Original, WrapMode::Stretch}) {
            QTest::mouseDClick(r->Image1, Qt::LeftButton);
            // With the option on, each click starts from the stretched picture.
            EXPECT_EQ(r->Image1->wrapMode(), stretch ? WrapMode::Original : afterClick);
            r->Image1->repaint();
            EXPECT_EQ(r->Image1->wrapMode(), stretch ? WrapMode::Stretch : afterClick);
        }
        r->close();
    }
}

// A slide whose picture is neither stored nor on disk is left out of the run.
TEST_F(SSRunTest, ASlideWithoutAPictureIsSkipped)
{
    writeSlides({Qt::red}, " 5", "");
    {
        TClientDataSet t;
        catalogue::defineSlideTable(t);
        t.SetFileName(showFile(catalogue::kSlideFile));
        t.Open();
        t.Append();
        t.FieldByName("Name").SetAsString("Show");
        t.FieldByName("Path").SetAsString("/gone/zz.jpg");
        t.FieldByName("TranTime").SetAsString(" 5");
        t.Post();
        t.Close();
    }
    auto r = runner();
    EXPECT_EQ(centre(*r), QColor(Qt::red).rgb());
    r->Timer1Timer();
    EXPECT_TRUE(r->CLOSE_FLG) << "one slide to show";
    EXPECT_EQ(centre(*r), QColor(Qt::red).rgb());
}

// A show whose slide file does not exist yet: one second, then three, then closed.
TEST_F(SSRunTest, AMissingSlideFileIsAnEmptyShow)
{
    auto r = runner();
    EXPECT_EQ(r->Timer1->interval(), 1000);
    r->Timer1Timer();
    EXPECT_TRUE(r->CLOSE_FLG);
    EXPECT_EQ(r->Timer1->interval(), 3000);
    EXPECT_TRUE(r->isVisible());
    r->Timer1Timer();
    EXPECT_FALSE(r->isVisible());
}

// The show's own slide table may grow past the limit put on tables from outside (a show of many
// big photos); the runner reads it as the program's own file. The file is made larger without
// writing a byte: its header stops giving its size, so SQLite goes by the file's length.
TEST_F(SSRunTest, ASlideTablePastTheLimitOfOutsideFilesStillRuns)
{
    writeSlides({Qt::red, Qt::green}, " 5", "");
    QFile f(showFile(catalogue::kSlideFile));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray header = f.read(100);
    header[95] = char(header[95] + 1); // the header's size is no longer trusted
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(header), 100);
    ASSERT_TRUE(f.resize((qint64(1) << 30) + (qint64(1) << 20)));
    f.close();

    auto r = runner();
    EXPECT_EQ(centre(*r), QColor(Qt::red).rgb());
    r->Timer1Timer();
    r->TransitionAni->setCurrentTime(3000);
    EXPECT_EQ(centre(*r), QColor(Qt::green).rgb());
}

TEST_F(SSRunTest, TheExitButtonEndsTheShow)
{
    writeSlides({Qt::red, Qt::green}, " 5", "");
    auto r = runner();
    r->ExitBtn->click();
    EXPECT_TRUE(r->CLOSE_FLG);
    EXPECT_FALSE(r->isVisible());
    EXPECT_FALSE(runnerFlag);
}

// One real run: a two-second tone plays to its end, then the show ends.
TEST_F(SSRunTest, ARealRunWithMusic)
{
    mediatest::useDummyAudio();
    writeSlides({Qt::red}, "", "");
    writeSounds({mediatest::media().wav});
    auto sound = std::make_unique<MediaSound>();
    MediaSound* player = sound.get();
    TSSRun1 r(settings(), std::move(sound));
    r.show();
    ASSERT_TRUE(player->lastError().isEmpty()) << player->lastError().toStdString();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player->isPlaying(); }, 10000));
    EXPECT_EQ(player->position(), player->duration());
    r.Timer1Timer(); // the sound has ended: the last slide is shown again and the show ends
    EXPECT_TRUE(r.CLOSE_FLG);
    r.Timer1Timer();
    EXPECT_FALSE(r.isVisible());
}
