// The header, item and group windows of the Organize tab over a real data folder: what they
// write, what the main window's tables read back, and that no window's copy of a catalogue
// table writes over rows another table object saved.

#include "AppFixture.h"
#include "ComboItems.h"
#include "app/OptionsTab.h"
#include "app/OrganizeTab.h"
#include "app/Tabs.h"
#include "app/windows/GroupM.h"
#include "app/windows/OrganizeM.h"
#include "app/windows/OrgnHead.h"
#include "catalogue/tables/GroupsTable.h"
#include "catalogue/tables/MediaTables.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/bind/BindGrid.h"
#include "platform/ui/bind/BindNavigator.h"
#include "support/DamagedPictures.h"
#include "support/WindowAlone.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using platform::TClientDataSet;
using Nav = platform::ui::BindNavigator::Button;

namespace {

using qmtest::comboItems;

// The item window is built alone over the catalogue's item tables; the header and group windows
// need the whole program, whose tabs and options show what they save.
class OrganizeWindows : public AppFixture {
protected:
    // The window was built over references into alone, so it has to be destroyed first. The base
    // fixture goes last because both were made over its data folder.
    void TearDown() override
    {
        itemWindow.reset();
        alone.reset();
        AppFixture::TearDown();
    }
    // Builds the item window without starting the whole program. The tables are opened before the
    // window is constructed on them. The returned reference is good until TearDown, and tests that
    // use this helper do not call start().
    qmtest::WindowAlone& itemWindowAlone()
    {
        alone = std::make_unique<qmtest::WindowAlone>(data.path());
        alone->openItemTables();
        itemWindow = std::make_unique<TOrganize1>(alone->state, alone->main, alone->cat);
        return *alone;
    }

    // Declared before the window that refers to it, so that plain member destruction, which runs
    // backwards, would also remove the window first.
    std::unique_ptr<qmtest::WindowAlone> alone;
    std::unique_ptr<TOrganize1> itemWindow;
};

// One catalogue item as a test writes it. Tests that don't care about groups give only the first
// three values and get Family.
struct Row {
    QString list, kind, path, group = QStringLiteral("Family");
};

// Rows of a table file, read through a table object of its own.
QStringList column(const QString& file, const QString& field, bool items = true)
{
    // A separate table object sees only what reached the file, so a change that another table
    // still holds unsaved in memory does not show up here.
    TClientDataSet t;
    if (items)
        catalogue::defineMediaItemTable(t);
    else
        catalogue::defineMediaHeaderTable(t);
    t.SetFileName(file);
    t.Open();
    // Ordering by the field that is read makes the result independent of the order in which rows
    // were added. Callers therefore compare with sorted lists, and equal values stay in the list
    // as duplicates.
    t.SetIndexFieldNames(field);
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        out << t.FieldByName(field).AsString();
    return out;
}

// Appends items through the main window's table and saves them, as adding files does.
void addItems(TClientDataSet& items, const std::vector<Row>& rows)
{
    // The filter is off while rows are added and saved, then put back as it was. A caller that is
    // showing one list can so add items of another without losing its view.
    const bool filtered = items.Filtered();
    items.SetFiltered(false);
    for (const Row& r : rows) {
        items.Append();
        items.FieldByName("MediaList").SetAsString(r.list);
        items.FieldByName("RecordType").SetAsString(r.kind);
        items.FieldByName("Path").SetAsString(r.path);
        // The last part of the path becomes the name, so "/p/a.jpg" is stored as "a.jpg".
        items.FieldByName("Name").SetAsString(r.path.section('/', -1));
        items.FieldByName("Group").SetAsString(r.group);
        items.Post();
    }
    items.SaveToFile();
    items.SetFiltered(filtered);
}

} // namespace

// --- header window ---

