/*
 * Drives the media player on small generated files and compares what it reports, shows and sends
 * to the sound device with values known beforehand. The second argument of OpenMovie shapes each
 * test: true opens paused, so that single pictures can be compared, and false starts playing at
 * once. New pictures and the end of a file are announced by signals, so the tests wait with the
 * event loop running instead of sleeping. Sound is measured by a tap in the device's callback. The
 * generated files are shared through the fixture, while engines are made per test. The last two
 * tests use the decoder and the rotation filter without an engine.
 */
#include "MediaFixtures.h"

#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/media/DisplayRotation.h"
#include "platform/media/MediaEngine.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

using platform::media::MediaEngine;

namespace {

// All test pictures run at 25 per second, so one frame lasts 0.04 s.
constexpr double kFrame = 1.0 / 25;

// Counts the sound the device's callback produced and its loudest sample.
struct TapCounter {
    // Atomic because the device's callback adds to it while the test thread reads it. It counts
    // moments in time, not samples: a stereo pair counts once, so 48000 make one second.
    std::atomic<long long> frames{0};
    std::atomic<float> peak{0};
    platform::media::AudioOut::Tap tap()
    {
        // The function keeps a pointer to this counter, so the counter has to outlive the engine.
        // Tests declare it before the engine, which makes it go last.
        return [this](const float* s, int n, int channels) {
            float p = peak;
            // The samples are interleaved, hence n times channels values for n frames.
            for (int i = 0; i < n * channels; ++i)
                p = std::max(p, std::fabs(s[i]));
            peak = p;
            frames += n;
        };
    }
};

class MediaEngineTest : public ::testing::Test {
protected:
    void SetUp() override { m = &mediatest::media(); }
    // Waits for the next picture notice; false after 5 s.
    bool nextFrame(MediaEngine& e)
    {
        // The spy records only notices sent after it is made, so call this right after the action
        // that should bring a picture.
        QSignalSpy spy(&e, &MediaEngine::frameReady);
        return spy.wait(5000);
    }
    bool playToEnd(MediaEngine& e, int timeoutMs = 10000)
    {
        // Polls while events are processed, and gives false on a timeout. A paused engine counts
        // as not playing, so this returns true at once for one.
        return QTest::qWaitFor([&] { return !e.IsPlaying(); }, timeoutMs);
    }
    const mediatest::Media* m = nullptr;
};

TEST_F(MediaEngineTest, DurationIsWhatFfprobeSaysAndZeroWhenClosed)
{
    struct Case {
        const char* name;
        QStringList args;
    };
    const QStringList pic{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1.5"};
    const QStringList tone{"-f", "lavfi", "-i", "sine=duration=1.5"};
    const Case cases[] = {
        {"a.mp4", pic + tone + QStringList{"-c:v", "mpeg4", "-c:a", "aac"}},
        {"a.mpg", pic + tone + QStringList{"-c:v", "mpeg1video", "-c:a", "mp2"}},
        {"a.flv", pic + tone + QStringList{"-c:v", "flv", "-c:a", "mp3"}},
        {"a.wmv", pic + tone + QStringList{"-c:v", "wmv2", "-c:a", "wmav2"}},
        {"a.mov", pic + QStringList{"-c:v", "mpeg4"}},
        {"a.mp3", tone},
        {"a.wma", tone + QStringList{"-c:a", "wmav2"}},
        {"a.wav", tone},
    };
    MediaEngine e;
    EXPECT_EQ(e.Duration(), 0.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = mediatest::makeMedia(c.name, c.args);
        e.OpenMovie(path, true, true);
        // Guards the comparison below: two durations of zero would agree as well.
        EXPECT_GT(e.Duration(), 1.0);
        EXPECT_NEAR(e.Duration(), mediatest::probeDuration(path), 1e-3);
        EXPECT_FALSE(e.IsPlaying());
    }
    e.CloseMovie();
    // Closing brings back the same zeros an engine reports before its first file.
    EXPECT_EQ(e.Duration(), 0.0);
    EXPECT_EQ(e.Position(), 0.0);
}

TEST_F(MediaEngineTest, PlayingToTheEndLeavesPositionAtDurationAndStops)
{
    // Sound only, both together and pictures only: the end must be found whichever stream is there
    // to set the pace.
    for (const QString& path : {m->shortWav, m->video, m->silent}) {
        SCOPED_TRACE(path.toStdString());
        MediaEngine e;
        QSignalSpy ended(&e, &MediaEngine::ended);
        e.OpenMovie(path, false, true);
        EXPECT_TRUE(e.IsPlaying());
        ASSERT_TRUE(playToEnd(e));
        // Exact equality is intended: at the end the position is the duration itself, not the time
        // of the last frame, which starts earlier.
        EXPECT_EQ(e.Position(), e.Duration());
        // The signal may already have arrived during the wait above or may still be on its way, so
        // both orders are accepted. The next line makes sure it came just once.
        EXPECT_TRUE(ended.count() == 1 || ended.wait(2000));
        EXPECT_EQ(ended.count(), 1);
    }
}

TEST_F(MediaEngineTest, StepShowsExactlyTheNextFrameWhilePaused)
{
    for (const QString& path : {m->video, m->silent}) {
        SCOPED_TRACE(path.toStdString());
        MediaEngine e;
        e.OpenMovie(path, true, true);
        ASSERT_TRUE(nextFrame(e));
        double before = e.Position();
        QImage shown = e.Frame();
        EXPECT_NEAR(before, 0.0, 1e-6);
        for (int i = 0; i < 3; ++i) {
            e.StepForward();
            ASSERT_TRUE(nextFrame(e));
            // Three steps from 0 give 0.04, 0.08 and 0.12. The 1 ms tolerance is far below a
            // frame, so a skipped or repeated picture fails.
            EXPECT_NEAR(e.Position(), before + kFrame, 1e-3);
            EXPECT_NE(e.Frame(), shown); // testsrc draws every frame differently
            before = e.Position();
            shown = e.Frame();
            EXPECT_FALSE(e.IsPlaying());
        }
        // Paused without stepping, nothing moves.
        QSignalSpy frames(&e, &MediaEngine::frameReady);
        EXPECT_FALSE(frames.wait(300));
        EXPECT_EQ(e.Position(), before);
    }
}

TEST_F(MediaEngineTest, SeekLandsWithinOneFrameAndShowsThatPicture)
{
    // The targets go forward, to the very start and near the end of the 2 s film, and each is a
    // multiple of 0.04, so a frame begins exactly there: 1.52 is frame 38.
    for (double target : {1.2, 0.0, 1.52, 0.4}) {
        SCOPED_TRACE(target);
        MediaEngine e;
        e.OpenMovie(m->video, true, true);
        ASSERT_TRUE(nextFrame(e));
        e.SetPosition(target);
        // The position is the target as soon as the call returns, so a slider does not jump back
        // while the picture is still being decoded.
        EXPECT_EQ(e.Position(), target);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return std::fabs(e.Position() - target) < kFrame; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Half a frame plus 1 ms is 0.021 s, so the neighbouring picture, 0.04 s away,
                // would not pass.
                return !e.Frame().isNull() && std::fabs(e.Position() - target) <= kFrame / 2 + 1e-3;
            },
            5000));
        // Playing on from there reaches the end.
        e.Play();
        ASSERT_TRUE(playToEnd(e));
        EXPECT_EQ(e.Position(), e.Duration());
    }
}

