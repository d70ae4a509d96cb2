#include "AppFixture.h"
#include "MediaFixtures.h"
#include "support/WindowAlone.h"

#include "app/SelectTab.h"
#include "platform/media/MediaEngine.h"
#include "platform/media/VideoWidget.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TileList.h"
#include "presentation/MediaPlay.h"
#include "presentation/PictEdit.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using platform::media::MediaEngine;

namespace {

// SHA-256 of a file's content, used to show that a video is the same before and after. A file that
// cannot be opened gives an empty array.
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Records what the window asks; every file is 10 s long.
struct FakePlayer : platform::media::MediaPlayer {
    // opened lists every path asked for, failed ones included; open holds only the file now loaded
    // and is empty when there is none.
    QStringList opened;
    QString open;
    double position = 0;
    QStringList options;
    // The path is recorded before the check, so a failed attempt can still be seen in the list. A
    // blank path throws and leaves open as it was; only CloseMovie empties it.
    void OpenMovie(const QString& p, bool, bool) override
    {
        opened << p;
        if (p.trimmed().isEmpty())
            throw std::runtime_error("Cannot play \"\"");
        open = p;
    }
    void CloseMovie() override { open.clear(); }
    void Play() override {}
    void Pause() override {}
    void StepForward() override {}
    // Playing means no more than that a file is open: Play and Pause do nothing, and a test sets
    // position by hand to reach the end.
    bool IsPlaying() const override { return !open.isEmpty(); }
    double Position() const override { return position; }
    void SetPosition(double s) override { position = s; }
    // Zero without an open file, which is also what the tests expect of the real engine after a
    // failed open.
    double Duration() const override { return open.isEmpty() ? 0 : 10; }
    double Volume() const override { return 1; }
    void SetVolume(double) override {}
    QString VideoFilters() const override { return {}; }
    void SetVideoFilters(const QString&) override {}
    QString AudioFilters() const override { return {}; }
    void SetAudioFilters(const QString&) override {}
    QStringList& Options() override { return options; }
    QImage Frame() const override { return {}; }
};

// Like the windows it tests, the fixture works in two modes: player() sets alone,
// playerInProgram() leaves it null, and tables() picks the catalogue accordingly.
class MediaPlayWindowTest : public AppFixture {
protected:
    void SetUp() override
    {
        // Chosen first, so it is in force before the base set-up or a test creates anything that
        // could open a sound device.
        mediatest::useDummyAudio();
        AppFixture::SetUp();
    }
    void TearDown() override
    {
        // The window works on tables and state owned by alone, so it goes before them, and both go
        // before the base class tears down.
        window.reset();
        alone.reset();
        AppFixture::TearDown();
    }
    // The player alone over the catalogue's item and header tables.
    TMediaPlay1& player()
    {
        alone = std::make_unique<qmtest::WindowAlone>(data.path());
        // The item tables are opened before the window is built on them.
        alone->openItemTables();
        window = std::make_unique<TMediaPlay1>(alone->state, alone->main, alone->cat.ClientDataSet1,
                                               alone->cat.ClientDataSet2);
        return timersStopped(*window);
    }
    // The whole program, for what the player hands to the editor or the main window to it.
    TMediaPlay1& playerInProgram()
    {
        start();
        return timersStopped(*MediaPlay1);
    }
    // The test drives the timers' handlers itself, at the moments it chooses.
    TMediaPlay1& timersStopped(TMediaPlay1& w)
    {
        w.Timer1->stop();
        w.Timer2->stop();
        return w;
    }
    catalogue::Catalogue& tables() { return alone ? alone->cat : Vimbrel1->catalogue; }
    MediaEngine& engine() { return static_cast<MediaEngine&>(*MediaPlay1->MediaPlayer1); }
    // Waits for the file playing to end, then runs the advance.
    void playToEndAndAdvance()
    {
        // A file that failed to open has duration 0 and will not signal an end, and one already at
        // its end has signalled it before. Waiting in either case would run into the 10 second
        // limit, so the advance follows at once.
        if (engine().Duration() > 0 && engine().Position() < engine().Duration()) {
            QSignalSpy ended(&engine(), &MediaEngine::ended);
            ASSERT_TRUE(ended.wait(10000));
        }
        MediaPlay1->Timer2Timer();
    }
    // Adds a list to the header table. Of the types used below, the player offers "M" and "V" in
    // its box but not "P".
    void addHeader(const QString& name, const QString& type)
    {
        auto& t = tables().ClientDataSet2;
        t.Append();
        t.FieldByName("MediaList").SetAsString(name);
        t.FieldByName("MediaType").SetAsString(type);
        t.Post();
    }
    // Adds one entry to a list. The list is linked by its name alone, and the path is stored as
    // given, blank ones included.
    void addItem(const QString& list, const QString& name, const QString& path)
    {
        auto& t = tables().ClientDataSet1;
        t.Append();
        t.FieldByName("MediaList").SetAsString(list);
        t.FieldByName("RecordType").SetAsString("V");
        t.FieldByName("Name").SetAsString(name);
        t.FieldByName("Path").SetAsString(path);
        t.Post();
    }

