/*
 * Drives the application's windows by script, with clicks, direct handler calls and texts put into
 * fields, and grabs each result as a PNG. The fixture tests work on the main window that start()
 * returns and on global windows such as QuikStart1 and Group1; the tile list test builds its list
 * alone, without the application. Between a change and its grab, settle() gives the event loop a
 * fixed time, so the waits are lengths of time and not signals that work is done. Nothing compares
 * the pictures: the checks cover the output folder, the saving and a few preconditions.
 */
#include "AppFixture.h"

#include "PictureFixtures.h"
#include "app/OptionsTab.h"
#include "app/OrganizeTab.h"
#include "app/SelectTab.h"
#include "app/help/HelpWin.h"
#include "app/help/QuikStart.h"
#include "app/windows/DspPhotos.h"
#include "app/windows/GroupM.h"
#include "app/windows/OrganizeM.h"
#include "app/windows/OrgnHead.h"
#include "catalogue/files/FileKinds.h"
#include "catalogue/organize/AddFile.h"
#include "platform/image/StoredPicture.h"
#include "platform/os/Resources.h"
#include "platform/ui/TileList.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

// Saves pictures of the main windows for a person to look at, into QM_SCREENSHOT_DIR, with the
// tiles of QM_SCREENSHOT_PHOTOS (a folder of photos; the data folder when unset).
using Screenshots = AppFixture;