TEST_F(MediaEngineTest, SpeedFiltersChangeTheMediaTimeNeededForTheFile)
{
    struct Case {
        QString video, audio;
        double seconds; // output time the 2 s file takes
    };
    // Picture and sound have separate filters, so a speed change has to set both: setpts=0.5*PTS
    // halves the time stamps and atempo=2.0 doubles the tempo.
    const Case cases[] = {{"", "", 2.0},
                          {"setpts=0.5*PTS", "atempo=2.0", 1.0},
                          {"setpts=1.0*PTS", "atempo=1.0", 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.audio.toStdString());
        TapCounter counter;
        MediaEngine e;
        e.SetAudioTap(counter.tap());
        e.SetVideoFilters(c.video);
        e.SetAudioFilters(c.audio);
        e.OpenMovie(m->video, false, true);
        ASSERT_TRUE(playToEnd(e));
        // Position stays in the file's own time, so it reaches the full 2 s even when playing took
        // only 1 s.
        EXPECT_EQ(e.Position(), e.Duration());
        // The sound device's clock: samples it played.
        EXPECT_NEAR(double(counter.frames) / 48000, c.seconds, 0.1);
    }
}

TEST_F(MediaEngineTest, ChangingSpeedKeepsThePosition)
{
    MediaEngine e;
    e.OpenMovie(m->wav, false, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.Position() > 0.5; }, 5000));
    e.Pause();
    const double before = e.Position();
    e.SetVideoFilters("setpts=0.5*PTS");
    e.SetAudioFilters("atempo=2.0");
    // The position has to be carried over in file time. Taken as output time, it would be off by a
    // factor of two after the change.
    EXPECT_NEAR(e.Position(), before, 0.1);
    e.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.Position() > before + 0.05; }, 5000));
    // Allows for the polling delay but catches a jump forward on resuming.
    EXPECT_LT(e.Position(), before + 1.0);
    EXPECT_EQ(e.AudioFilters(), "atempo=2.0");
    ASSERT_TRUE(playToEnd(e));
}

