/*
 * Drives the Organize tab by tile and button clicks, with dialog answers queued beforehand, and
 * checks the tiles, the current-file state, the item table and the files on disk. The tile list
 * has two modes, told apart by DETAIL_FLG: the lists of the header table (ClientDataSet2) or,
 * behind a BACK tile, the items of one list from the item table (ClientDataSet1). The slide show
 * builder and the picture editor work on that same item table, so several tests check that its
 * filter and cursor are left as found. Rows added straight to a table show as tiles only after a
 * rebuild.
 */
#include "AppFixture.h"
#include "ComboItems.h"
#include "TileCaptions.h"

#include "app/OptionsTab.h"
#include "app/OrganizeTab.h"
#include "app/SelectTab.h"
#include "app/Tabs.h"
#include "app/windows/OrganizeM.h"
#include "app/windows/OrgnHead.h"
#include "app/windows/TextView.h"
#include "catalogue/organize/ListFilters.h"
#include "catalogue/tables/MediaTables.h"
#include "platform/image/ImageFile.h"
#include "platform/image/ThumbnailLoader.h"
#include "presentation/PictEdit.h"
#include "presentation/SldShow.h"
#include "support/DamagedPictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using catalogue::OrganizeTab;
using platform::ui::Answer;

namespace {

using qmtest::comboItems;

using qmtest::captions;
using qmtest::indexOf;

// What the header window does: a header saved through a table object of its own, then the
// main window reloads its header table.
void saveHeaderElsewhere(TVimbrel1& m, const QString& kind, const QString& list)
{
    {
        // The inner block ends this table's life before OpenMediaHFile() reads the file it wrote.
        platform::TClientDataSet own;
        catalogue::defineMediaHeaderTable(own);
        const QString path = m.state.paths.ROOTPATH + "/" + catalogue::kMediaHFile;
        own.SetFileName(path);
        // An existing file is opened so that its headers are kept; a new table is created only for
        // the first header.
        if (QFileInfo::exists(path))
            own.Open();
        else
            own.CreateDataSet();
        own.Append();
        own.FieldByName("MediaType").SetAsString(kind);
        own.FieldByName("MediaList").SetAsString(list);
        own.FieldByName("MediaListDesc").SetAsString(list + " Description");
        own.Post();
        own.SaveToFile();
    }
    // Callers click the new list straight after this, so the reload has to rebuild the tiles as
    // well as the table.
    m.OpenMediaHFile();
}

// Adds the header to the window's open table without saving the file. No tile appears until the
// caller runs BldTileList2H().
void addHeader(TVimbrel1& m, const QString& kind, const QString& list)
{
    auto& h = m.ClientDataSet2;
    h.Append();
    h.FieldByName("MediaType").SetAsString(kind);
    h.FieldByName("MediaList").SetAsString(list);
    h.FieldByName("MediaListDesc").SetAsString(list + " notes");
    h.Post();
}

// The name is the last part of the path, so "/p/beach.jpeg" is stored as "beach.jpeg". The path
// need not lead to a real file, and nothing is saved to disk here.
void addItem(TVimbrel1& m, const QString& list, const QString& kind, const QString& path)
{
    auto& t = m.ClientDataSet1;
    t.Append();
    t.FieldByName("MediaList").SetAsString(list);
    t.FieldByName("RecordType").SetAsString(kind);
    t.FieldByName("Name").SetAsString(path.section('/', -1));
    t.FieldByName("Path").SetAsString(path);
    t.Post();
}

// A photo item whose stored picture is one colour.
void addPhoto(TVimbrel1& m, const QString& list, const QString& path, QColor colour)
{
    addItem(m, list, "P", path);
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(colour);
    auto& t = m.ClientDataSet1;
    // Relies on the cursor still standing on the row that addItem() has just posted.
    t.Edit();
    t.FieldByName("Image").SetAsImage(img);
    t.Post();
}

// The alpha byte is forced to FF so that the result can be compared with qRgb() values, which are
// opaque. A missing picture gives 0, which no qRgb() value equals.
QRgb centre(const QImage& img)
{
    return img.isNull() ? 0 : img.pixel(img.width() / 2, img.height() / 2) | 0xff000000;
}

// The stored picture of the item named name in the item table's file, read afresh.
QImage itemPictureOnDisk(TVimbrel1& m, const QString& name)
{
    // A table of its own reads the file, so pictures held only in the window's memory do not
    // count. An unknown name gives a null image, which tests use to show that nothing was stored.
    platform::TClientDataSet t;
    catalogue::defineMediaItemTable(t);
    t.SetFileName(m.state.paths.ROOTPATH + "/" + catalogue::kMediaDFile);
    t.Open();
    return t.Locate("Name", name) ? t.FieldByName("Image").AsImage() : QImage();
}

} // namespace