TEST_F(OrganizeWindows, HeaderNewThenCloseAtOnceDropsTheHeaderButTheCounterAdvanced)
{
    TVimbrel1& m = start();
    // The counter is read before the window opens, because showing a new header already uses the
    // number up.
    const qint64 before = m.state.counters.PHOTOALMB_CTR;
    // This flag asks the next show for a new header. Showing clears it, so each new header needs
    // it set again, and a show without it opens an existing record.
    m.state.tabs.ADDORGHEADR_FLG = true;
    OrgnHead1->show();
    EXPECT_FALSE(m.state.tabs.ADDORGHEADR_FLG);
    EXPECT_EQ(OrgnHead1->Edit1->text(), QString("Photo Album %1").arg(before));
    EXPECT_EQ(OrgnHead1->Edit2->text(), QString("Photo Album %1 Description").arg(before));
    EXPECT_TRUE(OrgnHead1->RDALBM->isChecked());
    EXPECT_EQ(m.state.counters.PHOTOALMB_CTR, before + 1);
    // The option's box is expected to follow the counter, with 1 as its floor: a counter of 5
    // shows 5, while 0 would still show 1.
    EXPECT_EQ(m.Options().ALBCOUNT->value(), std::max<qint64>(before + 1, 1));
    // Nothing was typed or chosen, so closing drops the header. The number is not handed back, and
    // the next new album would be named with the following one.
    OrgnHead1->close();
    EXPECT_EQ(m.state.counters.PHOTOALMB_CTR, before + 1);
    EXPECT_TRUE(column(file("MediaH.cds"), "MediaList", false).isEmpty());
    EXPECT_EQ(m.ClientDataSet2.RecordCount(), 0);
    EXPECT_TRUE(dialogs.script.notices().isEmpty())
        << dialogs.script.notices().join("\n").toStdString();
}

TEST_F(OrganizeWindows, HeaderNewThenKindChangeNamesByThatKindsCounterAndBothAdvance)
{
    TVimbrel1& m = start();
    catalogue::Counters& c = m.state.counters;
    // Five different values, so a name built from another kind's counter cannot match by chance.
    // The music counter gets 11, which is the number looked for at the end.
    c = {3, 7, 11, 20, 1};
    const struct {
        QRadioButton* button;
        const char* letter;
        const char* prefix;
        qint64* counter;
        QSpinBox* spin;
    } kinds[] = {
        {OrgnHead1->RDVIDEO, "V", "Video List ", &c.VIDEOLIST_CTR, m.Options().VIDCOUNT},
        {OrgnHead1->RDMUSIC, "M", "Music List ", &c.MUSICLIST_CTR, m.Options().MUSCOUNT},
        {OrgnHead1->RDTEXT, "T", "Text List ", &c.TEXTLIST_CTR, m.Options().TXTCOUNT},
    };
    QStringList expected;
    for (const auto& k : kinds) {
        // Both counters are read afresh in each round. Every new header first takes a photo album
        // number, so that counter is one higher each time round.
        const qint64 photo = c.PHOTOALMB_CTR, own = *k.counter;
        m.state.tabs.ADDORGHEADR_FLG = true;
        OrgnHead1->show();
        // A new list is a photo album whatever kind was ticked last.
        EXPECT_TRUE(OrgnHead1->RDALBM->isChecked()) << k.letter;
        // Changing the kind renames the untouched header from the new kind's counter. For music
        // the name becomes "Music List 11" and the counter goes to 12, while the photo number
        // taken by the show stays spent.
        k.button->click();
        const QString name = k.prefix + QString::number(own);
        EXPECT_EQ(OrgnHead1->Edit1->text(), name);
        EXPECT_EQ(OrgnHead1->Edit2->text(), name + " Description");
        EXPECT_EQ(OrgnHead1->ClientDataSet2.FieldByName("MediaType").AsString(), k.letter);
        EXPECT_EQ(c.PHOTOALMB_CTR, photo + 1) << k.letter;
        EXPECT_EQ(*k.counter, own + 1) << k.letter;
        EXPECT_EQ(k.spin->value(), own + 1) << k.letter;
        // The kind change alone is enough for the header to be kept on closing, unlike a new
        // header that was left completely untouched.
        OrgnHead1->close();
        expected << name;
        // Sorted again after each addition, since column() returns the names in order and not as
        // they were created.
        expected.sort();
        EXPECT_EQ(column(file("MediaH.cds"), "MediaList", false), expected) << k.letter;
    }
    // The main window read the file again when the window closed.
    EXPECT_EQ(m.ClientDataSet2.RecordCount(), 3);
    EXPECT_TRUE(m.ClientDataSet2.Locate("MediaType;MediaList", QVariantList{"M", "Music List 11"}));
}