TEST_F(MediaEngineTest, VolumeScalesWhatTheCallbackProduces)
{
    struct Case {
        double volume;
        float low, high;
    };
    // ffmpeg's sine source has an amplitude of 1/8; mono spreads to stereo at -3 dB.
    for (const Case& c :
         {Case{1.0, 0.08f, 0.095f}, Case{0.5, 0.04f, 0.048f}, Case{0.0, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.volume);
        TapCounter counter;
        MediaEngine e;
        e.SetAudioTap(counter.tap());
        e.SetVolume(c.volume);
        EXPECT_EQ(e.Volume(), c.volume);
        e.OpenMovie(m->shortWav, false, true);
        ASSERT_TRUE(playToEnd(e));
        // More than 0.4 s of sound must have passed through the tap. Without this, the case with
        // volume 0 would also pass if the callback had never run.
        EXPECT_GT(counter.frames, 20000);
        // Full volume gives 0.125 * 0.707 = 0.088 and half volume 0.044, each inside its range.
        // The ranges do not overlap, so an ignored volume fails.
        EXPECT_GE(counter.peak, c.low);
        EXPECT_LE(counter.peak, c.high);
    }
}

TEST_F(MediaEngineTest, FrameGrabHasTheVideoSizeAndPixels)
{
    MediaEngine e;
    EXPECT_TRUE(e.Frame().isNull());
    e.OpenMovie(m->silent, true, true);
    ASSERT_TRUE(nextFrame(e));
    const QImage frame = e.Frame();
    ASSERT_EQ(frame.size(), QSize(160, 120));
    const QByteArray expected = mediatest::firstFrameBgra(m->silent);
    // Four bytes per pixel. Checked first because the loop below indexes the whole array.
    ASSERT_EQ(expected.size(), 160 * 120 * 4);
    long long diff = 0;
    for (int y = 0; y < 120; ++y) {
        // Rows are fetched one by one because a QImage may pad them, while the expected bytes lie
        // without gaps.
        const auto* row = frame.constScanLine(y);
        for (int x = 0; x < 160 * 4; ++x)
            diff += std::abs(int(row[x]) - int(uchar(expected[y * 160 * 4 + x])));
    }
    // A mean difference below 4 out of 255 leaves room for rounding in the colour conversion, but
    // not for swapped channels or another picture.
    EXPECT_LT(double(diff) / expected.size(), 4.0);
}

TEST_F(MediaEngineTest, BadFilesFailWithAClearMessageAndTheEngineStaysUsable)
{
    QFile text(m->folder + "/notes.mp4");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("This is a shopping list, not a film.\n");
    text.close();
    const QByteArray whole = [&] {
        QFile f(m->video);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QFile cut(m->folder + "/cut.mp4");
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.left(whole.size() / 2));
    cut.close();
    QDir(m->folder).mkpath("folder.mp4");
    QFile list(m->folder + "/list.txt");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // A playlist naming a film that does play: it has to be refused for being a list that leads to
    // other files, not for its content.
    list.write(("ffconcat version 1.0\nfile '" + m->video + "'\n").toUtf8());
    list.close();

    const QString bad[] = {m->folder + "/notes.mp4",   m->folder + "/cut.mp4",
                           m->folder + "/folder.mp4",  m->folder + "/missing.mp4",
                           m->folder + "/list.txt",    "concat:" + m->video + "|" + m->video,
                           "http://127.0.0.1:9/a.mp4", "",
                           m->folder + "/notes.mid"};
    // QFile::copy does not overwrite, so a copy left from before is removed first.
    QFile(m->folder + "/notes.mid").remove();
    QFile::copy(m->folder + "/notes.mp4", m->folder + "/notes.mid");
    MediaEngine e;
    for (const QString& path : bad) {
        SCOPED_TRACE(path.toStdString());
        // A good film is playing before each bad one, so the checks below also show that a failed
        // open leaves nothing of the previous film.
        e.OpenMovie(m->silent, false, true);
        try {
            e.OpenMovie(path, false, true);
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(QString(error.what()).startsWith("Cannot play \"" + path + "\""))
                << error.what();
        }
        EXPECT_EQ(e.Duration(), 0.0);
        EXPECT_FALSE(e.IsPlaying());
        EXPECT_TRUE(e.Frame().isNull());
    }
    e.OpenMovie(m->shortWav, false, true);
    EXPECT_TRUE(e.IsPlaying());
    EXPECT_TRUE(playToEnd(e));
}

TEST_F(MediaEngineTest, AFilterTextFfmpegRefusesFailsTheOpenClearly)
{
    MediaEngine e;
    // Setting the text raises no error with no file open; the filter is first tried when a film is
    // opened, and the error comes from there.
    e.SetVideoFilters("nosuchfilter=2");
    try {
        e.OpenMovie(m->silent, false, true);
        ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString(error.what()).contains("nosuchfilter")) << error.what();
    }
    EXPECT_EQ(e.Duration(), 0.0);
    e.SetVideoFilters("setpts=1.0*PTS");
    e.OpenMovie(m->silent, false, true);
    // Refused while playing, the file ends instead of playing on at a wrong speed.
    QSignalSpy ended(&e, &MediaEngine::ended);
    // With a film playing there is no exception to catch: the refusal shows only as the ended
    // signal. The spy is made beforehand so as not to miss it.
    e.SetVideoFilters("nosuchfilter=2");
    EXPECT_TRUE(ended.wait(5000));
    EXPECT_FALSE(e.IsPlaying());
}