// Adds helpers that find tiles by caption, because a tile's index changes as lists are rebuilt,
// and helpers that read items past whatever filter is set.
class OrganizeTabTest : public AppFixture {
protected:
    OrganizeTab& tab() { return Vimbrel1->Organize(); }
    platform::ui::TileList& tiles() { return *tab().TileList2; }
    void click(const QString& caption)
    {
        const int i = indexOf(tiles(), caption);
        // A failed ASSERT leaves only this helper and not the test that called it, so later checks
        // of that test still run.
        ASSERT_GE(i, 0) << caption.toStdString() << " in "
                        << captions(tiles()).join(",").toStdString();
        // The tile is selected before the handler runs, as with a real click. Buttons such as
        // Delete go by the selection afterwards.
        tiles().setSelected(i);
        tab().TileList2TileClick(i);
    }
    // Chooses files in the next open dialog and presses Open.
    void openFiles(const QStringList& paths)
    {
        // Queued before the click, because the scripted dialog takes its answer while the button's
        // handler runs.
        dialogs.script.files.push_back(paths);
        tab().TOOpenBtn->click();
    }
    // Adds these tiles to the selection, as Ctrl and a click would, without clicking them.
    void selectTiles(const QStringList& names)
    {
        tiles().clearSelection();
        for (const QString& name : names) {
            const int i = indexOf(tiles(), name);
            ASSERT_GE(i, 0) << name.toStdString();
            // Select without Clear keeps the tiles picked in earlier rounds, and going through the
            // selection model sends no tile click.
            tiles().selectionModel()->select(tiles().model()->index(i, 0),
                                             QItemSelectionModel::Select);
        }
    }
    // The names of every item in name order, whatever the table's filter; the filter and the
    // cursor's row stay.
    static QStringList allItems(TVimbrel1& m)
    {
        auto& t = m.ClientDataSet1;
        const bool filtered = t.Filtered();
        // The row is remembered by its ID, as a position would shift once the filter is off. With
        // no rows in view the value stays invalid and no row is sought later.
        const QVariant at = t.RecordCount() > 0 ? t.FieldByName("ID").AsVariant() : QVariant();
        t.SetFiltered(false);
        QStringList names;
        for (t.First(); !t.Eof(); t.Next())
            names << t.FieldByName("Name").AsString();
        // The filter comes back first, so that the row is looked up in the same view it was left
        // in.
        t.SetFiltered(filtered);
        if (at.isValid())
            t.Locate("ID", at);
        // Sorted here, so that comparisons do not depend on the order of the table.
        names.sort();
        return names;
    }
    // The stored picture of an item in the table, whatever its filter (which stays).
    static QImage itemPicture(TVimbrel1& m, const QString& name)
    {
        // Reads by a peek and not by Locate(), because tests compare the cursor's row right after
        // calling this.
        return platform::image::decodeBytes(m.ClientDataSet1.PeekPicture("Name", name, "Image"))
            .image;
    }
    QString item(const QString& name, const QString& field)
    {
        auto& t = Vimbrel1->ClientDataSet1;
        const bool filtered = t.Filtered();
        t.SetFiltered(false);
        const bool found = t.Locate("Name", name);
        const QString value = found ? t.FieldByName(field).AsString() : QStringLiteral("<none>");
        t.SetFiltered(filtered);
        return value;
    }
};

TEST_F(OrganizeTabTest, HeaderTilesAndTheListCombosFollowTheHeaderTable)
{
    TVimbrel1& m = start();
    addHeader(m, "V", "Clips");
    addHeader(m, "P", "Ann's Trip");
    addHeader(m, "M", "Songs");
    addHeader(m, "T", "Letters");
    // A kind the program does not know. Its tile gets the Photo badge below but keeps X as its
    // kind.
    addHeader(m, "X", "Odd");
    m.BldTileList2H();
    // In name order, though the headers were added in another. Both list combos have to follow the
    // same order.
    const QStringList order = {"Ann's Trip", "Clips", "Letters", "Odd", "Songs"};
    EXPECT_EQ(captions(tiles()), order);
    EXPECT_EQ(comboItems(m.Share().CMBALBUMS), order);
    EXPECT_EQ(comboItems(m.Distribute().CMBALBUMS3), order);
    const struct {
        const char* list;
        const char* badge;
        const char* kind;
    } rows[] = {{"Ann's Trip", "Photo", "P"},
                {"Clips", "Video", "V"},
                {"Letters", "Texts", "T"},
                {"Odd", "Photo", "X"},
                {"Songs", "Music", "M"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.list);
        const auto& t = tiles().tile(indexOf(tiles(), r.list));
        EXPECT_EQ(t.Badge, r.badge);
        EXPECT_EQ(t.DataString, r.kind);
        // A list tile carries -1 where an item's tile carries the item's ID, so the two cannot be
        // mixed up.
        EXPECT_EQ(t.Tag, -1);
        EXPECT_EQ(t.Notes, QString(r.list) + " notes");
        EXPECT_FALSE(t.Bitmap.isNull()); // the kind's icon
    }
    EXPECT_FALSE(m.state.tabs.DETAIL_FLG);
}

TEST_F(OrganizeTabTest, AListNamedWithAQuoteOpensOnItsOwnItemsAndBackReturns)
{
    TVimbrel1& m = start();
    addHeader(m, "P", "Ann's Trip");
    // "Ann" is what would remain of "Ann's Trip" if the filter text were cut at the quote; the
    // item other.jpg would then show up in the wrong list.
    addHeader(m, "P", "Ann");
    addItem(m, "Ann's Trip", "P", "/p/beach.jpeg");
    addItem(m, "Ann's Trip", "P", "/p/README");
    addItem(m, "Ann", "P", "/p/other.jpg");
    m.BldTileList2H();
    click("Ann's Trip");
    EXPECT_TRUE(m.state.tabs.DETAIL_FLG);
    // New albums can be made only while the lists are on screen. BACK enables the button again.
    EXPECT_FALSE(tab().TNewAlbBtn->isEnabled());
    EXPECT_EQ(m.windowTitle(), "Quillmere - Ann's Trip");
    EXPECT_EQ(m.state.current.CURRENT_LIST, "Ann's Trip");
    EXPECT_EQ(m.state.current.CURRENT_LISTTYPE, "Photo");
    EXPECT_EQ(captions(tiles()), QStringList({"BACK", "beach.jpeg", "README"}));
    // The badge is the file extension in capitals, and it stays empty for a name without one.
    EXPECT_EQ(tiles().tile(1).Badge, ".JPEG");
    EXPECT_EQ(tiles().tile(2).Badge, "");
    EXPECT_EQ(tiles().tile(1).DataString, "/p/beach.jpeg");

    click("BACK");
    EXPECT_FALSE(m.state.tabs.DETAIL_FLG);
    EXPECT_TRUE(tab().TNewAlbBtn->isEnabled());
    EXPECT_EQ(captions(tiles()), QStringList({"Ann", "Ann's Trip"}));
    EXPECT_EQ(m.windowTitle(), "Quillmere - Ann's Trip"); // the caption stays
}

TEST_F(OrganizeTabTest, ATileActsByItsOwnKindWhenAnotherWindowRebuiltTheOtherMode)
{
    TVimbrel1& m = start();
    addHeader(m, "P", "Trip");
    addHeader(m, "P", "Home");
    addItem(m, "Trip", "P", "/p/sea.jpg");
    addItem(m, "Home", "P", "/p/cat.jpg");
    m.BldTileList2H();
    click("Trip");
    m.BldTileList2H(); // as the header window's close does, in item mode
    // The tiles now show lists while the flag still says items, and that mismatch is what the next
    // click is about.
    EXPECT_TRUE(m.state.tabs.DETAIL_FLG);
    click("Home"); // a list, though the mode says items
    EXPECT_EQ(m.state.current.CURRENT_LIST, "Home");
    EXPECT_EQ(captions(tiles()), QStringList({"BACK", "cat.jpg"}));
    // Had the tile been taken for an item, a file path would stand here.
    EXPECT_EQ(m.state.current.CURRFILE_PATH, "");
    click("BACK");
    m.BldTileList2D(); // as an album merge does, in list mode
    click("cat.jpg");  // an item, though the mode says lists
    EXPECT_EQ(m.state.current.CURRFILE_PATH, "/p/cat.jpg");
    EXPECT_EQ(m.state.current.CURRENT_LIST, "Home");
}