TEST_F(OrganizeWindows, HeaderTypedNameIsKeptAndAKindChangeOutsideEditingIsRefused)
{
    TVimbrel1& m = start();
    m.state.tabs.ADDORGHEADR_FLG = true;
    OrgnHead1->show();
    // A typed name takes the place of the proposed one and is saved by closing the window, with no
    // separate post.
    OrgnHead1->Edit1->setText("Summer 2026");
    OrgnHead1->close();
    EXPECT_EQ(column(file("MediaH.cds"), "MediaList", false), QStringList{"Summer 2026"});

    // Properties: the window's current record, browsing; ticking another kind is refused.
    const qint64 videos = m.state.counters.VIDEOLIST_CTR;
    // The flag is not set this time, so no new header begins and no number is taken.
    OrgnHead1->show();
    EXPECT_EQ(OrgnHead1->Edit1->text(), "Summer 2026");
    OrgnHead1->RDVIDEO->click();
    EXPECT_EQ(dialogs.script.notices().size(), 1);
    // A refused kind change must not use up a video number either. The notice, the counter, the
    // buttons and the record are checked separately because each could change without the others.
    EXPECT_EQ(m.state.counters.VIDEOLIST_CTR, videos);
    EXPECT_TRUE(OrgnHead1->RDALBM->isChecked()); // the buttons show the record's kind again
    EXPECT_EQ(OrgnHead1->ClientDataSet2.FieldByName("MediaType").AsString(), "P");
    OrgnHead1->close();
}

TEST_F(OrganizeWindows, HeaderWindowNeverBringsBackAListTheMainWindowDeleted)
{
    TVimbrel1& m = start();
    // Two headers are saved through the window first, so that its own table has held both rows
    // before one of them is deleted elsewhere.
    for (const char* name : {"Kept", "Gone"}) {
        m.state.tabs.ADDORGHEADR_FLG = true;
        OrgnHead1->show();
        OrgnHead1->Edit1->setText(name);
        OrgnHead1->close();
    }
    ASSERT_TRUE(m.ClientDataSet2.Locate("MediaList", "Gone"));
    // Deleted and saved through the main window's table only. The header window's table is a
    // different object and is not told of it.
    m.ClientDataSet2.Delete();
    m.ClientDataSet2.SaveToFile();

    OrgnHead1->show(); // Properties: it reads the file again
    EXPECT_EQ(OrgnHead1->ClientDataSet2.RecordCount(), 1);
    EXPECT_EQ(OrgnHead1->Edit1->text(), "Kept");
    // An edit makes the close write the window's rows to the file. If the window still held the
    // old rows, this save would bring "Gone" back.
    OrgnHead1->Edit2->setText("still here");
    OrgnHead1->close();
    EXPECT_EQ(column(file("MediaH.cds"), "MediaList", false), QStringList{"Kept"});
    EXPECT_EQ(column(file("MediaH.cds"), "MediaListDesc", false), QStringList{"still here"});
}

// Several table objects have the same files open at exit. A late save from one of them, made after
// encryption, would leave a readable file beside the encrypted one.
TEST_F(OrganizeWindows, WithEncryptionOnTheWindowsCopiesLeaveNoPlainFileAndTheAlbumStays)
{
    TVimbrel1& m = start();
    addItems(m.ClientDataSet1, {{"Kept", "P", "/p/a.jpg"}});
    m.state.tabs.ADDORGHEADR_FLG = true;
    OrgnHead1->show();
    OrgnHead1->Edit1->setText("Kept");
    OrgnHead1->close();
    // All kind flags are cleared before one is set, so that exactly one kind is current when the
    // item window opens.
    m.state.kinds = {};
    m.state.kinds.IMAGEFILE_FLG = true;
    m.SetStatus("/p/a.jpg");
    Organize1->show(); // still open at exit
    // The option is switched on only now, after plain tables have been saved, and it takes effect
    // in the stop that follows.
    m.Options().CHKENCRPT->setChecked(true);
    stop();
    for (const char* plain : {"MediaH.cds", "MediaD.cds"}) {
        EXPECT_FALSE(exists(plain)) << plain;
        EXPECT_TRUE(exists(QString(plain) + ".enc")) << plain;
    }
    // A second start has to read the encrypted files back. Finding the header and the one item
    // shows that encryption lost no rows.
    TVimbrel1& again = start();
    EXPECT_TRUE(again.ClientDataSet2.Locate("MediaList", "Kept"));
    again.ClientDataSet1.SetFiltered(false);
    EXPECT_EQ(again.ClientDataSet1.RecordCount(), 1);
}