TEST_F(MediaEngineTest, OptionsServeOneOpenAndAreEmptiedByIt)
{
    MediaEngine e;
    // Options() hands out the list that the next OpenMovie uses, so entries are added in place.
    e.Options() << "probesize=100000"
                << "protocol_whitelist=file,http";
    e.OpenMovie(m->video, true, true);
    EXPECT_TRUE(e.Options().isEmpty());
    EXPECT_GT(e.Duration(), 1.9);
    // The options cannot widen what the player reads.
    e.Options() << "protocol_whitelist=file,http,tcp,concat";
    EXPECT_THROW(e.OpenMovie("concat:" + m->video, true, true), std::runtime_error);
    // A failed open empties the list too, so options meant for one file cannot reach the next.
    EXPECT_TRUE(e.Options().isEmpty());
}

TEST_F(MediaEngineTest, CloseAndDestroyWhilePlayingJoinEveryThread)
{
    for (int round = 0; round < 3; ++round) {
        // Held by pointer so that the destructor can run in the middle of the round, while the
        // film plays.
        auto e = std::make_unique<MediaEngine>();
        e->OpenMovie(m->video, false, true);
        ASSERT_TRUE(nextFrame(*e));
        // In one round the threads are paused when the file closes; they have to wake up and
        // finish, or the close would hang.
        if (round == 1)
            e->Pause();
        e->CloseMovie();
        EXPECT_FALSE(e->IsPlaying());
        EXPECT_EQ(e->Duration(), 0.0);
        QSignalSpy frames(e.get(), &MediaEngine::frameReady);
        EXPECT_FALSE(frames.wait(100)); // nothing arrives from a closed file
        e->OpenMovie(m->silent, false, true);
        ASSERT_TRUE(nextFrame(*e));
        e.reset(); // destroyed while playing
        // Gives notices still queued for the destroyed engine a chance to be delivered, so a stale
        // one would show up here.
        QCoreApplication::processEvents();
    }
}