    std::unique_ptr<qmtest::WindowAlone> alone;
    std::unique_ptr<TMediaPlay1> window;
};

} // namespace

TEST_F(MediaPlayWindowTest, ChosenFilesPlayInOrderAndAFileThatFailsIsPassed)
{
    const QString a = mediatest::makeMedia(
        "a.mp4", {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:duration=0.4"});
    const QString b = mediatest::makeMedia("b.wav", {"-f", "lavfi", "-i", "sine=duration=0.3"});
    QFile whole(a);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString cut = file("cut.mp4");
    QFile part(cut);
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    // Keeps the first half of the video's bytes, which makes a file with the right ending that the
    // engine cannot open.
    part.write(whole.readAll().left(int(whole.size() / 2)));
    // Closed before playing, so that the bytes are on disk when the engine reads them.
    part.close();

    TMediaPlay1& w = player();
    // The unplayable file stands in the middle, so the list has to get past it to reach the sound.
    dialogs.script.files.push_back({a, cut, b});
    w.VidOpnBtnClick();
    ASSERT_EQ(dialogs.script.calls.size(), 1u);
    EXPECT_TRUE(dialogs.script.calls[0].request.multiple);
    EXPECT_EQ(w.Label1->text(), a);
    // MEDIA_CTN is the index of the last entry, not the number of entries: three files give 2.
    EXPECT_EQ(w.list.MEDIA_CTN, 2);
    EXPECT_NEAR(engine().Duration(), mediatest::probeDuration(a), 0.05);
    // The position slider counts milliseconds, so a video of about 0.4 s gives a maximum of about
    // 400.
    EXPECT_EQ(w.TrackBar1->maximum(), qRound(engine().Duration() * 1000));

    playToEndAndAdvance(); // the cut file cannot open: nothing plays, silently
    // The index moves on and the label names the cut file although it did not open. Its duration
    // of 0 lets the next call advance without waiting.
    EXPECT_EQ(w.list.MPLAY_CTN, 1);
    EXPECT_EQ(w.Label1->text(), cut);
    EXPECT_EQ(engine().Duration(), 0.0);
    playToEndAndAdvance();
    EXPECT_EQ(w.list.MPLAY_CTN, 2);
    EXPECT_EQ(w.Label1->text(), b);
    EXPECT_TRUE(engine().IsPlaying());
    playToEndAndAdvance(); // the last file's end stops the list
    // At the end of the last file the index stays at 2 and does not wrap round to the first; the
    // position rests at the end.
    EXPECT_EQ(w.list.MPLAY_CTN, 2);
    EXPECT_FALSE(engine().IsPlaying());
    EXPECT_DOUBLE_EQ(engine().Position(), engine().Duration());
    EXPECT_TRUE(dialogs.script.notices().isEmpty());
}

TEST_F(MediaPlayWindowTest, CatalogueListPlaysItsPathsInNameOrderAndLeavesTheItemsUnfiltered)
{
    TMediaPlay1& w = player();
    catalogue::Catalogue& m = tables();
    addHeader("Music 1", "M");
    addHeader("Holiday", "P");
    addHeader("Video 1", "V");
    addItem("Video 1", "b", "/films/b.mp4");
    // A path of white space only; it must not get into the play list.
    addItem("Video 1", "blank", " \t");
    addItem("Holiday", "x", "/photos/x.jpg");
    addItem("Video 1", "a", "/films/a.mp4");
    // The apostrophe would end a quoted text in a filter too early if the name were put in
    // unescaped.
    addItem("Video 1", "it's", "/films/c.mp4");
    // Counts all the items with no filter set, as the measure for the check that the player hides
    // none of them afterwards.
    const int rows = [&] {
        m.ClientDataSet1.SetFilter(QString());
        return m.ClientDataSet1.RecordCount();
    }();
    // The window takes ownership through reset. The plain pointer stays usable for as long as the
    // window keeps this player.
    auto* fake = new FakePlayer;
    w.MediaPlayer1.reset(fake);

    w.show();
    // Only the music and the video list are offered; the picture list "Holiday" is left out.
    ASSERT_EQ(w.CMBVPLST->count(), 2);
    EXPECT_EQ(w.CMBVPLST->itemText(0), "Music 1");
    EXPECT_EQ(w.CMBVPLST->itemText(1), "Video 1");
    w.CMBVPLST->setCurrentIndex(1);
    w.ImageVLstGoClick();

    // The items were entered as b, a, it's and play in name order a, b, it's, which gives the
    // paths a, b, c. The blank path has dropped out, so the last index is 2.
    EXPECT_EQ(w.list.MEDIA_ARR, (QStringList{"/films/a.mp4", "/films/b.mp4", "/films/c.mp4"}));
    EXPECT_EQ(w.list.MEDIA_CTN, 2);
    // Building the list opens only its first file; the others wait for the advance.
    EXPECT_EQ(fake->opened, QStringList{"/films/a.mp4"});
    EXPECT_EQ(w.Label1->text(), "/films/a.mp4");
    EXPECT_EQ(m.ClientDataSet1.Filter(), QString());
    EXPECT_EQ(m.ClientDataSet1.IndexFieldNames(), "MediaList;Name");
    EXPECT_EQ(m.ClientDataSet1.RecordCount(), rows);

    // Showing the window again lets the current file finish and plays nothing after it.
    w.hide();
    w.show();
    fake->position = 10;
    w.Timer2Timer();
    w.Timer2Timer();
    EXPECT_EQ(fake->opened, QStringList{"/films/a.mp4"});

    // A list without a usable path opens an empty path, which fails silently.
    w.CMBVPLST->setCurrentIndex(0);
    w.ImageVLstGoClick();
    // The list "Music 1" has no items. The empty path is recorded although opening it throws, and
    // the duration of 0 shows that a.mp4 was closed as well.
    EXPECT_EQ(fake->opened.last(), QString());
    EXPECT_EQ(fake->Duration(), 0.0);
    EXPECT_TRUE(dialogs.script.notices().isEmpty());
}

TEST_F(MediaPlayWindowTest, SpeedButtonsDoNotAccumulateAndTheVolumeSliderIsInverted)
{
    TMediaPlay1& w = player();
    w.PlayFile(mediatest::media().video);
    ASSERT_GT(engine().Duration(), 0.0);
    // The slider stands at 0 when the volume is full.
    EXPECT_EQ(w.TrackBar2Value(), 0.0);

    // setpts=2.0 doubles the time stamps and atempo=0.5 halves the tempo, both half speed. Pressed
    // twice it is still 2.0, not 4.0.
    w.SlowBtnClick();
    w.SlowBtnClick();
    EXPECT_EQ(engine().VideoFilters(), "setpts=2.0*PTS");
    EXPECT_EQ(engine().AudioFilters(), "atempo=0.5");
    // Faster replaces the slow filters outright: after two presses of Slower one press gives
    // double speed, not a step back towards normal.
    w.FastBtnClick();
    EXPECT_EQ(engine().VideoFilters(), "setpts=0.5*PTS");
    EXPECT_EQ(engine().AudioFilters(), "atempo=2.0");
    // The slider's range stays the file's length: positions are the file's own seconds.
    EXPECT_EQ(w.TrackBar1->maximum(), qRound(engine().Duration() * 1000));

    // Volume is one minus the slider: 0.25 gives 0.75, and 1.0 gives silence.
    w.SetTrackBar2Value(0.25);
    EXPECT_DOUBLE_EQ(engine().Volume(), 0.75);
    w.SetTrackBar2Value(1.0);
    EXPECT_DOUBLE_EQ(engine().Volume(), 0.0);

    w.StopBtnClick();
    EXPECT_FALSE(engine().IsPlaying());
    w.PlayBtnClick();
    EXPECT_TRUE(engine().IsPlaying());
    w.close(); // closing pauses; the file stays open
    EXPECT_FALSE(engine().IsPlaying());
    EXPECT_GT(engine().Duration(), 0.0);
}

TEST_F(MediaPlayWindowTest, CaptureMakesTheFrameTheCurrentFileAndLeavesTheVideoUntouched)
{
    const QString video = mediatest::makeMedia(
        "capture.mp4", {"-f", "lavfi", "-i", "testsrc2=size=128x96:rate=25:duration=1"});
    // Taken before the player opens the file, to compare at the end.
    const QByteArray before = digest(video);
    TMediaPlay1& w = playerInProgram();
    w.CaptureBtnClick(); // nothing on screen yet: nothing written
    EXPECT_FALSE(exists("a.bmp"));

    TVimbrel1& m = *Vimbrel1;
    // Both flags are raised so that the checks below can see the capture clear them.
    m.state.current.FRMALBUM_FLG = true;
    m.state.current.FRMSLS_FLG = true;
    w.PlayFile(video);
    w.StopBtnClick();
    // The spy exists before the step, so a frame delivered during the click itself is counted.
    QSignalSpy frames(&engine(), &MediaEngine::frameReady);
    w.StepFrwdBtnClick();
    // The count is looked at first because wait() notices only signals that come after it is
    // called.
    ASSERT_TRUE(frames.count() > 0 || frames.wait(5000));
    w.CaptureBtnClick();
    w.CaptureBtnClick(); // overwrites the same file

    ASSERT_TRUE(exists("a.bmp"));
    const QImage saved(file("a.bmp"));
    // Both sides are brought to the same pixel format before comparing, since images of different
    // formats may hold the same picture. A BMP loses nothing, so exact equality can be asked for.
    const QImage shown = engine().Frame().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(saved.size(), QSize(128, 96));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), shown);
    // The capture, not the video, is now the current file, so later saving in the editor goes to
    // the capture.
    EXPECT_EQ(m.state.current.CURRFILE_PATH, m.state.paths.ROOTPATH + "/a.bmp");
    EXPECT_EQ(m.state.current.CURRFILE_NAME, "a.bmp");
    EXPECT_FALSE(m.state.current.FRMALBUM_FLG);
    EXPECT_FALSE(m.state.current.FRMSLS_FLG);
    EXPECT_TRUE(m.state.kinds.IMAGEFILE_FLG);
    EXPECT_TRUE(PictEdit1->isVisible());
    EXPECT_EQ(PictEdit1->Image1->image().convertToFormat(QImage::Format_RGB32), shown);
    EXPECT_EQ(digest(video), before);
    // No temporary file may remain beside the capture, hidden ones included.
    const QStringList left =
        QDir(m.state.paths.ROOTPATH).entryList({"*.tmp", ".*.tmp"}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

TEST_F(MediaPlayWindowTest, YesToSavingAnEditedCaptureWritesTheCaptureAndNeverTheVideo)
{
    const QString video = mediatest::makeMedia(
        "edited.mp4", {"-f", "lavfi", "-i", "testsrc2=size=128x96:rate=25:duration=1"});
    const QByteArray before = digest(video);
    TMediaPlay1& w = playerInProgram();
    w.PlayFile(video);
    w.StopBtnClick();
    QSignalSpy frames(&engine(), &MediaEngine::frameReady);
    w.StepFrwdBtnClick();
    ASSERT_TRUE(frames.count() > 0 || frames.wait(5000));
    w.CaptureBtnClick();
    ASSERT_TRUE(PictEdit1->isVisible());

    // Leaves an unsaved edit on the capture; the inverted picture is kept to compare with what is
    // written.
    PictEdit1->TInvertBtnClick();
    const QImage edited = PictEdit1->Image1->image().convertToFormat(QImage::Format_RGB32);
    dialogs.script.answers = {platform::ui::Answer::Yes};
    // Asks about the pending edit and gets the scripted Yes. The edit must land in a.bmp, while
    // the video's digest stays the same.
    PictEdit1->ChkSaveEdits();

    EXPECT_EQ(digest(video), before);
    EXPECT_EQ(QImage(file("a.bmp")).convertToFormat(QImage::Format_RGB32), edited);
}

TEST_F(MediaPlayWindowTest, APickedMediaFileShowsThePlayerWithoutEnteringTheList)
{
    TMediaPlay1& w = playerInProgram();
    TVimbrel1& m = *Vimbrel1;
    const QString wav = mediatest::media().wav;
    // The three calls follow the order for a picked file: make it current, then process it in two
    // steps. They end in the player, since the file is media.
    m.SelectDiskFile(wav);
    m.ProcessFile(wav);
    m.ProcessFile2(wav);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(engine().IsPlaying());
    EXPECT_NEAR(engine().Duration(), mediatest::probeDuration(wav), 0.05);
    // A file opened this way does not go through the play list, so the label keeps its dot and the
    // list's last index stays 0.
    EXPECT_EQ(w.Label1->text(), ".");
    EXPECT_EQ(w.list.MEDIA_CTN, 0);
    EXPECT_TRUE(dialogs.script.notices().isEmpty());
}

TEST_F(MediaPlayWindowTest, ACaptureThatCannotBeWrittenSaysSoAndChangesNothing)
{
    TMediaPlay1& w = playerInProgram();
    TVimbrel1& m = *Vimbrel1;
    QDir().mkpath(file("a.bmp")); // a folder where the capture should go
    const QString video = mediatest::media().video;
    // Makes the video the current file, so the check below can tell that the failed capture did
    // not replace it.
    m.SelectDiskFile(video);
    w.PlayFile(video);
    w.StopBtnClick();
    QSignalSpy frames(&engine(), &MediaEngine::frameReady);
    w.StepFrwdBtnClick();
    ASSERT_TRUE(frames.count() > 0 || frames.wait(5000));
    // Clicks the button itself, where the other tests call the handler, so the failure arrives as
    // a notice as it would for a user.
    w.CaptureBtn->click();
    ASSERT_EQ(dialogs.script.notices().size(), 1);
    EXPECT_TRUE(dialogs.script.notices()[0].contains("a.bmp"));
    EXPECT_EQ(m.state.current.CURRFILE_PATH, video);
    // The notice is the only effect: the editor stays closed and the folder is still there.
    EXPECT_FALSE(PictEdit1->isVisible());
    EXPECT_TRUE(QFileInfo(file("a.bmp")).isDir());
}

namespace {

// Mean absolute difference per byte between a picture and BGRA bytes of the same size.
double meanDifference(const QImage& picture, const QByteArray& bgra)
{
    // In RGB32 a pixel takes four bytes, in memory blue, green, red and a filler on little-endian
    // machines, which matches BGRA byte for byte.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    // A different size returns 255, the largest difference there can be, so a picture with swapped
    // sides fails any small limit.
    if (qsizetype(rgb.width()) * rgb.height() * 4 != bgra.size())
        return 255;
    long long diff = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* row = rgb.constScanLine(y);
        // x counts bytes, four to a pixel. The byte at row y and offset x is compared with the one
        // at y * width * 4 + x, as the BGRA rows follow each other without gaps.
        for (int x = 0; x < rgb.width() * 4; ++x)
            diff += std::abs(int(row[x]) - int(uchar(bgra[(y * rgb.width() * 4) + x])));
    }
    return double(diff) / double(bgra.size());
}

} // namespace

TEST_F(MediaPlayWindowTest, APhoneVideoTurnedAQuarterPlaysAndIsCapturedUpright)
{
    // A still picture, blue in its top-left quarter, stored 96x64 with the display matrix a
    // phone held upright writes (the ffmpeg tool shows it turned, 64x96).
    const QString stored =
        mediatest::makeMedia("stored.mp4", {"-f", "lavfi", "-i",
                                            "color=c=red:size=96x64:rate=25:duration=0.6,"
                                            "drawbox=x=0:y=0:w=48:h=32:color=blue:t=fill",
                                            "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    // The stream is copied, not encoded again: the stored pictures stay 96x64 and only the
    // rotation is added.
    const QString phone = mediatest::makeMedia(
        "phone.mp4", {"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
    const QByteArray upright = mediatest::firstFrameBgra(phone);
    // The reference comes from the ffmpeg tool: 64 x 96 pixels of 4 bytes, 24576 in all. Any other
    // size would mean that the tool did not turn the picture.
    ASSERT_EQ(upright.size(), 64 * 96 * 4);
    ASSERT_GT(meanDifference(QImage(QSize(64, 96), QImage::Format_RGB32), upright), 4.0);

    TMediaPlay1& w = playerInProgram(); // the capture goes to the editor
    w.PlayFile(phone);
    w.StopBtnClick();
    QSignalSpy frames(&engine(), &MediaEngine::frameReady);
    w.StepFrwdBtnClick();
    ASSERT_TRUE(frames.count() > 0 || frames.wait(5000));
    // Taken from the video widget, so the check covers what is on screen, and not only what the
    // engine decoded.
    const QImage shown = w.MediaPlayerControl1->frame();
    ASSERT_EQ(shown.size(), QSize(64, 96));
    // A mean difference below 4 of 255 leaves room for rounding in the colour conversion, but not
    // for the blue quarter in a wrong corner.
    EXPECT_LT(meanDifference(shown, upright), 4.0);

    // The capture hands the editor the upright picture.
    w.CaptureBtnClick();
    ASSERT_TRUE(PictEdit1->isVisible());
    EXPECT_EQ(QImage(file("a.bmp")).size(), QSize(64, 96));
    EXPECT_LT(meanDifference(PictEdit1->Image1->image(), upright), 4.0);

    // Slower keeps it upright: the speed filters come after the turn.
    w.SlowBtnClick();
    w.StopBtnClick();
    w.StepFrwdBtnClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.count() > 1; }, 5000));
    // Still 64 wide and 96 high, so the turn survived the change of filters.
    EXPECT_EQ(engine().Frame().size(), QSize(64, 96));
    EXPECT_TRUE(dialogs.script.notices().isEmpty());
}

TEST_F(MediaPlayWindowTest, MusicAfterAVideoLeavesNoPictureOnScreen)
{
    const auto& m = mediatest::media();
    TMediaPlay1& w = player();
    w.resize(400, 400);
    w.show();
    // Each round first brings up a video frame and then plays music, so there is a picture to
    // clear both before the WAV and before the MIDI file.
    for (const QString& music : {m.wav, m.midi}) {
        SCOPED_TRACE(music.toStdString());
        w.PlayFile(m.silent);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !w.MediaPlayerControl1->frame().isNull(); }, 5000));
        w.PlayFile(music);
        ASSERT_TRUE(engine().IsPlaying());
        // Checked without waiting: PlayFile itself must have removed the frame by the time it
        // returns.
        EXPECT_TRUE(w.MediaPlayerControl1->frame().isNull());
        // Draws the widget into an image, as an empty frame alone would not show that the old
        // picture is gone from the view. The middle is looked at because a video would cover it.
        const QImage view = w.MediaPlayerControl1->grab().toImage();
        const QPoint middle(view.width() / 2, view.height() / 2);
        EXPECT_EQ(QColor(view.pixel(middle)), QColor(Qt::black));
        // Nothing on screen: Capture writes nothing.
        w.CaptureBtnClick();
        EXPECT_FALSE(exists("a.bmp"));
    }
}