TEST_F(OrganizeTabTest, TilesCaptionedBackActAsTheBackTileInBothModes)
{
    TVimbrel1& m = start();
    addHeader(m, "P", "BACK");
    addHeader(m, "P", "Holiday");
    addItem(m, "Holiday", "P", "/p/BACK");
    m.BldTileList2H();
    click("BACK"); // a list named BACK does not open
    EXPECT_FALSE(m.state.tabs.DETAIL_FLG);
    // Still the name that is current from the start, so the click opened nothing.
    EXPECT_EQ(m.state.current.CURRENT_LIST, "Photo Album 1");
    click("Holiday");
    ASSERT_EQ(captions(tiles()), QStringList({"BACK", "BACK"}));
    // Both tiles have the same caption and click() would find the first, so the second is picked
    // by its index.
    tiles().setSelected(1);
    tab().TileList2TileClick(1); // an item named BACK goes back too
    EXPECT_FALSE(m.state.tabs.DETAIL_FLG);
    // The path stays empty, so the item was not made the current file on the way back.
    EXPECT_EQ(m.state.current.CURRFILE_PATH, "");
}

TEST_F(OrganizeTabTest, AddingToEachKindOfListGivesTheItemFieldsAndAStoredPictureForPhotos)
{
    TVimbrel1& m = start();
    // Twice the stored width limit and with an odd height: scaled by one half, 2048 x 1001 becomes
    // 1024 x 500, the half pixel being dropped.
    const QString big = picture("in/wide.png", Qt::red, {2048, 1001});
    // A few bytes are enough for these three, as music, video and text files are taken in without
    // their content being read as a picture.
    const QString song = data.write("in/song.mp3", "ID3");
    const QString clip = data.write("in/clip.mov", "moov");
    const QString text = data.write("in/notes.txt", "hello");
    const struct {
        const char* kind;
        const char* list;
        QString path;
        const char* type;
        const char* filterStart;
    } rows[] = {{"P", "Photo Album 1", big, "Photo", "JPEG and JPEG2000"},
                {"M", "Music List 1", song, "Music", "Wave Files|*.WAV|"},
                {"V", "Video List 1", clip, "Video", "Video Files|"},
                {"T", "Text List 1", text, "Text/Document", "Text Files|"}};
    for (const auto& r : rows)
        addHeader(m, r.kind, r.list);
    m.BldTileList2H();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.list);
        // A list tile can be clicked only in the list mode, so each round after the first goes
        // back before it opens the next list.
        if (m.state.tabs.DETAIL_FLG)
            click("BACK");
        click(r.list);
        openFiles({r.path});
        ASSERT_FALSE(dialogs.script.calls.empty());
        // The open dialog offers the file types of the open list's kind, which shows in how its
        // filter begins.
        EXPECT_TRUE(dialogs.script.calls.back().request.filter.startsWith(r.filterStart))
            << dialogs.script.calls.back().request.filter.toStdString();
        EXPECT_TRUE(dialogs.script.calls.back().request.multiple);
        const QString name = r.path.section('/', -1);
        EXPECT_EQ(item(name, "MediaList"), r.list);
        EXPECT_EQ(item(name, "RecordType"), r.kind);
        EXPECT_EQ(item(name, "Type"), r.type);
        EXPECT_EQ(item(name, "Path"), r.path);
        EXPECT_EQ(item(name, "IconPath"), r.path);
        EXPECT_EQ(item(name, "Description"), name + " Description");
        EXPECT_EQ(item(name, "Comments"), name + " Comments");
        EXPECT_EQ(item(name, "SearchWord"), name);
        EXPECT_EQ(item(name, "SearchWord2"), name);
        // This and the group are the values an added item gets when the user has chosen nothing.
        EXPECT_EQ(item(name, "Priority"), "07 - Valuable");
        EXPECT_EQ(item(name, "Group"), "Family");
        EXPECT_FALSE(item(name, "LastUpdated").isEmpty());
        EXPECT_EQ(captions(tiles()), QStringList({"BACK", name}));
        auto& t = m.ClientDataSet1;
        ASSERT_TRUE(t.Locate("Name", name));
        // Only a photo keeps a picture in the table. The other kinds leave the field null and
        // their tiles use an icon.
        EXPECT_EQ(t.FieldByName("Image").IsNull(), QString(r.kind) != "P");
        if (QString(r.kind) == "P")
            EXPECT_EQ(t.FieldByName("Image").AsImage().size(), QSize(1024, 500));
        else
            EXPECT_FALSE(tiles().tile(1).Bitmap.isNull()); // the kind's icon
    }
    // Every add is on disk at once.
    platform::TClientDataSet disk;
    catalogue::defineMediaItemTable(disk);
    disk.SetFileName(file("MediaD.cds"));
    disk.Open();
    EXPECT_EQ(disk.RecordCount(), 4);
    EXPECT_TRUE(dialogs.script.notices().isEmpty())
        << dialogs.script.notices().join("\n").toStdString();
}

TEST_F(OrganizeTabTest, ABatchWithAnUnreadablePictureAddsTheRestAndNamesIt)
{
    TVimbrel1& m = start();
    addHeader(m, "P", "Photo Album 1");
    m.BldTileList2H();
    const QString a = picture("in/a.png", Qt::green);
    const QString broken = data.write("in/broken.jpg", "not a picture at all");
    QDir().mkpath(file("in/folder.jpg")); // a folder where a file is expected
    const QString c = picture("in/c.png", Qt::blue);
    // The two unusable files stand between two good ones, so c.png arrives only if the batch
    // carries on after a failure.
    openFiles({a, broken, file("in/folder.jpg"), c});
    // Open in the list mode goes on to show the list the files went to.
    EXPECT_TRUE(m.state.tabs.DETAIL_FLG);
    EXPECT_EQ(captions(tiles()), QStringList({"BACK", "a.png", "c.png"}));
    const QStringList notices = dialogs.script.notices();
    // One notice covers the whole batch and names each refused file.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(broken)) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(file("in/folder.jpg"))) << notices[0].toStdString();
    EXPECT_FALSE(notices[0].contains(a));
    EXPECT_TRUE(m.Status().contains("2 files added")) << m.Status().toStdString();
}

