/*
 * Checks where a path ends up once it is passed to ProcessFile and then to ProcessFile2: a picture
 * in the editor, a song in the player, text in the viewer, and an unknown kind nowhere. The tests
 * make the two calls in that order. For an album item, the options and current values in the main
 * window's state decide between the stored picture and the file on disk. A fake player records its
 * calls instead of playing. Text decoding and the placing of opened windows are tested as well.
 */
#include "AppFixture.h"

#include "app/OrganizeTab.h"
#include "app/windows/GroupM.h"
#include "app/windows/TextView.h"
#include "presentation/MediaPlay.h"
#include "presentation/PictEdit.h"
#include "presentation/SldShow.h"

#include <QApplication>
#include <QScreen>
#include <QToolButton>

#include <functional>

namespace {

// Writes down open, play and stop in order, so a test can compare the whole sequence. The other
// calls give fixed answers or do nothing.
struct FakePlayer : platform::media::MediaPlayer {
    QStringList calls;
    bool playing = false;
    void OpenMovie(const QString& p, bool loop, bool audio) override
    {
        // The two switches are written as 0 or 1, so an entry ends in "0 1" for no loop with audio
        // on.
        calls << QStringLiteral("open %1 %2 %3").arg(p).arg(loop).arg(audio);
    }
    void Play() override
    {
        calls << "play";
        playing = true;
    }
    void Stop() override
    {
        calls << "stop";
        playing = false;
    }
    bool IsPlaying() const override { return playing; }
    void CloseMovie() override {}
    // A pause is recorded as "stop", so the list does not tell the two apart.
    void Pause() override { Stop(); }
    void StepForward() override {}
    double Position() const override { return 0; }
    void SetPosition(double) override {}
    double Duration() const override { return 0; }
    double Volume() const override { return 1; }
    void SetVolume(double) override {}
    QString VideoFilters() const override { return {}; }
    void SetVideoFilters(const QString&) override {}
    QString AudioFilters() const override { return {}; }
    void SetAudioFilters(const QString&) override {}
    QStringList& Options() override { return options; }
    QImage Frame() const override { return {}; }
    QStringList options;
};

QRgb centre(const QImage& img)
{
    // The image must not be empty, since an empty one has no middle pixel to read.
    return img.pixel(img.width() / 2, img.height() / 2);
}

// An item of the open list with a stored red picture and a path to a blue one.
int addAlbumItem(TVimbrel1& m, const QString& bluePath)
{
    auto& t = m.ClientDataSet1;
    t.Append();
    // The row goes into the list that is open now. Two colours tell the sources apart later: red
    // is the stored picture, blue the file.
    t.FieldByName("MediaList").SetAsString(m.state.current.CURRENT_LIST);
    t.FieldByName("RecordType").SetAsString("P");
    t.FieldByName("Name").SetAsString("stored.png");
    t.FieldByName("Path").SetAsString(bluePath);
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    t.FieldByName("Image").SetAsImage(red);
    t.Post();
    // The ID is read after the post, while the table still stands on the new row. The caller uses
    // it as the current tag.
    return t.FieldByName("ID").AsInteger();
}

} // namespace

using RoutingTest = AppFixture;

TEST_F(RoutingTest, AlbumPictureComesFromTheStoredImageOrThePath)
{
    TVimbrel1& m = start();
    const QString blue = picture("blue.png", Qt::blue);
    const int id = addAlbumItem(m, blue);

    struct Case {
        bool useImagePath;
        int tag;
        QRgb expected;
        QString currentPath;
    };
    // The order matters: the unknown ID in the third case leaves the picture of the second, which
    // is blue. After the first case it would be red.
    const Case cases[] = {
        {false, id, qRgb(255, 0, 0), "stored.png"}, // stored copy, path becomes the item name
        {true, id, qRgb(0, 0, 255), blue},          // the file on disk
        {false, 9999, qRgb(0, 0, 255), blue},       // unknown ID: the previous picture stays
    };
    for (const Case& c : cases) {
        // The editor is hidden first, so that finding it visible afterwards means this round
        // opened it.
        PictEdit1->hide();
        m.state.options.USEIMGPATH_FLG = c.useImagePath;
        m.state.current.FRMALBUM_FLG = true;
        m.state.current.CURRENT_TAG = c.tag;
        // Set again in every round, because the first case changes the path to the item's name,
        // "stored.png".
        m.state.current.CURRFILE_PATH = blue;
        m.ProcessFile(blue);
        m.ProcessFile2(blue);
        EXPECT_TRUE(PictEdit1->isVisible());
        EXPECT_EQ(centre(PictEdit1->Image1->image()), c.expected) << c.useImagePath << c.tag;
        EXPECT_EQ(m.state.current.CURRFILE_PATH, c.currentPath);
    }
}