// --- item window ---

TEST_F(OrganizeWindows, ItemWindowOpensAtTheCurrentItemAndItsEditsSurviveTheMainWindowsReopen)
{
    qmtest::WindowAlone& m = itemWindowAlone();
    // The path "/p/b.jpg" appears under two kinds, so a path alone does not identify an item.
    // Later lookups in this test give the kind as well.
    addItems(m.cat.ClientDataSet1, {{"Trip", "P", "/p/a.jpg"},
                                    {"Trip", "P", "/p/b.jpg"},
                                    {"Trip", "P", "/p/c.jpg"},
                                    {"Tunes", "M", "/p/b.jpg"}});
    m.cat.ClientDataSet1.SetFilter(platform::FilterText("MediaList", "Trip"));
    m.state.kinds = {};
    m.state.kinds.IMAGEFILE_FLG = true;
    // The status text holds the current file's path, and the window opens at the item with that
    // path, here the second photo and not the first.
    m.main.SetStatus("/p/b.jpg");
    Organize1->show();
    EXPECT_TRUE(Organize1->ORGANIZEM_FLG);
    EXPECT_EQ(Organize1->WKFROM, "P");
    EXPECT_TRUE(Organize1->RDDRAW->isChecked());
    // The main window's album box is locked while the item window is open, and is checked to be
    // free again after the close.
    EXPECT_FALSE(Organize1->GRPBOXALB->isEnabled());
    EXPECT_EQ(Organize1->Edit3->text(), "/p/b.jpg");
    EXPECT_EQ(Organize1->Label1->text(), "/p/b.jpg");
    EXPECT_EQ(Organize1->ClientDataSet1.RecordCount(), 3); // photos only

    // A fixed clock makes the date stamp predictable. It has to be in place before the post, which
    // is when the stamp is made.
    Organize1->Now = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)); };
    Organize1->Edit2->setText("Edited in the item window");
    // Positions count from zero, so 9 picks the tenth priority, "10 - Very Important".
    Organize1->CMBPRIORITY->setCurrentIndex(9);
    Organize1->BindNavigator1->button(Nav::Post)->click();
    // Month and day are padded to two digits, minute and second are not: 2026, 03, 05, 14, 7 and 9
    // join to 202603051479.
    EXPECT_EQ(Organize1->Label2->text(), "202603051479"); // the date stamp of the post

    // Meanwhile the main window deletes an item without saving, and another table object
    // saves a new one.
    ASSERT_TRUE(m.cat.ClientDataSet1.Locate("Path", "/p/c.jpg"));
    // This deletion exists only in the main window's memory. The file still holds c.jpg, and so
    // does the copy that the next table object reads and saves back.
    m.cat.ClientDataSet1.Delete();
    {
        TClientDataSet other;
        catalogue::defineMediaItemTable(other);
        other.SetFileName(file("MediaD.cds"));
        other.Open();
        addItems(other, {{"Trip", "P", "/p/d.jpg"}});
    }
    // The close has to bring three sources together: the window's edit of b.jpg, the main window's
    // unsaved deletion of c.jpg, and d.jpg, which is only in the file. Writing any one table's
    // rows as they stand would lose one of them.
    Organize1->close();
    EXPECT_FALSE(Organize1->ORGANIZEM_FLG);
    EXPECT_TRUE(Organize1->GRPBOXALB->isEnabled());

    // b.jpg is listed twice, once as the photo and once as the music item, which the window did
    // not show but must not drop.
    const QStringList paths = {"/p/a.jpg", "/p/b.jpg", "/p/b.jpg", "/p/d.jpg"};
    EXPECT_EQ(column(file("MediaD.cds"), "Path"), paths);
    m.cat.ClientDataSet1.SetFiltered(false);
    EXPECT_EQ(m.cat.ClientDataSet1.RecordCount(), 4);
    ASSERT_TRUE(m.cat.ClientDataSet1.Locate("RecordType;Path", QVariantList{"P", "/p/b.jpg"}));
    EXPECT_EQ(m.cat.ClientDataSet1.FieldByName("Description").AsString(),
              "Edited in the item window");
    EXPECT_EQ(m.cat.ClientDataSet1.FieldByName("Priority").AsString(), "10 - Very Important");
}