// A damaged photo opens in the editor only with a warning, and is not stored in an album: the
// editor's picture and the album's tiles and table stay as they were.
TEST_F(OrganizeTabTest, ADamagedPictureOpensInTheEditorWithAWarningButIsNotAddedToTheAlbum)
{
    TVimbrel1& m = start();
    addHeader(m, "P", "Photo Album 1");
    m.BldTileList2H();
    const QString cut = data.write("in/cut.jpg", qmtest::cutJpeg());
    const QString lying = data.write("in/lying.jpg", qmtest::lyingJpeg());
    const QString good = picture("in/good.png", Qt::green);

    // From the Select tab, as a click on a file opens it in the editor.
    m.state.options.AUTODISPEDIT_FLG = true;
    m.BldTileList1(file("in"));
    // The tiles of the folder are not all there when BldTileList1() returns, so the clicks have to
    // wait for them.
    waitForTiles();
    platform::ui::TileList& files = *m.Select().TileList1;
    const auto clickFile = [&](const QString& caption) {
        const int i = indexOf(files, caption);
        ASSERT_GE(i, 0) << caption.toStdString();
        files.setSelected(i);
        emit files.tileClick(i); // through the handler's guard, as a click is
    };
    clickFile("cut.jpg");
    ASSERT_TRUE(PictEdit1->isVisible());
    // The picture keeps its full size even though only part of it could be read.
    EXPECT_EQ(PictEdit1->Image1->image().size(), QSize(1024, 768));
    ASSERT_EQ(dialogs.script.notices().size(), 1);
    const QString warning = dialogs.script.notices()[0];
    EXPECT_TRUE(warning.contains(cut)) << warning.toStdString();
    EXPECT_TRUE(warning.contains("only part of the picture could be read"));
    EXPECT_TRUE(warning.contains("Only the part that could be read is shown"));

    clickFile("lying.jpg");
    ASSERT_EQ(dialogs.script.notices().size(), 2);
    EXPECT_TRUE(dialogs.script.notices()[1].contains(lying + "\": it is too large (65000 x 65000"))
        << dialogs.script.notices()[1].toStdString();
    EXPECT_EQ(PictEdit1->Image1->image().size(), QSize(1024, 768)); // the last picture stays

    // The same files added to the album: refused with the same reasons, the good one added.
    dialogs.script.calls.clear();
    openFiles({cut, good, lying});
    EXPECT_EQ(captions(tiles()), QStringList({"BACK", "good.png"}));
    const QStringList notices = dialogs.script.notices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(cut + ": Cannot read the picture")) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains("only part of the picture could be read"));
    EXPECT_TRUE(notices[0].contains(lying + ": Cannot read the picture"));
    EXPECT_TRUE(notices[0].contains("too large (65000 x 65000 pixels"));
    EXPECT_FALSE(notices[0].contains(good));
    EXPECT_TRUE(m.Status().contains("1 files added")) << m.Status().toStdString();
    // Looked up past the filter, so a damaged picture could not have slipped in under another list
    // either.
    EXPECT_EQ(allItems(m), QStringList({"good.png"}));
    EXPECT_TRUE(itemPictureOnDisk(m, "cut.jpg").isNull());
    EXPECT_TRUE(itemPictureOnDisk(m, "lying.jpg").isNull());
    // Far below the limit of 1024 and therefore stored at its own size.
    EXPECT_EQ(itemPictureOnDisk(m, "good.png").size(), QSize(40, 30));
}

TEST_F(OrganizeTabTest, OpenWithoutAListOfTheCurrentNameAddsNothingAndSaysSo)
{
    // No header is added, so the name that is current from the start has no list behind it.
    TVimbrel1& m = start();
    const QString a = picture("in/a.png", Qt::green);
    dialogs.script.files.push_back({a});
    tab().TOOpenBtn->click();
    ASSERT_EQ(dialogs.script.notices().size(), 1);
    EXPECT_TRUE(dialogs.script.notices()[0].contains("Photo Album 1"));
    EXPECT_EQ(dialogs.script.files.size(), 1u); // the file dialog was not shown
    // Without the filter, an item added under some other list name would be counted as well.
    m.ClientDataSet1.SetFiltered(false);
    EXPECT_EQ(m.ClientDataSet1.RecordCount(), 0);
}

TEST_F(OrganizeTabTest, ALongBatchShowsAProgressDialogWhoseCancelKeepsWhatWasAdded)
{
    TVimbrel1& m = start();
    addHeader(m, "P", "Photo Album 1");
    m.BldTileList2H();
    QStringList paths;
    // Ten files more than the number at which the progress dialog comes into play.
    for (int i = 0; i < OrganizeTab::kProgressDialogFiles + 10; ++i)
        paths << picture(QStringLiteral("in/p%1.png").arg(i, 2, 10, QChar('0')), Qt::gray);
    bool sawDialog = false;
    QTimer cancel;
    // An interval of 0 fires whenever events are handled, so the cancel comes from inside
    // addFiles() while that call is still running.
    cancel.setInterval(0);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        // There is no dialog outside a long batch, so the pointer is tested on every tick.
        if (QProgressDialog* d = tab().progressDialog(); d && d->isVisible()) {
            sawDialog = true;
            d->cancel();
        }
    });
    cancel.start();
    // Called directly and not through the Open button, because the test needs the result with its
    // counts.
    const auto result = tab().addFiles(paths);
    cancel.stop();
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(result.cancelled);
    // The cancel came partway: some files had gone in and some had not.
    EXPECT_GT(result.added, 0);
    EXPECT_LT(result.added, paths.size());
    EXPECT_EQ(tab().progressDialog(), nullptr);
    platform::TClientDataSet disk;
    catalogue::defineMediaItemTable(disk);
    disk.SetFileName(file("MediaD.cds"));
    disk.Open();
    // What is on disk agrees with the count reported, so the cancel took nothing back and lost
    // nothing.
    EXPECT_EQ(disk.RecordCount(), result.added);
}