TEST_F(MediaPlayWindowTest, AMidiFileClickedOnTheSelectTabPlaysOrSaysWhyNot)
{
    const auto& m = mediatest::media();
    TMediaPlay1& w = playerInProgram(); // the Select tab hands the file to the player
    TVimbrel1& main = *Vimbrel1;
    QDir().mkpath(file("music"));
    // Two playable files and one broken one, with the second ending in upper-case RMI so that the
    // ending must be recognised whatever its case.
    ASSERT_TRUE(QFile::copy(m.midi, file("music/song.mid")));
    ASSERT_TRUE(QFile::copy(m.rmi, file("music/SONG2.RMI")));
    data.write("music/broken.mid", "not music");
    main.BldTileList1(file("music"));
    // The tiles have to be there before one can be looked up by its caption.
    waitForTiles();
    auto& tab = main.Select();
    // Finds a tile by caption, since its position depends on the listing, selects it and sends the
    // click signal. A missing caption is reported as a failure, not passed over.
    const auto clickTile = [&](const QString& caption) {
        for (int i = 0; i < tab.TileList1->count(); ++i)
            if (tab.TileList1->tile(i).Caption == caption) {
                tab.TileList1->setSelected(i);
                emit tab.TileList1->tileClick(i); // through the handler's guard
                return;
            }
        ADD_FAILURE() << "no tile " << caption.toStdString();
    };

    // A click makes it the current file, music; Select plays it in the player.
    clickTile("song.mid");
    // A MIDI file counts as music and as media at once. The click alone only makes it current; the
    // player stays hidden until Select is pressed.
    EXPECT_TRUE(main.state.kinds.MUSICFILE_FLG);
    EXPECT_TRUE(main.state.kinds.MEDIAFILE_FLG);
    EXPECT_FALSE(w.isVisible());
    tab.TSelectBtn->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(engine().IsPlaying());
    EXPECT_DOUBLE_EQ(engine().Duration(), 1.0);
    EXPECT_TRUE(dialogs.script.notices().isEmpty());

    // With the option to open at once, the click itself plays it.
    w.hide();
    // Closes the first song, so that playing below can only come from the new click.
    engine().CloseMovie();
    // Stays on for the rest of the test, so the click on the broken file below tries to open it at
    // once too.
    main.state.options.AUTODISPEDIT_FLG = true;
    clickTile("SONG2.RMI");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(engine().IsPlaying());
    EXPECT_TRUE(dialogs.script.notices().isEmpty());

    // A file that holds no music says so; nothing plays.
    w.hide();
    clickTile("broken.mid");
    ASSERT_EQ(dialogs.script.notices().size(), 1);
    EXPECT_TRUE(dialogs.script.notices()[0].contains("broken.mid"))
        << dialogs.script.notices()[0].toStdString();
    // After the failure the earlier song has stopped as well, and the hidden player is not brought
    // up.
    EXPECT_FALSE(engine().IsPlaying());
    EXPECT_FALSE(w.isVisible());
}