TEST_F(OrganizeWindows, ItemWindowMadeBeforeTheFileAddsItsItemToTheFileAnotherSaved)
{
    TVimbrel1& m = start();
    Group1->show(); // the default groups exist
    Group1->close();
    m.state.kinds = {};
    m.state.kinds.MUSICFILE_FLG = true;
    Organize1->show();
    // The window's table is opened while there is no file at all, so whatever it adds must later
    // be joined to a file it has never read.
    ASSERT_FALSE(exists("MediaD.cds"));
    // No item of the kind: a new one with the default priority and the first group.
    EXPECT_EQ(Organize1->ClientDataSet1.State(), platform::TDataSetState::dsInsert);
    // The text must match to the letter, including the two spaces after the dash.
    EXPECT_EQ(Organize1->CMBPRIORITY->currentText(), "06-  Better than Average");
    EXPECT_EQ(Organize1->CMBGROUP->currentText(), "Associates");
    EXPECT_EQ(comboItems(Organize1->CMBGROUP).size(), 10);
    Organize1->Edit1->setText("song.mp3");
    Organize1->BindNavigator1->button(Nav::Post)->click();

    addItems(m.ClientDataSet1, {{"Trip", "P", "/p/a.jpg"}}); // creates the file meanwhile
    // The file now holds a.jpg, which this window never saw. Closing adds song.mp3 to it instead
    // of replacing the file with the window's single row.
    Organize1->close();
    EXPECT_EQ(column(file("MediaD.cds"), "Name"), (QStringList{"a.jpg", "song.mp3"}));
    m.ClientDataSet1.SetFiltered(false);
    EXPECT_EQ(m.ClientDataSet1.RecordCount(), 2);
}

TEST_F(OrganizeWindows, LocateItemMovesToTheItemAndAMissingPathChangesNothing)
{
    qmtest::WindowAlone& m = itemWindowAlone();
    addItems(m.cat.ClientDataSet1,
             {{"Trip", "P", "/p/a.jpg"}, {"Trip", "P", "/p/b.jpg"}, {"Clips", "V", "/p/c.jpg"}});
    m.state.kinds = {};
    m.state.kinds.IMAGEFILE_FLG = true;
    m.main.SetStatus("/p/a.jpg");
    // The call must neither fail nor be remembered: the show that follows still opens at the
    // status path, a.jpg.
    Organize1->LocateItem("/p/b.jpg"); // closed: nothing to move
    Organize1->show();
    EXPECT_EQ(Organize1->Edit3->text(), "/p/a.jpg");
    Organize1->LocateItem("/p/b.jpg");
    EXPECT_EQ(Organize1->Edit3->text(), "/p/b.jpg");
    EXPECT_EQ(Organize1->Label1->text(), "/p/b.jpg");
    // A path that is not found leaves the window at b.jpg. The video is in the catalogue, but the
    // window shows photos only, so for the window it counts as missing.
    for (const char* missing : {"/p/nothing.jpg", "/p/c.jpg" /* a video, not shown */, ""}) {
        Organize1->LocateItem(missing);
        EXPECT_EQ(Organize1->Edit3->text(), "/p/b.jpg") << missing;
    }
    Organize1->close();
}

