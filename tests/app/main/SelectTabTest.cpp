#include "AppFixture.h"
#include "TileCaptions.h"

#include "app/SelectBatch.h"
#include "app/SelectListing.h"
#include "app/SelectTab.h"
#include "catalogue/files/FileKinds.h"
#include "catalogue/files/FolderListing.h"
#include "platform/ui/Drives.h"
#include "presentation/PictEdit.h"
#include "support/SameTile.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include <functional>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using catalogue::SelectTab;

namespace {

using qmtest::captions;
using qmtest::indexOf;

void click(SelectTab& tab, const QString& caption)
{
    const int i = indexOf(*tab.TileList1, caption);
    ASSERT_GE(i, 0) << caption.toStdString();
    tab.TileList1->setSelected(i);
    tab.TileList1TileClick(i);
    AppFixture::waitForTiles(); // a folder tile lists its folder
}

} // namespace

class SelectTabTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        QDir().mkpath(file("photos/Pictures"));
        QDir().mkpath(file("photos/trips"));
        picture("photos/b.jpg", Qt::green);
        data.write("photos/a.MOV", "x");
        data.write("photos/notes.txt", "hello");
        data.write("photos/README", "no extension");
        picture("photos/trips/c.png", Qt::yellow);
    }
    SelectTab& tab() { return Vimbrel1->Select(); }
};

TEST_F(SelectTabTest, TilesOfAFolderWithUpTileFoldersAndFilteredFiles)
{
    TVimbrel1& m = start();
    m.BldTileList1(file("photos"));
    waitForTiles();
    EXPECT_EQ(captions(*tab().TileList1),
              QStringList({".", "Pictures", "trips", "a.MOV", "b.jpg", "notes.txt", "README"}));
    EXPECT_EQ(m.state.paths.SETFOLDER, file("photos"));
    EXPECT_EQ(m.Status(), file("photos"));
    const auto& jpg = tab().TileList1->tile(indexOf(*tab().TileList1, "b.jpg"));
    EXPECT_EQ(jpg.Badge, ".JPG");
    EXPECT_EQ(jpg.Notes, file("photos/b.jpg"));

    tab().CMBFILTER->setCurrentIndex(11); // "Video Files" rebuilds the tiles
    waitForTiles();
    EXPECT_EQ(captions(*tab().TileList1), QStringList({".", "Pictures", "trips", "a.MOV"}));
}

TEST_F(SelectTabTest, TileColoursFollowTheKindWithoutTouchingTheFlags)
{
    TVimbrel1& m = start();
    m.BldTileList1(file("photos"));
    waitForTiles();
    m.state.kinds.IMAGEFILE_FLG = false;
    m.state.kinds.TEXTFILE_FLG = true;
    auto colourOf = [&](const QString& caption) {
        platform::ui::Tile t = tab().TileList1->tile(indexOf(*tab().TileList1, caption));
        tab().TileList1CustomizeTile(t);
        return t.BackgroundColor;
    };
    EXPECT_EQ(colourOf("b.jpg"), QRgb(m.state.colours.IMAGEFILE_CLR));
    EXPECT_EQ(colourOf("a.MOV"), QRgb(m.state.colours.VIDEOFILE_CLR));
    EXPECT_EQ(colourOf("notes.txt"), QRgb(m.state.colours.TEXTFILE_CLR));
    EXPECT_EQ(colourOf("Pictures"), QRgb(m.state.colours.FOLDERTILEBK_CLR));
    EXPECT_EQ(colourOf("README"), QRgb(m.state.colours.FOLDERTILEBK_CLR));
    EXPECT_FALSE(m.state.kinds.IMAGEFILE_FLG);
    EXPECT_TRUE(m.state.kinds.TEXTFILE_FLG);
}