TEST_F(RoutingTest, MediaGoesToThePlayerAndTextToTheViewer)
{
    TVimbrel1& m = start();
    auto* player = new FakePlayer;
    // The player window now owns the fake. The plain pointer kept here is good only as long as the
    // window holds on to it.
    MediaPlay1->MediaPlayer1.reset(player);
    const QString song = data.write("song.mp3", "not really");
    m.ProcessFile(song);
    m.ProcessFile2(song);
    EXPECT_EQ(player->calls, QStringList({"open " + song + " 0 1", "play"}));
    EXPECT_TRUE(MediaPlay1->isVisible());
    EXPECT_FALSE(PictEdit1->isVisible());

    const QString a = data.write("a.txt", "first\nfile\n");
    const QString b = data.write("b.log", "second");
    for (const QString& p : {a, b}) {
        m.ProcessFile(p);
        m.ProcessFile2(p);
    }
    EXPECT_TRUE(TextView1->isVisible());
    // One viewer serves both files, and the second text replaces the first instead of being added
    // to it.
    EXPECT_EQ(TextView1->Memo1->toPlainText(), "second");
}

TEST_F(RoutingTest, UnknownKindsOpenNothing)
{
    TVimbrel1& m = start();
    for (const char* name : {"a.zip", "MediaX.cds"}) {
        const QString p = data.write(name, "x");
        m.ProcessFile(p);
        m.ProcessFile2(p);
    }
    EXPECT_FALSE(PictEdit1->isVisible());
    EXPECT_FALSE(TextView1->isVisible());
    EXPECT_FALSE(MediaPlay1->isVisible());
    // The flag belongs to the file handled last, "MediaX.cds". It is recognised as a database and
    // still opens no window.
    EXPECT_TRUE(m.state.kinds.DATABASE_FLG);
}

TEST_F(RoutingTest, APictureThatCannotBeReadRaisesAClearError)
{
    TVimbrel1& m = start();
    const QString bad = data.write("broken.jpg", "no jpeg here");
    m.SelectDiskFile(bad);
    // This call stands outside the try block: the kind is settled without an error, and only the
    // second call, which reads the picture, is expected to throw.
    m.ProcessFile(bad);
    try {
        m.ProcessFile2(bad);
        FAIL() << "expected an error";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString(e.what()).contains("broken.jpg")) << e.what();
    }
}

TEST(TextDecoding, Utf8WithOrWithoutBomElseLatin1)
{
    EXPECT_EQ(decodeTextBytes("caf\xC3\xA9"), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(decodeTextBytes("\xEF\xBB\xBFhi"), "hi");
    // A lone E9 byte is not valid UTF-8, so the whole text is read as Latin-1. The same letter as
    // C3 A9 in the first line is valid and stays UTF-8.
    EXPECT_EQ(decodeTextBytes("caf\xE9"), QString::fromLatin1("caf\xE9"));
    EXPECT_EQ(decodeTextBytes(""), "");
}

// Each window a file or a button opens lies whole inside the screen's free area (1600 x 1000
// under the tests' X server), at its own place and also when its place lies beyond the screen
// (a place kept from a larger screen).
TEST_F(RoutingTest, WindowsOpenWholeInsideTheScreen)
{
    TVimbrel1& m = start();
    m.show();
    MediaPlay1->MediaPlayer1.reset(new FakePlayer);
    const QString pic = picture("wide.png", Qt::red, {3000, 2000});
    const QString text = data.write("a.txt", "first\n");
    const QString song = data.write("song.mp3", "not really");
    const auto route = [&m](const QString& path) {
        m.ProcessFile(path);
        m.ProcessFile2(path);
    };
    struct Case {
        const char* what;
        QWidget* window;
        std::function<void()> open;
    };
    // ensure() gives the window's pointer before anything has opened it, so that the loop can hide
    // and move it first.
    const std::vector<Case> cases = {
        {"group", Group1.ensure(), [&] { m.Organize().TOGrpBtn->click(); }},
        {"editor", PictEdit1.ensure(), [&] { route(pic); }},
        {"slide-show builder", SldShow1.ensure(), [&] { m.Organize().TOSlideBtn->click(); }},
        {"text viewer", TextView1.ensure(), [&] { route(text); }},
        {"player", MediaPlay1.ensure(), [&] { route(song); }},
    };
    const QRect free = m.screen()->availableGeometry();
    // The first place is a filler that is never used, as that round leaves the window where it is.
    // The second puts the corner 60 and 40 pixels from the far edges, so the window overhangs; the
    // third lies beyond the top left.
    const std::vector<QPoint> places = {{}, {free.right() - 60, free.bottom() - 40}, {-500, -300}};
    for (const Case& c : cases)
        for (size_t i = 0; i < places.size(); ++i) {
            // Hidden before the move, so that opening has to place the window again in each round.
            c.window->hide();
            if (i > 0)
                c.window->move(places[i]);
            c.open();
            QApplication::processEvents();
            ASSERT_TRUE(c.window->isVisible()) << c.what;
            // The frame counts the title bar and borders too, so these must also fit on the
            // screen.
            const QRect r = c.window->frameGeometry();
            EXPECT_TRUE(free.contains(r))
                << c.what << " place " << i << ": " << r.x() << "," << r.y() << " " << r.width()
                << "x" << r.height() << " on " << free.width() << "x" << free.height();
        }
}