TEST_F(OrganizeWindows, AChosenPictureIsStoredReducedAndOnlyForAPhotoItem)
{
    qmtest::WindowAlone& m = itemWindowAlone();
    // The size is chosen so that the reduction needs rounding: 3000 wide becomes 1024, and 2001 x
    // 1024 / 3000 is 683.008, which gives a height of 683.
    const QString big = picture("big.jpg", Qt::darkGreen, {3000, 2001});
    const QString small = picture("small.png", Qt::red, {64, 48});
    addItems(m.cat.ClientDataSet1, {{"Trip", "P", small}, {"Clips", "V", "/v/clip.mp4"}});
    m.state.kinds = {};
    m.state.kinds.IMAGEFILE_FLG = true;
    m.main.SetStatus(small);
    Organize1->show();
    EXPECT_FALSE(Organize1->Image1->image().isNull()); // the photo's file, shown

    // The answer to the file dialog is queued before the double click, because the click opens the
    // dialog and takes the answer at once.
    dialogs.script.files.push_back({big});
    QTest::mouseDClick(Organize1->Edit3, Qt::LeftButton);
    ASSERT_EQ(dialogs.script.calls.back().kind, "open");
    // Each pair is a name and a pattern with a bar between them, so eighteen pairs make 36 parts
    // and 35 bars.
    EXPECT_EQ(dialogs.script.calls.back().request.filter.count('|'), 35); // eighteen pairs
    Organize1->BindNavigator1->button(Nav::Post)->click();
    Organize1->close();
    m.cat.ClientDataSet1.SetFiltered(false);
    // The item is looked up by its new path, since posting replaced the small picture's path with
    // that of the chosen file.
    ASSERT_TRUE(m.cat.ClientDataSet1.Locate("RecordType;Path", QVariantList{"P", big}));
    EXPECT_EQ(m.cat.ClientDataSet1.FieldByName("Image").AsImage().size(), QSize(1024, 683));

    // A video item: the path changes, no picture is decoded, shown or stored.
    m.state.kinds = {};
    m.state.kinds.VIDEOFILE_FLG = true;
    m.main.SetStatus("/v/clip.mp4");
    Organize1->show();
    // The same window showed a photo before, so an empty picture here also means that the earlier
    // one was cleared.
    EXPECT_TRUE(Organize1->Image1->image().isNull());
    dialogs.script.files.push_back({big});
    QTest::mouseDClick(Organize1->Edit3, Qt::LeftButton);
    EXPECT_TRUE(Organize1->Image1->image().isNull());
    Organize1->BindNavigator1->button(Nav::Post)->click();
    Organize1->close();
    // The photo item has this very path by now, so the kind is needed to reach the video.
    ASSERT_TRUE(m.cat.ClientDataSet1.Locate("RecordType;Path", QVariantList{"V", big}));
    EXPECT_TRUE(m.cat.ClientDataSet1.FieldByName("Image").IsNull());
    EXPECT_TRUE(dialogs.script.notices().isEmpty())
        << dialogs.script.notices().join("\n").toStdString();
}

TEST_F(OrganizeWindows, AnUnreadableChosenPictureIsNamedAndKeepsTheStoredOne)
{
    qmtest::WindowAlone& m = itemWindowAlone();
    const QString good = picture("good.png", Qt::blue, {64, 48});
    const QString bad = data.write("bad.jpg", "not a picture");
    addItems(m.cat.ClientDataSet1, {{"Trip", "P", good}});
    m.cat.ClientDataSet1.SetFiltered(false);
    // addItems stores no picture, so one is put into the row and saved here. Without it there
    // would be nothing to see preserved.
    m.cat.ClientDataSet1.First();
    m.cat.ClientDataSet1.Edit();
    m.cat.ClientDataSet1.FieldByName("Image").SetAsImage(QImage(good));
    m.cat.ClientDataSet1.Post();
    m.cat.ClientDataSet1.SaveToFile();
    m.state.kinds = {};
    m.state.kinds.IMAGEFILE_FLG = true;
    m.main.SetStatus(good);
    Organize1->show();
    dialogs.script.files.push_back({bad});
    QTest::mouseDClick(Organize1->Edit3, Qt::LeftButton);
    // This has to be an assertion that stops the test, because the next lines take the first
    // notice and the list may be empty.
    ASSERT_EQ(dialogs.script.notices().size(), 1);
    EXPECT_TRUE(dialogs.script.notices().front().contains("bad.jpg"))
        << dialogs.script.notices().front().toStdString();
    // The record in the window keeps its 64 x 48 picture even before the close, so posting at this
    // point would not have stored an empty one.
    EXPECT_EQ(Organize1->ClientDataSet1.FieldByName("Image").AsImage().size(), QSize(64, 48));
    Organize1->close(); // not posted: nothing changes
    m.cat.ClientDataSet1.SetFiltered(false);
    ASSERT_TRUE(m.cat.ClientDataSet1.Locate("Path", good));
    EXPECT_EQ(m.cat.ClientDataSet1.FieldByName("Image").AsImage().size(), QSize(64, 48));
}