TEST_F(SelectTabTest, FileClickMakesItCurrentAndLoadsThePictureWithoutShowingTheEditor)
{
    TVimbrel1& m = start();
    m.state.current.FRMALBUM_FLG = true; // a picture came from an album before
    m.state.current.FRMSLS_FLG = true;
    m.BldTileList1(file("photos"));
    waitForTiles();
    click(tab(), "b.jpg");
    EXPECT_EQ(m.state.current.CURRFILE_PATH, file("photos/b.jpg"));
    EXPECT_EQ(m.state.current.CURRFILE_NAME, "b.jpg");
    EXPECT_FALSE(m.state.current.FRMALBUM_FLG);
    EXPECT_FALSE(m.state.current.FRMSLS_FLG);
    EXPECT_TRUE(m.state.kinds.IMAGEFILE_FLG);
    EXPECT_FALSE(PictEdit1->isVisible());
    const QRgb px = PictEdit1->Image1->image().pixel(5, 5); // JPEG: close to green
    EXPECT_GT(qGreen(px), 240);
    EXPECT_LT(qRed(px) + qBlue(px), 20);

    tab().TSelectBtn->click();
    EXPECT_TRUE(PictEdit1->isVisible());

    // A file without an extension is still a file, not a folder, and of no kind: the
    // picture flag of the previous click must not send it to the editor.
    click(tab(), "README");
    EXPECT_EQ(m.state.current.CURRFILE_PATH, file("photos/README"));
    EXPECT_EQ(m.state.paths.SETFOLDER, file("photos"));
    EXPECT_FALSE(m.state.kinds.IMAGEFILE_FLG);
    EXPECT_TRUE(dialogs.script.notices().isEmpty());
}

TEST_F(SelectTabTest, WithAutoDisplayAClickOpensTheFileAtOnce)
{
    TVimbrel1& m = start();
    m.state.options.AUTODISPEDIT_FLG = true;
    m.BldTileList1(file("photos"));
    waitForTiles();
    click(tab(), "b.jpg");
    EXPECT_TRUE(PictEdit1->isVisible());
}

TEST_F(SelectTabTest, FolderAndUpTilesNavigate)
{
    TVimbrel1& m = start();
    m.BldTileList1(file("photos"));
    waitForTiles();
    click(tab(), "trips");
    EXPECT_EQ(m.state.paths.SETFOLDER, file("photos/trips/"));
    EXPECT_EQ(m.state.paths.PARENTDIR, file("photos/trips"));
    EXPECT_EQ(captions(*tab().TileList1), QStringList({".", "c.png"}));
    click(tab(), ".");
    EXPECT_EQ(m.state.paths.SETFOLDER, file("photos/"));
    EXPECT_TRUE(captions(*tab().TileList1).contains("b.jpg"));
    // Upwards until the root, which stays the root.
    for (int i = 0; i < 40; ++i)
        click(tab(), ".");
    EXPECT_EQ(m.state.paths.SETFOLDER, "/");
    EXPECT_EQ(QDir::currentPath(), data.path()); // the data folder stays the current directory
}

TEST_F(SelectTabTest, AFolderThatCannotBeListedEndsTheUpdateWithAnError)
{
    TVimbrel1& m = start();
    m.BldTileList1(file("photos"));
    waitForTiles();
    const QString before = m.state.paths.SETFOLDER;
    try {
        tab().BldTileList1(file("gone"));
        FAIL() << "expected an error";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString(e.what()).contains(file("gone"))) << e.what();
    }
    EXPECT_EQ(m.state.paths.SETFOLDER, before);
    EXPECT_EQ(captions(*tab().TileList1), QStringList({"."}));
    m.BldTileList1(file("photos")); // the list is usable again
    waitForTiles();
    EXPECT_EQ(tab().TileList1->count(), 7);
}

TEST_F(SelectTabTest, ToggleSwitchesTilesAndTree)
{
    TVimbrel1& m = start();
    m.show();
    QApplication::processEvents();
    m.BldTileList1(file("photos"));
    waitForTiles();
    tab().TToggleBtn->click();
    EXPECT_FALSE(tab().tilesVisible());
    EXPECT_TRUE(tab().NextBtn->isEnabled());
    EXPECT_TRUE(tab().PriorBtn->isEnabled());
    QStringList top;
    for (int i = 0; i < tab().Tree().topLevelCount(); ++i)
        top << tab().Tree().topLevelNode(i).text();
    EXPECT_TRUE(top.contains("trips")) << top.join(",").toStdString();
    tab().TToggleBtn->click();
    EXPECT_TRUE(tab().tilesVisible());
    EXPECT_FALSE(tab().NextBtn->isEnabled());
    EXPECT_FALSE(tab().PriorBtn->isEnabled());
}

