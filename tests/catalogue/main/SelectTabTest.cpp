/*
 * Tests the Select tab inside a started program: fills its tiles from a small folder, clicks them
 * and reads back the shared state, the tiles and the picture editor. Each test calls start() for
 * the main window and then builds the tiles, since the helpers can only find what is already
 * listed. Tiles are looked up by caption, so their order matters only where whole caption lists
 * are compared.
 */
#include "AppFixture.h"

#include "catalogue/SelectTab.h"
#include "catalogue/files/FileKinds.h"
#include "presentation/PictEdit.h"

#include <QApplication>

using catalogue::SelectTab;

namespace {

QStringList captions(const platform::ui::TileList& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.tile(i).Caption;
    return out;
}

// Gives the first match, or -1 when there is none. Tests that pass the result straight to tile()
// rely on the caption being there.
int indexOf(const platform::ui::TileList& list, const QString& caption)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.tile(i).Caption == caption)
            return i;
    return -1;
}

// Selects the tile and then calls the tab's click handler directly, without a mouse event. The
// ASSERT leaves only this helper, so the calling test goes on after a missing caption.
void click(SelectTab& tab, const QString& caption)
{
    const int i = indexOf(*tab.TileList1, caption);
    ASSERT_GE(i, 0) << caption.toStdString();
    tab.TileList1->setSelected(i);
    tab.TileList1TileClick(i);
}

} // namespace

class SelectTabTest : public AppFixture {
protected:
    // The folder holds one example of each case: an empty folder, a folder with a picture, a
    // picture, an extension in capitals, a text and a file without extension. Adding an entry
    // changes the caption lists and the count of seven that tests below expect.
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
    // The up tile comes first, then the folders, then the files without regard to case: a.MOV
    // stands before b.jpg and README after notes.txt.
    EXPECT_EQ(captions(*tab().TileList1),
              QStringList({".", "Pictures", "trips", "a.MOV", "b.jpg", "notes.txt", "README"}));
    EXPECT_EQ(m.state.paths.SETFOLDER, file("photos"));
    EXPECT_EQ(m.Status(), file("photos"));
    const auto& jpg = tab().TileList1->tile(indexOf(*tab().TileList1, "b.jpg"));
    EXPECT_EQ(jpg.Badge, ".JPG");
    EXPECT_EQ(jpg.Notes, file("photos/b.jpg"));

    tab().CMBFILTER->setCurrentIndex(11); // "Video Files" rebuilds the tiles
    // The filter acts on files only, so the up tile and the folders stay, and it takes .MOV in
    // capitals.
    EXPECT_EQ(captions(*tab().TileList1), QStringList({".", "Pictures", "trips", "a.MOV"}));
}

TEST_F(SelectTabTest, TileColoursFollowTheKindWithoutTouchingTheFlags)
{
    TVimbrel1& m = start();
    m.BldTileList1(file("photos"));
    // Both flags are set against what the first tile asked about, a picture, would suggest, so a
    // colour lookup that wrote to them would be noticed.
    m.state.kinds.IMAGEFILE_FLG = false;
    m.state.kinds.TEXTFILE_FLG = true;
    auto colourOf = [&](const QString& caption) {
        // A copy, so the handler colours this tile and leaves the one in the list alone.
        platform::ui::Tile t = tab().TileList1->tile(indexOf(*tab().TileList1, caption));
        tab().TileList1CustomizeTile(t);
        return t.BackgroundColor;
    };
    EXPECT_EQ(colourOf("b.jpg"), QRgb(m.state.colours.IMAGEFILE_CLR));
    EXPECT_EQ(colourOf("a.MOV"), QRgb(m.state.colours.VIDEOFILE_CLR));
    EXPECT_EQ(colourOf("notes.txt"), QRgb(m.state.colours.TEXTFILE_CLR));
    EXPECT_EQ(colourOf("Pictures"), QRgb(m.state.colours.FOLDERTILEBK_CLR));
    // A file of no known kind gets the same background as a folder.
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
    click(tab(), "b.jpg");
    EXPECT_EQ(m.state.current.CURRFILE_PATH, file("photos/b.jpg"));
    EXPECT_EQ(m.state.current.CURRFILE_NAME, "b.jpg");
    EXPECT_FALSE(m.state.current.FRMALBUM_FLG);
    EXPECT_FALSE(m.state.current.FRMSLS_FLG);
    EXPECT_TRUE(m.state.kinds.IMAGEFILE_FLG);
    EXPECT_FALSE(PictEdit1->isVisible());
    const QRgb px = PictEdit1->Image1->image().pixel(5, 5); // JPEG: close to green
    // JPEG does not keep colours exactly, so pure green (0, 255, 0) is allowed a small error.
    EXPECT_GT(qGreen(px), 240);
    EXPECT_LT(qRed(px) + qBlue(px), 20);

    // The click on the tile only loaded the picture; this button brings up the editor.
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
    // Set before the click; the same click as in the test above now shows the editor without the
    // button.
    m.state.options.AUTODISPEDIT_FLG = true;
    m.BldTileList1(file("photos"));
    click(tab(), "b.jpg");
    EXPECT_TRUE(PictEdit1->isVisible());
}