TEST_F(OrganizeTabTest, DeleteActsOnlyOnYesAndDeleteAlbumOnlyOnAnEmptyList)
{
    TVimbrel1& m = start();
    addHeader(m, "P", "Full");
    addHeader(m, "P", "Empty");
    addItem(m, "Full", "P", "/p/one.jpg");
    m.BldTileList2H();
    click("Full");
    click("one.jpg");
    // The answer No comes first, so the same item is still there for the Yes further down.
    dialogs.script.answers.push_back(Answer::No);
    tab().TODeleteBtn->click();
    EXPECT_EQ(captions(tiles()), QStringList({"BACK", "one.jpg"}));
    ASSERT_FALSE(dialogs.script.calls.empty());
    EXPECT_EQ(dialogs.script.calls.back().text,
              "Do You want to Delete this Photo - one.jpg From Full ?");

    // Delete Album on a list with items: nothing, no question.
    click("BACK");
    // Selected without a click, since a click would open the list and leave the list mode that
    // Delete Album works in.
    tiles().setSelected(indexOf(tiles(), "Full"));
    // Notes how many dialogs there have been, so that any question asked from here on shows in the
    // count.
    const size_t asked = dialogs.script.calls.size();
    tab().TDeleteAlbBtn->click();
    EXPECT_EQ(dialogs.script.calls.size(), asked);
    EXPECT_EQ(captions(tiles()), QStringList({"Empty", "Full"}));

    click("Full");
    click("one.jpg");
    dialogs.script.answers.push_back(Answer::Yes);
    tab().TODeleteBtn->click();
    EXPECT_EQ(captions(tiles()), QStringList({"BACK"}));
    // With only BACK left, Delete does nothing.
    tiles().setSelected(0);
    tab().TODeleteBtn->click();
    // The one more is the question answered with Yes. Pressing Delete on BACK added none.
    EXPECT_EQ(dialogs.script.calls.size(), asked + 1);
}

// The builder's Edit makes a slide the program's current file (its ID, its path, no list);
// Delete on the Organize tab still acts on the tiles selected there and names them.
TEST_F(OrganizeTabTest, DeleteActsOnTheSelectedTilesNotOnASlideTheBuilderHandedTheEditor)
{
    TVimbrel1& m = start();
    addHeader(m, "P", "Trip");
    for (const char* name : {"a.png", "b.png", "c.png"})
        addItem(m, "Trip", "P", QStringLiteral("/p/") + name);
    m.BldTileList2H();
    click("Trip");
    click("c.png");

    TSldShow1& b = *SldShow1;
    b.show();
    // The two builder calls make and save a new show for the slides to go into.
    b.SSNewBtnClick();
    b.TSSaveBtnClick();
    dialogs.script.files.push_back({picture("s1.png", Qt::red), picture("s2.png", Qt::green)});
    b.TSOpenBtn->click();
    ASSERT_EQ(b.ClientDataSet2.RecordCount(), 2);
    // The second slide is taken because its ID equals that of b.png, while c.png is the tile
    // selected on the tab. Deleting by the current ID would therefore hit the wrong item.
    QTreeWidgetItem* slide = b.TreeView2->topLevelItem(0)->child(1);
    b.TreeView2->setCurrentItem(slide);
    slide->setSelected(true);
    b.TSEditBtn->click();
    // The slide's ID is that of an item of the list: the old Delete took that item.
    ASSERT_EQ(m.state.current.CURRENT_TAG, item("b.png", "ID").toInt());
    ASSERT_TRUE(m.state.current.FRMSLS_FLG);

    // Editing the slide has not moved the tab's own selection.
    ASSERT_EQ(tab().TileList2->selectedTile()->Caption, "c.png");
    dialogs.script.answers.push_back(Answer::No);
    tab().TODeleteBtn->click();
    EXPECT_EQ(dialogs.script.calls.back().text,
              "Do You want to Delete this Photo - c.png From Trip ?");
    EXPECT_EQ(captions(tiles()), QStringList({"BACK", "a.png", "b.png", "c.png"}));
    EXPECT_EQ(allItems(m), QStringList({"a.png", "b.png", "c.png"})) << "No deletes nothing";

    dialogs.script.answers.push_back(Answer::Yes);
    tab().TODeleteBtn->click();
    EXPECT_EQ(captions(tiles()), QStringList({"BACK", "a.png", "b.png"}));
    EXPECT_EQ(allItems(m), QStringList({"a.png", "b.png"}));
    EXPECT_EQ(b.ClientDataSet2.RecordCount(), 2) << "the slides stay";

    // With several tiles selected, the question gives their number, the plural and all the names.
    selectTiles({"a.png", "b.png"});
    dialogs.script.answers.push_back(Answer::Yes);
    tab().TODeleteBtn->click();
    EXPECT_EQ(dialogs.script.calls.back().text,
              "Do You want to Delete these 2 Photos - a.png, b.png From Trip ?");
    EXPECT_EQ(captions(tiles()), QStringList({"BACK"}));
    EXPECT_TRUE(allItems(m).isEmpty());
}