// The window goes while open (as at exit): its table, the catalogue's, stays open and takes new
// rows without reaching the window, and nothing the window showed is left behind.
TEST_F(OrganizeWindows, AnItemWindowLeftOpenGoesAndLeavesItsTableWorking)
{
    qmtest::WindowAlone& m = itemWindowAlone();
    const QString photo = picture("shown.png", Qt::red, {64, 48});
    addItems(m.cat.ClientDataSet1, {{"Trip", "P", photo}});
    m.state.kinds = {};
    m.state.kinds.IMAGEFILE_FLG = true;
    m.main.SetStatus(photo);
    Organize1->show();
    ASSERT_FALSE(Organize1->Image1->image().isNull());
    // Destroyed while still visible, with no close beforehand. TearDown resets the same pointer
    // again, which does nothing once it is empty.
    itemWindow.reset();

    // This table belongs to the catalogue and outlives the window. A handler the window left
    // attached to it would run on a destroyed object at the next post.
    TClientDataSet& t = m.cat.ItemWindowItems;
    ASSERT_TRUE(t.Active());
    t.Append();
    t.FieldByName("Name").SetAsString("after.png");
    t.Post();
    // With the window alive a post gets a date stamp, so an empty field shows that its handler is
    // gone.
    EXPECT_TRUE(t.FieldByName("LastUpdated").AsString().isEmpty()); // no window stamped it
    t.Close();
}