namespace {

// Runs the event loop for at least ms milliseconds. A plain sleep would not do, since repaints,
// timers and results queued from other threads are delivered only while events are processed. With
// nothing pending processEvents returns at once, so the loop polls; a slow handler can make the
// wait longer than asked.
void settle(int ms = 600)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

TEST_F(Screenshots, MainWindows)
{
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    // ASSERT leaves the test here, before a window is opened.
    ASSERT_FALSE(out.isEmpty()) << "set QM_SCREENSHOT_DIR to the folder for the pictures";
    QString photos = qEnvironmentVariable("QM_SCREENSHOT_PHOTOS");
    if (photos.isEmpty())
        photos = data.path();
    TVimbrel1& m = start();
    m.resize(1280, 760);
    m.show();
    settle();
    QuikStart1->grab().save(out + "/quickstart.png");
    QuikStart1->close();
    m.BldTileList1(photos);
    // The tiles go on arriving after BldTileList1 has returned, hence the longer wait.
    settle(2500);
    m.grab().save(out + "/select-tiles.png");
    m.Select().TToggleBtn->click();
    settle();
    m.grab().save(out + "/select-tree.png");
    // The second click turns the tree back into tiles.
    m.Select().TToggleBtn->click();
    m.SetStatus(photos);
    DspPhotos1->resize(1000, 700);
    DspPhotos1->show();
    settle(3000);
    DspPhotos1->grab().save(out + "/thumbnails.png");
    // Tabs are chosen by position: if their order changes, this number must follow, as the check
    // at the end looks only for the file.
    m.TabControl1->setCurrentIndex(4);
    m.Options().KindSwatches[2]->click(); // a kind chosen, so the colour controls show it
    settle();
    m.grab().save(out + "/options.png");
    HelpWin1->ShowHelp();
    settle();
    HelpWin1->grab().save(out + "/help.png");
    for (const char* name :
         {"quickstart", "select-tiles", "select-tree", "thumbnails", "options", "help"})
        EXPECT_TRUE(QFileInfo::exists(out + "/" + name + ".png")) << name;
}

// Each tab of a fresh main window as first shown, in the default style and in a second one:
// tab-<style>-<n>.png; for comparing the tabs' looks across changes to how they are built.
TEST_F(Screenshots, EveryTab)
{
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    ASSERT_FALSE(out.isEmpty()) << "set QM_SCREENSHOT_DIR to the folder for the pictures";
    // -1 stands for the default style, because ApplyStyle is called only for values from 0 up.
    for (const int style : {-1, 1}) {
        TVimbrel1& m = start();
        m.Now = [] { return QDateTime(QDate(2026, 12, 17), QTime(12, 0)); }; // a still clock
        // Run by hand after the clock is replaced, so the fixed time is used without waiting for
        // the timer.
        m.Timer1Timer();
        m.resize(1280, 760);
        m.show();
        settle();
        if (QuikStart1)
            QuikStart1->close();
        if (style >= 0)
            m.ApplyStyle(style);
        for (int i = 0; i < m.TabControl1->count(); ++i) {
            m.TabControl1->setCurrentIndex(i);
            settle(300);
            // The style number is raised by one to keep a minus sign out of the name: -1 gives
            // tab-0-0.png for the first tab, 1 gives tab-2-0.png.
            const QString name = QString("%1/tab-%2-%3.png").arg(out).arg(style + 1).arg(i);
            EXPECT_TRUE(m.grab().save(name)) << name.toStdString();
        }
        // Ends this round's program, so m must not be used after it; the next round starts a fresh
        // one.
        stop();
    }
}

// The Organize tab as a new user fills it: an album of the photos and a music list, made with
// the tab's own Open, in both modes: organize-lists.png, organize-album.png.
TEST_F(Screenshots, OrganizeTab)
{
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    ASSERT_FALSE(out.isEmpty()) << "set QM_SCREENSHOT_DIR to the folder for the pictures";
    QString photos = qEnvironmentVariable("QM_SCREENSHOT_PHOTOS");
    QStringList chosen;
    // Sub-folders are searched too, and QDirIterator does not sort, so which 14 files are taken
    // can differ between file systems.
    QDirIterator it(photos.isEmpty() ? data.path() : photos, {"*.jpg", "*.png"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && chosen.size() < 14)
        chosen << it.next();
    TVimbrel1& m = start();
    m.resize(1280, 760);
    m.show();
    settle();
    QuikStart1->close();
    // Adds one row to the table of lists. The fields have to be set between Append, which begins
    // the new row, and Post, which stores it.
    auto addList = [&](const char* kind, const QString& name, const QString& notes) {
        m.ClientDataSet2.Append();
        m.ClientDataSet2.FieldByName("MediaType").SetAsString(kind);
        m.ClientDataSet2.FieldByName("MediaList").SetAsString(name);
        m.ClientDataSet2.FieldByName("MediaListDesc").SetAsString(notes);
        m.ClientDataSet2.Post();
    };
    addList("P", "Summer 2026", "Walks, leaves and the lake");
    addList("M", "Music List 1", "Songs for the slide shows");
    addList("V", "Video List 1", "Clips from the trip");
    m.ClientDataSet2.SaveToFile();
    // Rebuilt after the rows are in, so that clickList finds a tile for each new list.
    m.BldTileList2H();
    m.TabControl1->setCurrentWidget(m.TabItem2);
    auto& tab = m.Organize();
    // Finds the list by caption, so its position does not matter, then selects it and calls the
    // click handler itself. It returns straight after the click, which may replace the tiles being
    // looped over. An unknown caption does nothing.
    auto clickList = [&](const QString& list) {
        for (int i = 0; i < tab.TileList2->count(); ++i)
            if (tab.TileList2->tile(i).Caption == list) {
                tab.TileList2->setSelected(i);
                tab.TileList2TileClick(i);
                return;
            }
    };
    auto open = [&](const QString& list, const QStringList& files) {
        clickList(list);
        // The answer is queued before the click, because the scripted file dialog needs it when
        // the button opens it.
        dialogs.script.files.push_back(files);
        tab.TOOpenBtn->click();
        // Going back matters to the next call, which looks for its caption among the lists.
        tab.TileList2TileClick(0); // BACK
    };
    open("Music List 1",
         {data.write("music/Morning Song.mp3", "ID3"), data.write("music/Evening.wav", "RIFF")});
    open("Summer 2026", chosen);
    settle();
    m.grab().save(out + "/organize-lists.png");
    clickList("Summer 2026");
    settle(3000);
    // Tile 0 is BACK, so index 3 is the third item of the album.
    tab.TileList2->setSelected(3);
    settle(200);
    m.grab().save(out + "/organize-album.png");
    EXPECT_TRUE(dialogs.script.notices().isEmpty())
        << dialogs.script.notices().join("\n").toStdString();
}

// A typical folder's tiles in the program's kind colours, alone and large: tilelist.png.
TEST(TileListScreenshot, KindsOfAFolder)
{
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    ASSERT_FALSE(out.isEmpty()) << "set QM_SCREENSHOT_DIR to the folder for the pictures";
    // Declared before the list and so destroyed after it: the picture files outlive the tiles that
    // name them.
    qmtest::DataFolder dir;
    platform::ui::TileList list;
    list.setColumns(5);
    list.setRows(2);
    list.setNotesVisible(true);
    const catalogue::KindColours colours;
    const struct {
        const char* name;
        int seed; // -1: no picture
    } entries[] = {{"..", -1},        {"Holidays", -1},   {"beach.jpg", 1}, {"harbour.jpg", 2},
                   {"forest.png", 3}, {"notes.txt", -1},  {"clip.mov", -1}, {"song.mp3", -1},
                   {"sunset.jpg", 4}, {"MediaD.cds", -1}, {"rain.wav", -1}, {"README", -1}};
    {
        // The enclosing block ends the guard before the list is sized, shown and grabbed.
        platform::ui::TileList::UpdateGuard guard(list);
        for (const auto& e : entries) {
            const QString name = QString::fromLatin1(e.name);
            // Folders are told by name, as nothing on disk backs them and a missing extension
            // proves nothing: README has none and is a file.
            const bool folder = name == ".." || name == "Holidays";
            const auto kind =
                folder ? catalogue::FileKind::Folder : catalogue::fileKindOfName(name);
            platform::ui::Tile t;
            t.Caption = name;
            t.Badge = folder ? QString() : catalogue::upperExtension(name);
            t.Notes = QStringLiteral("/home/ann/Pictures/") + name;
            t.BackgroundColor = catalogue::tileBackground(kind, colours);
            t.CaptionColor = QRgb(colours.FOLDERTILE_CLR);
            if (e.seed >= 0) {
                // Odd seeds give 1200 x 800 and even ones 1200 x 1000, so the tiles show two
                // picture shapes.
                const QImage photo = qmtest::photoLike({1200, e.seed % 2 ? 800 : 1000}, e.seed);
                t.BitmapPath = dir.write(name, qmtest::jpegBytes(photo));
            }
            if (folder)
                t.Bitmap = QImage(platform::os::resourcePath("icons") + "/" +
                                  (name == ".." ? "FolderUp.png" : "Closed.png"));
            list.addTile(t);
        }
    }
    list.resize(1000, 460);
    list.show();
    settle(2500);
    // Counting from 0, this is harbour.jpg.
    list.setSelected(3);
    settle(200);
    ASSERT_TRUE(list.grab().save(out + "/tilelist.png"));
}

// The header, item and group windows over an album of the photo folder, made as a new user
// would: header.png, item.png, groups.png.
TEST_F(Screenshots, OrganizeWindows)
{
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    ASSERT_FALSE(out.isEmpty()) << "set QM_SCREENSHOT_DIR to the folder for the pictures";
    QString photos = qEnvironmentVariable("QM_SCREENSHOT_PHOTOS");
    if (photos.isEmpty())
        photos = data.path();
    TVimbrel1& m = start();
    m.show();
    settle();
    QuikStart1->close();

    // The window is opened twice, with the flag set before each show(): first to enter the title
    // used as currentList below, then for the picture, with RDMUSIC chosen.
    m.state.tabs.ADDORGHEADR_FLG = true;
    OrgnHead1->show();
    OrgnHead1->Edit1->setText("Mountains and Water");
    OrgnHead1->Edit2->setText("Summer walks in the hills, 2026");
    OrgnHead1->close();
    m.state.tabs.ADDORGHEADR_FLG = true;
    OrgnHead1->show();
    OrgnHead1->RDMUSIC->click();
    settle();
    OrgnHead1->grab().save(out + "/header.png");
    OrgnHead1->close();

    // Sorted by name, so the same folder gives the same album each time; unlike the Organize tab's
    // search, sub-folders are left out.
    const QFileInfoList files =
        QDir(photos).entryInfoList({"*.jpg", "*.jpeg", "*.png"}, QDir::Files, QDir::Name);
    catalogue::organize::BatchAddInput in;
    for (const QFileInfo& f : files)
        in.paths << f.absoluteFilePath();
    // Has to equal the title typed into Edit1 above.
    in.currentList = "Mountains and Water";
    in.currentListType = "Photo";
    in.now = [] { return QDateTime::currentDateTime(); };
    in.loadPicture = [](const QString& p) { return platform::image::decodeFileForStorage(p); };
    // A filter still on would hide rows of the table while files are added.
    m.ClientDataSet1.SetFiltered(false);
    const auto added = catalogue::organize::addFilesToList(m.ClientDataSet1, in);
    // Also protects the front() call below, which needs at least one path.
    ASSERT_GT(added.added, 0) << "no photos in " << photos.toStdString();

    // All kinds are cleared first, so that the picture flag is the only one set.
    m.state.kinds = {};
    m.state.kinds.IMAGEFILE_FLG = true;
    // Takes the second photo, or the first when the folder has just one.
    m.SetStatus(in.paths.value(1, in.paths.front()));
    Organize1->show();
    Organize1->Memo1->setPlainText("Taken at the lake, early morning.");
    Organize1->Edit4->setText("lake");
    settle();
    Organize1->grab().save(out + "/item.png");
    Organize1->close();

    Group1->show();
    Group1->resize(720, 360);
    settle();
    Group1->grab().save(out + "/groups.png");
    Group1->close();
    for (const char* name : {"header", "item", "groups"})
        EXPECT_TRUE(QFileInfo::exists(out + "/" + name + ".png")) << name;
}