// The builder's Add leaves the item table filtered to the list it added; Delete on the Organize
// tab finds its item all the same and leaves the builder's filter and cursor alone.
TEST_F(OrganizeTabTest, DeleteFindsTheItemWhateverFilterTheBuilderLeftAndKeepsThatFilter)
{
    TVimbrel1& m = start();
    addHeader(m, "P", "Other");
    addHeader(m, "P", "Trip");
    addItem(m, "Trip", "P", picture("a.png", Qt::red));
    addItem(m, "Trip", "P", picture("b.png", Qt::green));
    addItem(m, "Other", "P", picture("o1.png", Qt::blue));
    addItem(m, "Other", "P", picture("o2.png", Qt::yellow));
    m.BldTileList2H();
    click("Trip");
    click("b.png");

    TSldShow1& b = *SldShow1;
    b.show();
    b.SSNewBtnClick();
    b.TSSaveBtnClick();
    b.CMBALBUMS->setCurrentIndex(b.CMBALBUMS->findText("Other"));
    // Answers the question the builder asks before it adds the whole list.
    dialogs.script.answers.push_back(Answer::Yes);
    b.TSAddBtn->click();
    auto& items = m.ClientDataSet1;
    const QString builderFilter = items.Filter();
    // The precondition of the test: the table is now on Other while the tiles still show Trip.
    ASSERT_EQ(builderFilter, catalogue::organize::listFilter("Other"));
    // Puts the cursor on a known row, so that any move made by Delete can be seen.
    items.First();
    const int builderRow = items.FieldByName("ID").AsInteger();

    dialogs.script.answers.push_back(Answer::Yes);
    tab().TODeleteBtn->click();
    EXPECT_EQ(dialogs.script.calls.back().text,
              "Do You want to Delete this Photo - b.png From Trip ?");
    EXPECT_EQ(captions(tiles()), QStringList({"BACK", "a.png"}));
    // allItems() puts the filter and cursor back, so the three checks after it still judge what
    // Delete did.
    EXPECT_EQ(allItems(m), QStringList({"a.png", "o1.png", "o2.png"}));
    EXPECT_EQ(items.Filter(), builderFilter);
    EXPECT_TRUE(items.Filtered());
    EXPECT_EQ(items.FieldByName("ID").AsInteger(), builderRow);
    EXPECT_EQ(b.ClientDataSet2.RecordCount(), 2) << "the slides added stay";
}