TEST_F(MediaEngineTest, PlayAfterStepResumesFromTheSteppedFrame)
{
    MediaEngine e;
    e.OpenMovie(m->video, true, true);
    ASSERT_TRUE(nextFrame(e));
    e.SetPosition(1.0);
    // Waits for the seek to settle, so that the step counts from 1.0 and lands on 1.04.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::fabs(e.Position() - 1.0) < 1e-3; }, 5000));
    e.StepForward();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::fabs(e.Position() - 1.0 - kFrame) < 1e-3; }, 5000));
    e.Play();
    EXPECT_TRUE(e.IsPlaying());
    // Beyond 1.08, one frame past the stepped one, so playback has really moved on from there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.Position() > 1.0 + 2 * kFrame; }, 5000));
    ASSERT_TRUE(playToEnd(e));
    EXPECT_EQ(e.Position(), e.Duration());
    // Play after the end starts again.
    e.Play();
    EXPECT_TRUE(e.IsPlaying());
    // The film lasts 2 s, so a position below 1.0 can only come from starting over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.Position() < 1.0; }, 5000));
}

} // namespace

TEST(DecoderTest, VideoIsDecodedOnSeveralThreads)
{
    // The standard allows 0 for an unknown number of cores, and that case is skipped too.
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: nothing to share";
    const QString film = mediatest::makeMedia(
        "threads.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=0.2", "-c:v",
                        "libx264", "-pix_fmt", "yuv420p"});
    platform::media::Demuxer demux(film, {});
    platform::media::Decoder decoder(demux.videoStream());
    EXPECT_GT(decoder.context()->thread_count, 1);
    // active_thread_type is a set of flags telling what the decoder really uses, so it is tested
    // with a mask and not for equality.
    EXPECT_TRUE(decoder.context()->active_thread_type & FF_THREAD_FRAME);
}

TEST(DisplayRotationTest, EachAngleGetsTheTurnThatMakesItUpright)
{
    using platform::media::uprightFilter;
    // Counter-clockwise angles of the display matrix.
    const std::pair<double, std::string> cases[] = {
        {0, ""},
        {360, ""},
        {-0.4, ""},
        {-90, "transpose=clock"},
        {270, "transpose=clock"},
        {90, "transpose=cclock"},
        {-270, "transpose=cclock"},
        {180, "hflip,vflip"},
        {-180, "hflip,vflip"},
        {-89.6, "transpose=clock"},
        {-45, "rotate=0.785398"},
    };
    // Angles a whole turn apart give the same filter, as 270 and -90 do, and those within a
    // fraction of a degree snap to the nearest quarter turn: -89.6 counts as -90. Anything else is
    // turned by its exact angle in radians with the sign reversed, so -45 gives pi/4, 0.785398.
    for (const auto& [angle, filter] : cases)
        EXPECT_EQ(uprightFilter(angle), filter) << angle;
}