// The folder tree is hidden at start and built when the user first switches to it, or picks a
// drive: the drive list is there from the start, and the tree built late stands where it would.
TEST_F(SelectTabTest, TheFolderTreeIsBuiltWhenFirstNeeded)
{
    TVimbrel1& m = start();
    m.show();
    QApplication::processEvents();
    EXPECT_EQ(tab().TreeViewDir1, nullptr);
    QStringList drives;
    for (int i = 0; i < tab().CMBDRVS->count(); ++i)
        drives << tab().CMBDRVS->itemText(i);
    EXPECT_EQ(drives, platform::ui::driveRoots());
    EXPECT_EQ(m.state.paths.WKDRV, drives.value(0));

    // The first drive, "/", is the drives' own view: nothing to build for that.
    tab().CMBDRVS->setCurrentIndex(0);
    tab().CMBDRVSChange();
    EXPECT_EQ(tab().TreeViewDir1, nullptr);
    // Shown, it opens at the current folder.
    m.BldTileList1(file("photos"));
    waitForTiles();
    tab().TToggleBtn->click();
    ASSERT_NE(tab().TreeViewDir1, nullptr);
    EXPECT_EQ(tab().Body->currentWidget(), tab().TreeViewDir1);
    EXPECT_TRUE(tab().Tree().nodeByPath(file("photos/trips")).isValid());
    tab().TToggleBtn->click();
    EXPECT_TRUE(tab().tilesVisible());
}

TEST_F(SelectTabTest, TilesAndTreeColourEveryListedExtensionByItsKind)
{
    TVimbrel1& m = start();
    // One file per extension of every table, and one of no listed kind.
    const auto& t = catalogue::fileKindTables();
    QStringList names{"other.zip"};
    for (const QStringList* table :
         {&t.EXT_PICT_ARR, &t.EXT_MULT_ARR, &t.EXT_TEXT_ARR, &t.EXT_DATA_ARR})
        for (const QString& ext : *table)
            names << "f." + ext.toLower();
    for (const QString& n : names)
        data.write("kinds/" + n, "x");
    const std::map<QString, qint64> colourOfExt = [&] {
        std::map<QString, qint64> c;
        for (const QString& e : t.EXT_PICT_ARR)
            c[e] = m.state.colours.IMAGEFILE_CLR;
        for (int i = 0; i < t.EXT_MULT_ARR.size(); ++i)
            c[t.EXT_MULT_ARR[i]] = i == 0              ? m.state.colours.SOUNDFILE_CLR
                                   : i <= 2 || i >= 10 ? m.state.colours.MUSICFILE_CLR
                                                       : m.state.colours.VIDEOFILE_CLR;
        for (const QString& e : t.EXT_TEXT_ARR)
            c[e] = m.state.colours.TEXTFILE_CLR;
        for (const QString& e : t.EXT_DATA_ARR)
            c[e] = m.state.colours.DATABASEFILE_CLR;
        return c;
    }();

    m.BldTileList1(file("kinds"));
    waitForTiles();
    ASSERT_TRUE(tab().Tree().loadFolder(file("kinds")));
    for (const QString& n : names) {
        SCOPED_TRACE(n.toStdString());
        const QString ext = n.mid(n.indexOf('.') + 1).toUpper();
        const auto it = colourOfExt.find(ext);
        platform::ui::Tile tile = tab().TileList1->tile(indexOf(*tab().TileList1, n));
        tab().TileList1CustomizeTile(tile);
        const platform::ui::DirNode node = tab().Tree().nodeByPath(file("kinds/" + n));
        ASSERT_TRUE(node.isValid());
        const QRgb treeColour = tab().TreeViewDir1GetNodeTextColor(node);
        if (it == colourOfExt.end()) {
            EXPECT_EQ(tile.BackgroundColor, QRgb(m.state.colours.FOLDERTILEBK_CLR));
            EXPECT_EQ(treeColour, QRgb(m.state.colours.FOLDERTILE_CLR));
        } else {
            EXPECT_EQ(tile.BackgroundColor, QRgb(it->second));
            EXPECT_EQ(treeColour, QRgb(it->second));
        }
        EXPECT_EQ(tile.CaptionColor, QRgb(m.state.colours.FOLDERTILE_CLR));
    }
}