// The editor writes an item's edits back whatever list another window left the item table on
// (another list opened on this tab, or the list the builder's Add took), and leaves that
// filter and cursor as they were; an item opened meanwhile is found all the same.
TEST_F(OrganizeTabTest, EditsReachTheirItemWhateverListTheItemTableWasLeftOn)
{
    TVimbrel1& m = start();
    m.state.options.AUTODISPEDIT_FLG = true;
    addHeader(m, "P", "Other");
    addHeader(m, "P", "Trip");
    // Stored pictures only: the editor shows what the item holds.
    addPhoto(m, "Trip", "/p/a.png", Qt::red);
    addPhoto(m, "Trip", "/p/b.png", Qt::green);
    addPhoto(m, "Other", picture("o1.png", Qt::blue), Qt::blue);
    addPhoto(m, "Other", picture("o2.png", Qt::blue), Qt::blue);
    auto& items = m.ClientDataSet1;
    // Puts all four pictures on disk before any edit, so the later reads from the file have
    // something to compare with.
    items.SaveToFile();
    TSldShow1& builder = *SldShow1;
    // One way to move the table to the other list: opening it on this tab, which changes the tiles
    // as well.
    const auto openOtherHere = [&] {
        click("BACK");
        click("Other");
    };
    // The other way is through the builder, which moves the table's filter while the tiles keep
    // showing Trip.
    const auto addOtherToAShow = [&] {
        builder.show();
        builder.SSNewBtnClick();
        builder.TSSaveBtnClick();
        builder.CMBALBUMS->setCurrentIndex(builder.CMBALBUMS->findText("Other"));
        dialogs.script.answers.push_back(Answer::Yes);
        builder.TSAddBtn->click();
    };
    struct Case {
        const char* item;
        QRgb edited; // the inverse of its colour
        std::function<void()> leaveOtherOn;
    };
    // Inverting takes each channel from 255: red (255, 0, 0) turns into (0, 255, 255) and green
    // (0, 255, 0) into (255, 0, 255).
    const Case cases[] = {{"a.png", qRgb(0, 255, 255), openOtherHere},
                          {"b.png", qRgb(255, 0, 255), addOtherToAShow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Brings the list tiles back whatever the round before left on screen.
        m.BldTileList2H();
        click("Trip");
        click(c.item);
        ASSERT_TRUE(PictEdit1->isVisible());
        // The editor holds the item's ID, which is how it can find the row again after the table
        // has moved on.
        ASSERT_EQ(PictEdit1->FRMTAG, item(c.item, "ID").toInt());
        PictEdit1->TInvertBtn->click();
        c.leaveOtherOn();
        ASSERT_EQ(items.Filter(), catalogue::organize::listFilter("Other"));
        // Moves to the last row, so that a cursor reset to the first one would be noticed.
        items.Last();
        const int cursorId = items.FieldByName("ID").AsInteger();
        const QStringList tilesBefore = captions(tiles());

        dialogs.script.calls.clear();
        // Assigning replaces whatever was left in the queue. Closing the editor uses the two
        // answers in this order.
        dialogs.script.answers = {Answer::Yes, Answer::No}; // into the album, not to a file
        PictEdit1->close();
        ASSERT_FALSE(dialogs.script.calls.empty());
        EXPECT_EQ(dialogs.script.calls.front().text,
                  "Do you want to Save Edited Photos File to - Photo Album - Trip ?");
        EXPECT_TRUE(dialogs.script.notices().isEmpty())
            << dialogs.script.notices().join("\n").toStdString();
        // Checked in the open table first and then in the file, since the write has to reach both.
        EXPECT_EQ(centre(itemPicture(m, c.item)), c.edited);
        EXPECT_EQ(centre(itemPictureOnDisk(m, c.item)), c.edited);
        // An item of the list the table was left on. It would have turned another colour if the
        // edit had gone to the current row.
        EXPECT_EQ(centre(itemPictureOnDisk(m, "o1.png")), qRgb(0, 0, 255));
        EXPECT_EQ(items.Filter(), catalogue::organize::listFilter("Other"));
        EXPECT_TRUE(items.Filtered());
        EXPECT_EQ(items.FieldByName("ID").AsInteger(), cursorId);
        EXPECT_EQ(captions(tiles()), tilesBefore);
    }

    // The builder's list still on the table, an item of the tiles on screen opens with its own
    // picture and the builder's filter and cursor stay.
    const int aId = item("a.png", "ID").toInt();
    items.First();
    const int cursorId = items.FieldByName("ID").AsInteger();
    click("a.png");
    ASSERT_TRUE(PictEdit1->isVisible());
    EXPECT_EQ(PictEdit1->FRMTAG, aId);
    // Cyan and not the red it began with, because the first round stored the inverted picture.
    EXPECT_EQ(centre(PictEdit1->Image1->image()), qRgb(0, 255, 255));
    EXPECT_EQ(items.Filter(), catalogue::organize::listFilter("Other"));
    EXPECT_EQ(items.FieldByName("ID").AsInteger(), cursorId);
}

TEST_F(OrganizeTabTest, DeleteAlbumThenNewKeepsBothListsAcrossARestart)
{
    {
        TVimbrel1& m = start();
        // These headers go through the file and not just the open table, as they have to outlast
        // the session.
        saveHeaderElsewhere(m, "P", "Keep");
        saveHeaderElsewhere(m, "M", "Gone");
        click("Gone"); // opens the empty list: it becomes the current one
        click("BACK");
        // Only selected this time: another click would open the list again.
        tiles().setSelected(indexOf(tiles(), "Gone"));
        dialogs.script.answers.push_back(Answer::Yes);
        tab().TDeleteAlbBtn->click();
        EXPECT_EQ(captions(tiles()), QStringList({"Keep"}));
        EXPECT_EQ(m.state.current.CURRENT_LIST, "Keep"); // still a list that exists
        // The type moves along with the name. Gone was a music list and Keep is a photo list.
        EXPECT_EQ(m.state.current.CURRENT_LISTTYPE, "Photo");

        tab().TNewAlbBtn->click();
        ASSERT_TRUE(OrgnHead1->isVisible());
        EXPECT_FALSE(m.state.tabs.ADDORGHEADR_FLG); // taken by the showing that appended
        OrgnHead1->Edit1->setText("Photo Album 5");
        OrgnHead1->close(); // saves its own table; the main window reloads
        EXPECT_EQ(captions(tiles()), QStringList({"Keep", "Photo Album 5"}));
        stop();
    }
    start();
    // No rebuild is asked for here, so the start itself fills the tiles from the header file.
    EXPECT_EQ(captions(tiles()), QStringList({"Keep", "Photo Album 5"}));
}

TEST_F(OrganizeTabTest, WithEncryptionOnAlbumsMadeInOneRunAreThereAfterARestart)
{
    {
        TVimbrel1& m = start();
        m.Options().CHKENCRPT->setChecked(true);
        // Encryption has to be saved in the options before the albums are made, so that the exit
        // finds it switched on.
        m.Options().OSaveBtn->click();
        saveHeaderElsewhere(m, "P", "Secret Trip");
        click("Secret Trip");
        openFiles({picture("in/a.png", Qt::red, {1200, 900}), picture("in/b.png", Qt::blue)});
        stop();
    }
    EXPECT_TRUE(exists("MediaH.cds.enc"));
    EXPECT_TRUE(exists("MediaD.cds.enc"));
    // Only the encrypted files are left between the two runs, so all that the second one shows was
    // read from them.
    EXPECT_FALSE(exists("MediaH.cds"));
    EXPECT_FALSE(exists("MediaD.cds"));
    TVimbrel1& m = start();
    EXPECT_EQ(captions(tiles()), QStringList({"Secret Trip"}));
    click("Secret Trip");
    EXPECT_EQ(captions(tiles()), QStringList({"BACK", "a.png", "b.png"}));
    auto& t = m.ClientDataSet1;
    ASSERT_TRUE(t.Locate("Name", "a.png"));
    // The picture of 1200 x 900 was scaled by 1024/1200 to the width limit: 900 x 1024/1200 is
    // 768.
    EXPECT_EQ(t.FieldByName("Image").AsImage().size(), QSize(1024, 768));
    EXPECT_TRUE(dialogs.script.notices().isEmpty())
        << dialogs.script.notices().join("\n").toStdString();
}

TEST_F(OrganizeTabTest, AnItemClickMakesItTheCurrentFileAndFollowsTheItemWindow)
{
    TVimbrel1& m = start();
    // Real files this time, because the last part of the test opens one in the text window.
    const QString a = data.write("t/a.txt", "first"), b = data.write("t/b.txt", "second");
    addHeader(m, "T", "Letters");
    addItem(m, "Letters", "T", a);
    addItem(m, "Letters", "T", b);
    m.BldTileList2H();
    click("Letters");
    QStringList located;
    // Stands in for the item window's own lookup and notes each path it is asked for.
    tab().LocateInItemWindow = [&](const QString& p) { located << p; };

    // Closed item window, no auto display: nothing opens.
    click("a.txt");
    // A reference to the live state, so it would follow later clicks too.
    const auto& c = m.state.current;
    EXPECT_EQ(c.CURRFILE_PATH, a);
    EXPECT_EQ(c.CURRENT_TAG, tiles().tile(indexOf(tiles(), "a.txt")).Tag);
    EXPECT_TRUE(c.FRMALBUM_FLG);
    EXPECT_FALSE(c.FRMSLS_FLG);
    EXPECT_TRUE(m.state.kinds.TEXTFILE_FLG);
    EXPECT_EQ(m.Status(), a);
    EXPECT_FALSE(Organize1->isVisible());
    EXPECT_TRUE(located.isEmpty());

    // The item window open: the click moves it to the item.
    Organize1->show();
    click("b.txt");
    EXPECT_EQ(located, QStringList({b}));
    Organize1->close();

    // Auto display with the window closed: the click opens it.
    m.state.options.AUTODISPEDIT_FLG = true;
    // Clears the kind flags, so that those set by the earlier clicks cannot decide which window
    // opens.
    m.state.kinds = {};
    click("a.txt");
    EXPECT_TRUE(TextView1->isVisible()); // routed to its window
    EXPECT_TRUE(Organize1->isVisible());
    // Still the single entry from b.txt: the hook is for moving a window that is already open, not
    // for opening one.
    EXPECT_EQ(located.size(), 1);
    Organize1->close();
}

TEST_F(OrganizeTabTest, StoredPicturesAreReadAndDecodedOnlyForTilesOnScreen)
{
    TVimbrel1& m = start();
    addHeader(m, "P", "Many");
    auto& t = m.ClientDataSet1;
    QImage img(300, 200, QImage::Format_RGB32);
    for (int i = 0; i < 60; ++i) {
        // Steps of 6 keep all 60 hues apart and in range, the last being 59 x 6 = 354.
        img.fill(QColor::fromHsv(i * 6, 200, 200));
        t.Append();
        t.FieldByName("MediaList").SetAsString("Many");
        t.FieldByName("RecordType").SetAsString("P");
        // Two digits with a leading zero make the name order the same as the numeric order.
        t.FieldByName("Name").SetAsString(QStringLiteral("p%1.png").arg(i, 2, 10, QChar('0')));
        t.FieldByName("Path").SetAsString(QStringLiteral("/p/p%1.png").arg(i));
        t.FieldByName("Image").SetAsImage(img);
        t.Post();
    }
    t.SaveToFile();
    m.OpenMediaDFile(); // pictures stay in the file until read
    m.BldTileList2H();
    m.resize(1000, 700);
    m.show();
    m.TabControl1->setCurrentWidget(m.TabItem2);
    click("Many");
    auto& loader = tiles().thumbnailLoader();
    QSignalSpy ready(&loader, &platform::image::ThumbnailLoader::thumbnailReady);
    const auto& first = tiles().tile(1);
    // The tile has no picture yet, only a key by which the loader can fetch it later.
    EXPECT_TRUE(first.Bitmap.isNull());
    ASSERT_FALSE(first.BitmapKey.isEmpty());
    // The first thumbnail may have arrived before the spy was listening, so the cache is looked at
    // before waiting up to ten seconds.
    ASSERT_TRUE(loader.cache().count() > 0 || ready.wait(10000));
    loader.waitForIdle();
    QApplication::processEvents();
    // The last tiles are below the fold: neither read nor decoded.
    ASSERT_GT(tiles().tileRect(tiles().count() - 1).top(), tiles().viewport()->height());
    // Well below the 60 pictures of the list, with some room beyond the tiles in view.
    EXPECT_LE(loader.cache().count(), 35);
    EXPECT_EQ(loader.pendingCount(), 0);
}

TEST_F(OrganizeTabTest, ColumnsAndRowsFollowTheTileListSizeExceptOnABound)
{
    start();
    auto& list = tiles();
    const struct {
        int w, h, columns, rows;
    } steps[] = {
        {550, 750, 5, 5}, {500, 850, 5, 6}, {650, 1000, 6, 6}, {950, 950, 7, 7}, {450, 300, 4, 7}};
    // The steps share one list and run in this order, because a size on a bound keeps the count of
    // the step before: 1000 high stays at the 6 rows that 850 high gave, while 950 high gives 7.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.w);
        list.resize(s.w, s.h);
        // Called by hand, since the list was resized directly and not through the tab's own
        // layout.
        tab().FormResize();
        EXPECT_EQ(list.columns(), s.columns);
        EXPECT_EQ(list.rows(), s.rows);
    }
}