TEST_F(SelectTabTest, FolderAndUpTilesNavigate)
{
    TVimbrel1& m = start();
    m.BldTileList1(file("photos"));
    click(tab(), "trips");
    // A folder entered by a click is kept with a slash at its end in SETFOLDER and without one in
    // PARENTDIR, whereas BldTileList1() above kept the path as given.
    EXPECT_EQ(m.state.paths.SETFOLDER, file("photos/trips/"));
    EXPECT_EQ(m.state.paths.PARENTDIR, file("photos/trips"));
    EXPECT_EQ(captions(*tab().TileList1), QStringList({".", "c.png"}));
    click(tab(), ".");
    EXPECT_EQ(m.state.paths.SETFOLDER, file("photos/"));
    EXPECT_TRUE(captions(*tab().TileList1).contains("b.jpg"));
    // Upwards until the root, which stays the root.
    for (int i = 0; i < 40; ++i)
        click(tab(), ".");
    // Forty clicks are meant to be more than the folder is deep. At the root the up tile must
    // still be there, or click() would fail.
    EXPECT_EQ(m.state.paths.SETFOLDER, "/");
    EXPECT_EQ(QDir::currentPath(), data.path()); // the data folder stays the current directory
}

TEST_F(SelectTabTest, AFolderThatCannotBeListedEndsTheUpdateWithAnError)
{
    TVimbrel1& m = start();
    m.BldTileList1(file("photos"));
    const QString before = m.state.paths.SETFOLDER;
    try {
        tab().BldTileList1(file("gone"));
        // Reached only when nothing was thrown; it returns from the test and is not caught below.
        FAIL() << "expected an error";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString(e.what()).contains(file("gone"))) << e.what();
    }
    // The failed call leaves the old folder in the state, although the old tiles are already gone
    // and only the up tile is left.
    EXPECT_EQ(m.state.paths.SETFOLDER, before);
    EXPECT_EQ(captions(*tab().TileList1), QStringList({"."}));
    m.BldTileList1(file("photos")); // the list is usable again
    // One up tile, two folders and four files.
    EXPECT_EQ(tab().TileList1->count(), 7);
}

TEST_F(SelectTabTest, ToggleSwitchesTilesAndTree)
{
    TVimbrel1& m = start();
    m.show();
    QApplication::processEvents();
    m.BldTileList1(file("photos"));
    tab().TToggleBtn->click();
    EXPECT_FALSE(tab().tilesVisible());
    // Next and Prior can be used in the tree view only; the second click below disables them
    // again.
    EXPECT_TRUE(tab().NextBtn->isEnabled());
    EXPECT_TRUE(tab().PriorBtn->isEnabled());
    QStringList top;
    for (int i = 0; i < tab().TreeViewDir1->topLevelCount(); ++i)
        top << tab().TreeViewDir1->topLevelNode(i).text();
    EXPECT_TRUE(top.contains("trips")) << top.join(",").toStdString();
    tab().TToggleBtn->click();
    EXPECT_TRUE(tab().tilesVisible());
    EXPECT_FALSE(tab().NextBtn->isEnabled());
    EXPECT_FALSE(tab().PriorBtn->isEnabled());
}