TEST_F(SelectTabTest, SelectShowsThePictureAlreadyLoadedWithoutReadingItAgain)
{
    TVimbrel1& m = start();
    m.BldTileList1(file("photos"));
    waitForTiles();
    click(tab(), "b.jpg");            // green goes into the editor
    picture("photos/b.jpg", Qt::red); // the file changes on disk afterwards
    tab().TSelectBtn->click();
    EXPECT_TRUE(PictEdit1->isVisible());
    EXPECT_GT(qGreen(PictEdit1->Image1->image().pixel(5, 5)), 240);
    EXPECT_LT(qRed(PictEdit1->Image1->image().pixel(5, 5)), 20);
    EXPECT_TRUE(dialogs.script.notices().isEmpty());
}

TEST_F(SelectTabTest, SelectShowsACapturedPictureThatHasNoFileYet)
{
    TVimbrel1& m = start();
    // As the camera leaves it: a picture in the editor, a current path with nothing on disk.
    QImage captured(16, 12, QImage::Format_RGB32);
    captured.fill(Qt::blue);
    PictEdit1->Image1->setImage(captured);
    m.state.current.CURRFILE_PATH = m.state.paths.WKDWNLD_PATH + "Thumb1.jpg";
    ASSERT_FALSE(QFileInfo::exists(m.state.current.CURRFILE_PATH));
    m.Select().TSelectBtnClick();
    EXPECT_TRUE(PictEdit1->isVisible());
    EXPECT_EQ(PictEdit1->Image1->image().pixel(3, 3), qRgb(0, 0, 255));
    EXPECT_TRUE(m.state.kinds.IMAGEFILE_FLG);
    EXPECT_TRUE(dialogs.script.notices().isEmpty());
}

TEST_F(SelectTabTest, ALinkToAFolderIsAFolderTileAndABrokenLinkSaysWhyItCannotOpen)
{
    TVimbrel1& m = start();
    ASSERT_TRUE(QFile::link(file("photos/trips"), file("photos/linked")));
    ASSERT_TRUE(QFile::link(file("nowhere/gone.jpg"), file("photos/broken.jpg")));
    m.BldTileList1(file("photos"));
    waitForTiles();
    EXPECT_EQ(captions(*tab().TileList1),
              QStringList({".", "linked", "Pictures", "trips", "a.MOV", "b.jpg", "broken.jpg",
                           "notes.txt", "README"}));
    const auto& linked = tab().TileList1->tile(indexOf(*tab().TileList1, "linked"));
    EXPECT_EQ(linked.Tag, catalogue::kFolderTile);
    EXPECT_TRUE(linked.Badge.isEmpty());

    const QString before = m.state.current.CURRFILE_PATH;
    const int broken = indexOf(*tab().TileList1, "broken.jpg");
    tab().TileList1->setSelected(broken);
    emit tab().TileList1->tileClick(broken); // through the handler's guard, as a click is
    ASSERT_EQ(dialogs.script.notices().size(), 1);
    const QString message = dialogs.script.notices().first();
    EXPECT_TRUE(message.contains(file("photos/broken.jpg"))) << message.toStdString();
    EXPECT_TRUE(message.contains(file("nowhere/gone.jpg"))) << message.toStdString();
    EXPECT_EQ(m.state.current.CURRFILE_PATH, before);

    click(tab(), "linked");
    EXPECT_EQ(captions(*tab().TileList1), QStringList({".", "c.png"}));
}