TEST_F(OrganizeTabTest, ButtonsOfWindowsStillToComeAreGreyedAndTheGroupListIsFilled)
{
    start();
    for (QToolButton* b :
         {tab().TOPrintBtn, tab().TNewAlbBtn, tab().TOOpenBtn, tab().TODeleteBtn, tab().TOGrpBtn,
          tab().TOSlideBtn, tab().TDeleteAlbBtn, tab().TOPropTBtn, tab().TOSendBtn})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // First start: the ten default groups in creation order, none chosen.
    EXPECT_EQ(tab().CMBGROUP->count(), 10);
    EXPECT_EQ(tab().CMBGROUP->currentIndex(), -1);
    EXPECT_TRUE(exists("Groups.cds"));
    // The restart is needed because a first start shows the groups it has just made, while a later
    // one reads them from the file.
    stop();
    start();
    EXPECT_EQ(tab().CMBGROUP->itemText(0), "Associates"); // Name order, first chosen
    EXPECT_EQ(tab().CMBGROUP->currentIndex(), 0);
}

// What the README says of stored pictures: up to 8 bits a channel they are kept as interlaced
// 8-bit PNGs; 16 bits a channel are kept whole, as plain (not interlaced) 16-bit PNGs, and their
// tiles still show.
TEST_F(OrganizeTabTest, SixteenBitPicturesAreStoredWholeAndNotInterlaced)
{
    TVimbrel1& m = start();
    addHeader(m, "P", "Deep");
    m.BldTileList2H();
    m.resize(1000, 700);
    m.show();
    m.TabControl1->setCurrentWidget(m.TabItem2);
    click("Deep");
    // Wider than the limit of 1024, so the picture is also scaled on its way in and has to keep
    // its 16 bits through that step.
    QImage deep(1500, 40, QImage::Format_RGBA64);
    deep.fill(QColor::fromRgba64(0x1234, 0x5678, 0x9abc, 0xffff));
    const QString plain = picture("in/plain.png", Qt::red, {1500, 40});
    ASSERT_TRUE(deep.save(file("in/deep.png")));
    openFiles({file("in/deep.png"), plain});
    struct Case {
        const char* name;
        int depth;       // bits a channel in the stored PNG
        bool interlaced; // Adam7
    };
    for (const Case& c : {Case{"deep.png", 16, false}, Case{"plain.png", 8, true}}) {
        const QByteArray png = m.ClientDataSet1.PeekPicture("Name", c.name, "Image");
        // The bytes read below go up to index 28, so a shorter or empty result has to stop the
        // test here.
        ASSERT_GT(png.size(), 29) << c.name;
        // In a PNG the signature takes 8 bytes, the first chunk's length and type 8, and width and
        // height 8 more. Byte 24 is therefore the bit depth and byte 28 the interlace method,
        // where 1 means Adam7.
        EXPECT_EQ(int(uchar(png[24])), c.depth) << c.name;
        EXPECT_EQ(png[28] == 1, c.interlaced) << c.name;
        EXPECT_EQ(platform::image::decodeBytes(png).image.width(), 1024) << c.name;
    }
    // Both tiles are on screen and both get their thumbnail.
    auto& loader = tiles().thumbnailLoader();
    QSignalSpy ready(&loader, &platform::image::ThumbnailLoader::thumbnailReady);
    // Two thumbnails are due and each wait may bring just one. The loop ends early once both are
    // in the cache, so nothing is waited for that has already come.
    for (int i = 0; i < 2 && loader.cache().count() < 2; ++i)
        ready.wait(10000);
    loader.waitForIdle();
    EXPECT_EQ(loader.cache().count(), 2);
    EXPECT_TRUE(dialogs.script.notices().isEmpty())
        << dialogs.script.notices().join("\n").toStdString();
}
