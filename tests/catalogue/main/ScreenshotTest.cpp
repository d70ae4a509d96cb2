/*
 * Takes the program's windows through a series of typical states and saves a PNG of each, checking
 * that the files were written but not what they show. MainWindows is one long sequence on a single
 * program window, so each picture depends on the state left by the steps before it. Between an
 * action and its picture settle() keeps the event loop running, as loading and painting go on
 * there. KindsOfAFolder needs no program window and fills a tile list of its own.
 */
#include "AppFixture.h"

#include "PictureFixtures.h"
#include "catalogue/OptionsTab.h"
#include "catalogue/SelectTab.h"
#include "catalogue/files/FileKinds.h"
#include "catalogue/help/HelpWin.h"
#include "catalogue/help/QuikStart.h"
#include "catalogue/windows/DspPhotos.h"
#include "platform/os/Resources.h"
#include "platform/ui/TileList.h"

#include <QApplication>
#include <QElapsedTimer>

// Saves pictures of the main windows for a person to look at, into QM_SCREENSHOT_DIR, with the
// tiles of QM_SCREENSHOT_PHOTOS (a folder of photos; the data folder when unset).
using Screenshots = AppFixture;

namespace {

// Handles events instead of sleeping, so timers and repaints go on during the wait. It waits at
// least the given time and can run over when an event takes long.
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
    // A run without the variable counts as a failure, not as skipped.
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
    // The steps that bring up photos get longer waits than the default 600 ms.
    settle(2500);
    m.grab().save(out + "/select-tiles.png");
    m.Select().TToggleBtn->click();
    settle();
    m.grab().save(out + "/select-tree.png");
    // The second click goes back from the tree to the tiles.
    m.Select().TToggleBtn->click();
    m.SetStatus(photos);
    DspPhotos1->resize(1000, 700);
    DspPhotos1->show();
    settle(3000);
    DspPhotos1->grab().save(out + "/thumbnails.png");
    m.TabControl1->setCurrentIndex(4);
    m.Options().KindSwatches[2]->click(); // a kind chosen, so the colour controls show it
    settle();
    m.grab().save(out + "/options.png");
    HelpWin1->ShowHelp();
    settle();
    HelpWin1->grab().save(out + "/help.png");
    // The results of save() above are not looked at; this loop is the check, so a new picture
    // needs its name here too.
    for (const char* name :
         {"quickstart", "select-tiles", "select-tree", "thumbnails", "options", "help"})
        EXPECT_TRUE(QFileInfo::exists(out + "/" + name + ".png")) << name;
}

// A typical folder's tiles in the program's kind colours, alone and large: tilelist.png.
TEST(TileListScreenshot, KindsOfAFolder)
{
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    ASSERT_FALSE(out.isEmpty()) << "set QM_SCREENSHOT_DIR to the folder for the pictures";
    // Declared before the list and so destroyed after it: the tiles refer to their photos by path,
    // and the files have to outlast them.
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
        // The inner block ends the guard before the list is resized and shown.
        platform::ui::TileList::UpdateGuard guard(list);
        for (const auto& e : entries) {
            const QString name = QString::fromLatin1(e.name);
            // Folders are told by name, because a missing extension does not mark one: README has
            // none and is a file.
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
                // Odd seeds give 1200 x 800 and even ones 1200 x 1000, so the tiles show photos of
                // two different proportions.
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
    // Tiles count from 0, so this selects harbour.jpg.
    list.setSelected(3);
    settle(200);
    ASSERT_TRUE(list.grab().save(out + "/tilelist.png"));
}