TEST_F(SelectTabTest, TreeSelectionOfFoldersAndFiles)
{
    TVimbrel1& m = start();
    m.BldTileList1(file("photos"));
    waitForTiles();
    click(tab(), "notes.txt");
    auto& tree = tab().Tree();
    ASSERT_TRUE(tree.loadFolder(file("photos")));

    // A top-level folder: the folder stays, the status line names the current file.
    tree.selectNode(tree.nodeByPath(file("photos/trips")));
    EXPECT_EQ(m.state.paths.SETFOLDER, file("photos"));
    EXPECT_EQ(m.Status(), file("photos/notes.txt"));

    // A file below the top level: current file and folder, its picture in the editor.
    const auto c = tree.nodeByPath(file("photos/trips/c.png"));
    tree.selectNode(c);
    EXPECT_EQ(m.state.current.CURRFILE_PATH, file("photos/trips/c.png"));
    EXPECT_EQ(m.state.paths.SETFOLDER, file("photos/trips/c.png"));
    EXPECT_EQ(qRed(PictEdit1->Image1->image().pixel(1, 1)), 255); // yellow, loaded

    // A file that is gone by the time it is chosen is still the current file; opening it
    // says what is wrong.
    const auto readme = tree.nodeByPath(file("photos/README"));
    const auto txt = tree.nodeByPath(file("photos/notes.txt"));
    QFile::remove(file("photos/notes.txt"));
    tree.selectNode(readme);
    tree.selectNode(txt);
    EXPECT_EQ(m.state.current.CURRFILE_PATH, file("photos/notes.txt"));
    EXPECT_EQ(m.Status(), file("photos/notes.txt"));
    EXPECT_TRUE(dialogs.script.notices().isEmpty());
    tab().TSelectBtn->click();
    ASSERT_EQ(dialogs.script.notices().size(), 1);
    EXPECT_TRUE(dialogs.script.notices().first().contains("notes.txt"))
        << dialogs.script.notices().first().toStdString();
}

TEST_F(SelectTabTest, ToggleShowsTheTreeAtTheCurrentFolderAndBackTheSameFolder)
{
    TVimbrel1& m = start();
    m.show();
    QApplication::processEvents();
    m.BldTileList1(file("photos"));
    waitForTiles();
    tab().TToggleBtn->click();
    auto& tree = tab().Tree();
    tree.setFocus(); // focus makes the first row current: that is no choice of folder
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&tree, &focusIn);
    QApplication::processEvents();
    EXPECT_EQ(tree.topLevelNode(0).fullFileName(), file("photos/Pictures"));
    EXPECT_EQ(m.state.paths.SETFOLDER, file("photos"));
    EXPECT_EQ(m.Status(), file("photos"));

    tab().TToggleBtn->click();
    EXPECT_EQ(m.Status(), file("photos"));
    EXPECT_TRUE(captions(*tab().TileList1).contains("b.jpg"));

    // A folder opened in the tree is the folder the tiles show after toggling back.
    tab().TToggleBtn->click();
    tree.expandNode(tree.nodeByPath(file("photos/trips")));
    EXPECT_EQ(m.state.paths.SETFOLDER, file("photos/trips"));
    tab().TToggleBtn->click();
    waitForTiles();
    EXPECT_EQ(captions(*tab().TileList1), QStringList({".", "c.png"}));
    EXPECT_EQ(QDir::cleanPath(m.Status()), file("photos/trips"));
    EXPECT_EQ(QDir::cleanPath(m.state.paths.SETFOLDER), file("photos/trips"));
}

TEST_F(SelectTabTest, TheRootButtonIsHiddenAndDisabled)
{
    TVimbrel1& m = start();
    m.show();
    QApplication::processEvents();
    EXPECT_FALSE(tab().ExploreBtn->isEnabled());
    EXPECT_FALSE(tab().ExploreBtn->isVisible());
    EXPECT_TRUE(tab().TToggleBtn->isVisible());
}

// ---------------------------------------------------------------- tiles read on a thread

namespace {

// Empty files named name<i>.<ext>, quickly, for folders of many thousand files.
void manyFiles(const QString& folder, int count, const QString& ext = "jpg")
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QByteArray p = QFile::encodeName(folder + QStringLiteral("/f%1.").arg(i) + ext);
        const int fd = ::open(p.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
}

// The tiles the tab showed when it listed a folder in one go: sub-folders, then the files
// passing the filter, each in the directory listing's name order.
std::vector<platform::ui::Tile> listedInOneGo(const QString& folder, int filter,
                                              const QString& icons)
{
    std::vector<platform::ui::Tile> out;
    const auto tile = [&](const QFileInfo& fi, bool isFolder, bool broken) {
        platform::ui::Tile t;
        t.Caption = fi.fileName();
        t.Notes = t.DataString = fi.absoluteFilePath();
        if (isFolder) {
            t.Tag = catalogue::kFolderTile;
            t.Bitmap = QImage(icons + catalogue::folderIconName(fi.fileName()));
        } else {
            t.Badge = catalogue::upperExtension(t.Notes);
            t.Tag = broken ? catalogue::kBrokenLinkTile : catalogue::kFileTile;
            if (!broken && catalogue::fileKindOfName(t.Notes) == catalogue::FileKind::Picture)
                t.BitmapPath = t.Notes;
        }
        out.push_back(t);
    };
    const QDir dir(folder);
    const auto sort = QDir::Name | QDir::IgnoreCase | QDir::LocaleAware;
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, sort))
        if (fi.absoluteFilePath().size() <= catalogue::kMaxTilePath)
            tile(fi, true, false);
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::System, sort)) {
        const bool broken = fi.isSymLink() && !fi.exists();
        if ((fi.isFile() || broken) && fi.absoluteFilePath().size() <= catalogue::kMaxTilePath &&
            catalogue::fileMatchesFilter(fi.absoluteFilePath(), filter))
            tile(fi, false, broken);
    }
    return out;
}

} // namespace