// A damaged file chosen for a photo item is refused with its reason; the stored picture stays.
TEST_F(OrganizeWindows, ADamagedChosenPictureIsRefusedWithItsReasonAndKeepsTheStoredOne)
{
    // The whole program runs here, and the setup gives the row a stored 64 x 48 picture that both
    // refusals must leave alone.
    TVimbrel1& m = start();
    const QString good = picture("good.png", Qt::blue, {64, 48});
    addItems(m.ClientDataSet1, {{"Trip", "P", good}});
    m.ClientDataSet1.SetFiltered(false);
    m.ClientDataSet1.First();
    m.ClientDataSet1.Edit();
    m.ClientDataSet1.FieldByName("Image").SetAsImage(QImage(good));
    m.ClientDataSet1.Post();
    m.ClientDataSet1.SaveToFile();
    m.state.kinds = {};
    m.state.kinds.IMAGEFILE_FLG = true;
    m.SetStatus(good);
    Organize1->show();
    struct Case {
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {data.write("cut.jpg", qmtest::cutJpeg()), "only part of the picture could be read"},
        {data.write("lying.jpg", qmtest::lyingJpeg()), "too large (65000 x 65000 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Earlier calls are cleared so that each case counts only its own notice; otherwise the
        // second case would find two.
        dialogs.script.calls.clear();
        dialogs.script.files.push_back({c.path});
        QTest::mouseDClick(Organize1->Edit3, Qt::LeftButton);
        ASSERT_EQ(dialogs.script.notices().size(), 1);
        EXPECT_TRUE(dialogs.script.notices().front().contains(c.path))
            << dialogs.script.notices().front().toStdString();
        EXPECT_TRUE(dialogs.script.notices().front().contains(c.reason));
        // Both cases use the same open record, so the second also shows that the first refusal
        // left it intact.
        EXPECT_EQ(Organize1->ClientDataSet1.FieldByName("Image").AsImage().size(), QSize(64, 48));
    }
    Organize1->close();
    m.ClientDataSet1.SetFiltered(false);
    ASSERT_TRUE(m.ClientDataSet1.Locate("Path", good));
    EXPECT_EQ(m.ClientDataSet1.FieldByName("Image").AsImage().size(), QSize(64, 48));
}

// --- group window ---

TEST_F(OrganizeWindows, GroupsDefaultOrderOnTheFirstAndLaterStarts)
{
    // This is the order in which the default groups are created. The first start lists them so,
    // and later starts list them by name.
    const QStringList made = {"Family",   "Friends", "Associates", "Doctor", "Dentist",
                              "Vacation", "Holiday", "Church",     "Work",   "Recent"};
    TVimbrel1& m = start();
    EXPECT_EQ(comboItems(m.Organize().CMBGROUP), made);
    // On the first start no group is selected, while the later start selects the first by name,
    // "Associates".
    EXPECT_EQ(m.Organize().CMBGROUP->currentIndex(), -1);
    stop();

    TVimbrel1& again = start();
    QStringList byName = made;
    byName.sort();
    EXPECT_EQ(comboItems(again.Organize().CMBGROUP), byName);
    EXPECT_EQ(again.Organize().CMBGROUP->currentText(), "Associates");
    Group1->show();
    QCoreApplication::processEvents(); // the grid fills from the event loop
    EXPECT_TRUE(Group1->Grid1->isColumnHidden(Group1->Grid1->columnOf("ID")));
    EXPECT_EQ(Group1->Grid1->rowCount(), 10);
    EXPECT_EQ(Group1->Grid1->item(0, Group1->Grid1->columnOf("Name"))->text(), "Associates");
    Group1->close();
}

TEST_F(OrganizeWindows, AGroupAnotherListUsesIsNotDeletedAnUnusedOneOnlyOnYes)
{
    TVimbrel1& m = start();
    addItems(m.ClientDataSet1,
             {{"Trip", "P", "/p/a.jpg", "Family"}, {"Office", "P", "/p/b.jpg", "Work"}});
    // The filter hides the "Office" item, the only one that uses "Work". The check for use must
    // therefore look past the main window's filter, or the group would be deleted.
    m.ClientDataSet1.SetFilter(platform::FilterText("MediaList", "Trip"));
    Group1->show();
    ASSERT_TRUE(Group1->ClientDataSet1.Locate("Name", "Work"));
    // No answer is queued, because a group in use is refused with a notice before any question is
    // asked.
    Group1->DeltBtn->click();
    EXPECT_EQ(dialogs.script.notices(),
              QStringList{"This Group is being used in Quillmere. Cannot Delete this Group."});
    EXPECT_TRUE(Group1->ClientDataSet1.Locate("Name", "Work"));
    // The main window's items keep their filter and order.
    EXPECT_EQ(m.ClientDataSet1.Filter(), platform::FilterText("MediaList", "Trip"));
    EXPECT_EQ(m.ClientDataSet1.IndexFieldNames(), catalogue::kMediaDIndex);

    ASSERT_TRUE(Group1->ClientDataSet1.Locate("Name", "Church"));
    // Each answer serves one question, so it is queued right before its click. After No the group
    // must still be there for the second try.
    dialogs.script.answers.push_back(platform::ui::Answer::No);
    Group1->DeltBtn->click();
    EXPECT_EQ(dialogs.script.calls.back().text, "Do you want to Delete this Group - Church ?");
    EXPECT_TRUE(Group1->ClientDataSet1.Locate("Name", "Church"));
    dialogs.script.answers.push_back(platform::ui::Answer::Yes);
    Group1->DeltBtn->click();
    // Saving passes the deletion on to the main window's list, which falls from ten groups to
    // nine.
    Group1->SavBtn->click();
    EXPECT_FALSE(Group1->ClientDataSet1.Locate("Name", "Church"));
    EXPECT_EQ(m.Organize().CMBGROUP->count(), 9);
    EXPECT_EQ(m.Organize().CMBGROUP->findText("Church"), -1);
    Group1->close();
}

TEST_F(OrganizeWindows, DeletingTheLastGroupBringsTheDefaultsBackAndAnAddedGroupIsSaved)
{
    TVimbrel1& m = start();
    Group1->show();
    for (int i = 0; i < 10; ++i) {
        // Moving to the first row before each deletion gives every round a record to delete. No
        // items exist, so no group is in use and each round asks its question.
        Group1->ClientDataSet1.First();
        dialogs.script.answers.push_back(platform::ui::Answer::Yes);
        Group1->DeltBtn->click();
    }
    EXPECT_EQ(Group1->ClientDataSet1.RecordCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(Group1->Grid1->rowCount(), 0);
    Group1->SavBtn->click(); // saved empty, then opened again: the defaults come back
    EXPECT_EQ(Group1->ClientDataSet1.RecordCount(), 10);
    EXPECT_EQ(m.Organize().CMBGROUP->count(), 10);
    // "Family" first means the groups were created anew in their original order, not sorted by
    // name.
    EXPECT_EQ(m.Organize().CMBGROUP->itemText(0), "Family");

    Group1->AddBtn->click();
    Group1->Edit1->setText("Neighbours");
    Group1->Edit2->setText("Next door");
    Group1->SavBtn->click();
    EXPECT_NE(m.Organize().CMBGROUP->findText("Neighbours"), -1);
    ASSERT_TRUE(Group1->ClientDataSet1.Locate("Name", "Neighbours"));
    EXPECT_FALSE(Group1->ClientDataSet1.FieldByName("DateCreated").AsString().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(Group1->Grid1->rowCount(), 11);
    // Record numbers start at 1 and grid rows at 0, hence the difference of one.
    EXPECT_EQ(Group1->Grid1->currentRow(), Group1->ClientDataSet1.RecNo() - 1);
    Group1->close();
}