TEST_F(SelectTabTest, TilesFilledInAreTheTilesOfTheFolderListedInOneGo)
{
    TVimbrel1& m = start();
    const QString icons = m.state.paths.BMP_PATH;
    // Every kind of file, names whose order depends on case and punctuation, hidden entries,
    // links, a pipe, a path over the limit and the special folder names.
    const auto& t = catalogue::fileKindTables();
    for (const QStringList* table :
         {&t.EXT_PICT_ARR, &t.EXT_MULT_ARR, &t.EXT_TEXT_ARR, &t.EXT_DATA_ARR})
        for (const QString& ext : *table)
            data.write("mix/k." + ext.toLower(), "x");
    for (const char* n : {"Zeta.JPG", "alpha.jpg", "Beta.png", "_under.txt", "10.mov", "9.mov",
                          "a-b.mp3", "a b.mp3", "README", ".hidden.jpg", "résumé.pdf"})
        data.write(QStringLiteral("mix/") + n, "x");
    for (const char* d : {"Pictures", "pictures2", "Music", "Documents", "Video", "zz", ".cache"})
        QDir().mkpath(file(QStringLiteral("mix/") + d));
    ASSERT_TRUE(QFile::link(file("mix/zz"), file("mix/linked")));
    ASSERT_TRUE(QFile::link(file("nowhere/gone.jpg"), file("mix/broken.jpg")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("mix/pipe.mp3")).constData(), 0644), 0);
    const int room = catalogue::kMaxTilePath - int(file("mix/").size());
    data.write("mix/" + QString(room - 4, 'n') + ".jpg", "x"); // at the limit: a tile
    data.write("mix/" + QString(room - 3, 'o') + ".jpg", "x"); // over it: none

    for (const int filter : {catalogue::TOTAL_FILTERS, 0, 8, 11, 16}) {
        SCOPED_TRACE(filter);
        tab().CMBFILTER->setCurrentIndex(filter);
        m.BldTileList1(file("mix"));
        waitForTiles();
        const std::vector<platform::ui::Tile> expected = listedInOneGo(file("mix"), filter, icons);
        ASSERT_EQ(tab().TileList1->count(), int(expected.size()) + 1);
        EXPECT_EQ(tab().TileList1->tile(0).Caption, ".");
        EXPECT_EQ(tab().TileList1->tile(0).Tag, catalogue::kUpTile);
        for (size_t i = 0; i < expected.size(); ++i) {
            const platform::ui::Tile& got = tab().TileList1->tile(int(i) + 1);
            const platform::ui::Tile& want = expected[i];
            SCOPED_TRACE(want.Caption.toStdString());
            EXPECT_EQ(got.Caption, want.Caption);
            EXPECT_EQ(got.Notes, want.Notes);
            EXPECT_EQ(got.DataString, want.DataString);
            EXPECT_EQ(got.Badge, want.Badge);
            EXPECT_EQ(got.Tag, want.Tag);
            EXPECT_EQ(got.BitmapPath, want.BitmapPath);
            EXPECT_EQ(got.Bitmap, want.Bitmap);
        }
    }
}

TEST_F(SelectTabTest, AChangeOfFolderOrFilterWhileTilesFillInDropsTheOldListing)
{
    TVimbrel1& m = start();
    manyFiles(file("big"), 20000, "txt");
    manyFiles(file("big"), 200, "mov");
    QDir().mkpath(file("big/trips"));
    // Every tile put in after the change is checked.
    QStringList late;
    bool changed = false;
    QObject::connect(tab().TileList1->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) {
                         for (int i = first; changed && i <= last; ++i)
                             late << tab().TileList1->tile(i).Notes;
                     });
    QObject::connect(tab().TileList1->model(), &QAbstractItemModel::layoutChanged, [&] {
        for (int i = 0; changed && i < tab().TileList1->count(); ++i)
            late << tab().TileList1->tile(i).Notes;
    });
    const auto startBig = [&] {
        changed = false;
        late.clear();
        tab().CMBFILTER->setCurrentIndex(catalogue::TOTAL_FILTERS);
        m.BldTileList1(file("big"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab().TileList1->count() > 1; }, 60000));
    };

    struct Case {
        const char* how;
        std::function<void()> change;
        QStringList captions;
    };
    const std::vector<Case> cases{
        {"another folder",
         [&] {
             changed = true;
             m.BldTileList1(file("photos"));
         },
         {".", "Pictures", "trips", "a.MOV", "b.jpg", "notes.txt", "README"}},
        {"a folder tile",
         [&] {
             ASSERT_TRUE(
                 QTest::qWaitFor([&] { return indexOf(*tab().TileList1, "trips") > 0; }, 60000));
             changed = true;
             click(tab(), "trips");
         },
         {"."}}, // big/trips is empty
        {"the filter",
         [&] {
             changed = true;
             tab().CMBFILTER->setCurrentIndex(11);
         },
         {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        startBig();
        c.change();
        waitForTiles();
        if (!c.captions.isEmpty()) {
            EXPECT_EQ(captions(*tab().TileList1), c.captions);
            for (const QString& path : late)
                EXPECT_FALSE(path.startsWith(file("big/")) && !path.startsWith(file("big/trips")))
                    << path.toStdString();
        } else { // the video filter: the folder's .mov files only
            EXPECT_EQ(tab().TileList1->count(), 1 + 1 + 200);
            for (int i = 2; i < tab().TileList1->count(); ++i)
                EXPECT_EQ(tab().TileList1->tile(i).Badge, ".MOV");
        }
    }
}

TEST_F(SelectTabTest, TilesCanBeClickedWhileTheyFillInAndTheSelectionStays)
{
    TVimbrel1& m = start();
    m.show();
    // Enough that the first tiles come long before the last, however fast the folder is read.
    manyFiles(file("big"), 100000, "txt");
    QDir().mkpath(file("big/trips"));
    picture("big/trips/c.png", Qt::yellow);
    m.BldTileList1(file("big"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab().TileList1->count() > 100; }, 60000));
    // The arrow buttons belong to the tree: with the tiles shown they leave them as they are.
    const bool arrows = tab().NextBtn->isEnabled();
    tab().NextBtn->click();
    tab().PriorBtn->click();
    EXPECT_TRUE(tab().tilesVisible());
    EXPECT_TRUE(tab().filling());

    const int i = tab().TileList1->count() - 1;
    const QString chosen = tab().TileList1->tile(i).Caption;
    ASSERT_TRUE(chosen.endsWith(".txt")) << chosen.toStdString();
    tab().TileList1->setSelected(i);
    tab().TileList1TileClick(i);
    EXPECT_EQ(m.state.current.CURRFILE_PATH, file("big/" + chosen));
    waitForTiles();
    ASSERT_EQ(tab().TileList1->count(), 1 + 1 + 100000);
    ASSERT_NE(tab().TileList1->selectedTile(), nullptr);
    EXPECT_EQ(tab().TileList1->selectedTile()->Caption, chosen);
    EXPECT_EQ(m.Status(), file("big/" + chosen)); // the end of the filling leaves it so
    EXPECT_EQ(tab().NextBtn->isEnabled(), arrows);
    EXPECT_EQ(tab().PriorBtn->isEnabled(), arrows);

    // A folder tile clicked while filling lists that folder instead.
    m.BldTileList1(file("big"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return indexOf(*tab().TileList1, "trips") > 0; }, 60000));
    click(tab(), "trips");
    EXPECT_EQ(captions(*tab().TileList1), QStringList({".", "c.png"}));
    click(tab(), "c.png");
    EXPECT_EQ(m.state.current.CURRFILE_PATH, file("big/trips/c.png"));
}

// While a folder is read the list waits a moment before it is drawn again; it is drawn again
// whatever the listing comes to: tiles, none, an error, another folder, or a large folder
// still being read.
TEST_F(SelectTabTest, TheListIsDrawnAgainWhateverTheListingComesTo)
{
    TVimbrel1& m = start();
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    manyFiles(file("big"), 20000, "txt");
    QDir().mkpath(file("empty"));
    platform::ui::TileList& list = *tab().TileList1;
    // The paints that reach the list (the tab drops those it holds back).
    int paints = 0;
    struct PaintCount : QObject {
        int* n;
        const SelectTab* tab;
        PaintCount(int* count, const SelectTab* t) : n(count), tab(t) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            *n += e->type() == QEvent::Paint && !tab->paintsHeld();
            return false;
        }
    } count(&paints, &tab());
    list.viewport()->installEventFilter(&count);

    struct Case {
        const char* how;
        std::function<void()> list;
        QStringList captions; // none: not checked
    };
    const std::vector<Case> cases{
        {"a folder",
         [&] { m.BldTileList1(file("photos")); },
         {".", "Pictures", "trips", "a.MOV", "b.jpg", "notes.txt", "README"}},
        {"an empty folder", [&] { m.BldTileList1(file("empty")); }, {"."}},
        {"a folder that cannot be listed",
         [&] { EXPECT_THROW(tab().BldTileList1(file("gone")), std::exception); },
         {"."}},
        {"another folder while one is read",
         [&] {
             m.BldTileList1(file("big"));
             m.BldTileList1(file("photos/trips"));
         },
         {".", "c.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        paints = 0;
        c.list();
        waitForTiles();
        EXPECT_FALSE(tab().paintsHeld());
        QTest::qWait(50);
        EXPECT_GE(paints, 1);
        EXPECT_EQ(captions(list), c.captions);
    }

    // A large folder: drawn again with its first tiles, and every tile comes.
    m.BldTileList1(file("big"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab().paintsHeld() && list.count() > 1; }, 5000));
    waitForTiles();
    EXPECT_EQ(list.count(), 20001);
}

TEST_F(SelectTabTest, TheFirstWindowShowsBeforeAStartFolderOf100000FilesIsListed)
{
    manyFiles(data.path(), 100000, "txt"); // the data folder is the start folder
    TVimbrel1& m = start();
    // Nothing of the folder was read on the way to the window: it shows while the tiles are
    // still to come.
    EXPECT_TRUE(tab().filling());
    EXPECT_EQ(tab().TileList1->count(), 1);
    m.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&m));
    waitForTiles();
    EXPECT_GT(tab().TileList1->count(), 100000);
    EXPECT_EQ(m.state.paths.SETFOLDER, data.path());
}

// A listing's compact records make the tiles selectTile makes of the same entries, field by
// field, whatever the kind, and whether or not a path is its folder's path and its name.
TEST(SelectBatch, MakesTheTilesOfItsEntries)
{
    QImage icon(4, 4, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    using E = catalogue::SelectEntry;
    const std::vector<std::pair<E, bool>> entries{
        {E{"/a/b/Sub", "Sub", "/icons/Folder.png", "", true}, false},
        {E{"/a/b/pic.jpg", "pic.jpg", "", ".JPG", false}, true},
        {E{"/a/b/gone.jpg", "gone.jpg", "", ".JPG", false, true}, true},
        {E{"/a/b/song.mp3", "song.mp3", "", ".MP3", false}, false},
        {E{"/a/b/README", "README", "", "", false}, false},
        {E{"/elsewhere/x.png", "x.png", "", ".PNG", false}, true},
        {E{"/a/b/résumé.pdf", "résumé.pdf", "", ".PDF", false}, false},
        {E{"/a/b/Two", "Two", "/icons/Folder.png", "", true}, false}};
    catalogue::SelectBatch batch;
    for (const auto& [e, picture] : entries)
        batch.add(e, picture, e.folder ? icon : QImage());
    ASSERT_EQ(batch.size(), qsizetype(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].first.path.toStdString());
        const auto& [e, picture] = entries[i];
        const platform::ui::Tile want =
            catalogue::selectTile(e, e.folder ? icon : QImage(), picture);
        qmtest::expectSameTile(batch.tile(qsizetype(i)), want);
    }
}
