/*
 * Follows a package through the Distribute tab, from albums and shows in the catalogue to a zip in
 * the export folder, and from a zip in the import folder back into the catalogue. On the way out,
 * entries are added to TreeView1, packed by the create button and sent from CMBSNDPKG. On the way
 * in, the test copies the zip across, LoadImportPackages() finds it, opening unpacks and lists it
 * in TreeView2, and adding merges its rows. The fixture seeds one album and one show and sets the
 * clock, from which package names are made.
 */
#include "app/Tabs.h"
#include "app/main/AppFixture.h"
#include "catalogue/copies/CopyTables.h"
#include "catalogue/tables/MediaTables.h"
#include "platform/ui/ImageView.h"
#include "sharing/DistributeTab.h"
#include "sharing/MailPanel.h"
#include "support/WindowAlone.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>

#include <map>

namespace {

// The Distribute tab alone over a catalogue holding one album and one show; the show tables open
// through the catalogue as the start code links them.
class DistributePackages : public AppFixture {
protected:
    // These three accessors choose between the parts built alone and the whole program. own and
    // alone are reset together, so the tab, tables and state they return belong to each other.
    sharing::DistributeTab& tab() { return own ? *own : Vimbrel1->Distribute(); }
    catalogue::Catalogue& tables() { return alone ? alone->cat : Vimbrel1->catalogue; }
    catalogue::SharedState& state() { return alone ? alone->state : Vimbrel1->state; }
    void SetUp() override
    {
        AppFixture::SetUp();
        alone = std::make_unique<qmtest::WindowAlone>(data.path());
        alone->openItemTables();
        catalogue::Catalogue& cat = alone->cat;
        own = std::make_unique<sharing::DistributeTab>(
            alone->state, alone->main, cat.ClientDataSet1, cat.ClientDataSet2, cat.copies);
        own->PhotoIconsOption = [] { return false; };
        // Opens the show tables on each call and returns them as headers, slides and sounds, which
        // the tests use as indexes 0, 1 and 2. The lambda refers to the catalogue inside alone,
        // one more reason why own is reset first.
        own->SlideShowTables = [this, &cat]() -> std::array<platform::TClientDataSet*, 3> {
            cat.openShowTables(alone->state.paths.ROOTPATH, false);
            return {&cat.ShowHeaders, &cat.Slides, &cat.Sounds};
        };
        // Comes last because seeding calls SlideShowTables and fills the tab's lists.
        seed();
    }
    void TearDown() override
    {
        own.reset();
        alone.reset();
        AppFixture::TearDown();
    }
    // The whole program instead, over a data folder without the tables seeded alone, for what
    // Send hands to the Share tab.
    void startProgram()
    {
        own.reset();
        alone.reset();
        // The program starts in the same data folder, so the tables seeded by SetUp are removed
        // after their owners are gone and before start(). Otherwise seed() would add a second
        // "Beach" and "Trip" to the first ones.
        QFile::remove(file("MediaD.cds"));
        QFile::remove(file("MediaH.cds"));
        QDir(file("SlideShow")).removeRecursively();
        start();
        seed();
    }
    void seed()
    {
        // The clock stands still, so two packages made in one test get the same name unless the
        // test sets Now again. It belongs to the tab object and has to be set anew after
        // startProgram().
        tab().Now = [] { return QDateTime(QDate(2026, 12, 15), QTime(22, 30, 45)); };
        auto& headers = tables().ClientDataSet2;
        headers.Append();
        headers.FieldByName("MediaType").SetAsString("P");
        headers.FieldByName("MediaList").SetAsString("Beach");
        headers.FieldByName("MediaListDesc").SetAsString("sand");
        headers.Post();
        auto& items = tables().ClientDataSet1;
        for (const char* name : {"a", "b"}) {
            items.Append();
            // Items find their album through this text, so it must equal the header's MediaList.
            items.FieldByName("MediaList").SetAsString("Beach");
            items.FieldByName("RecordType").SetAsString("P");
            items.FieldByName("Name").SetAsString(name);
            items.FieldByName("Path").SetAsString(
                picture(QString("pics/%1.jpg").arg(name), Qt::red));
            // The stored image is a small green one, while the file at Path is red, so the two can
            // be told apart.
            QImage img(30, 20, QImage::Format_RGB32);
            img.fill(Qt::green);
            items.FieldByName("Image").SetAsImage(img);
            items.FieldByName("LastUpdated").SetAsString("12/1/26");
            items.Post();
        }
        items.SaveToFile();
        headers.SaveToFile();
        const auto shows = tab().SlideShowTables();
        // The show gets a header and one slide but no sound, so the sound table stays empty.
        shows[0]->Append();
        shows[0]->FieldByName("Name").SetAsString("Trip");
        shows[0]->Post();
        shows[1]->Append();
        shows[1]->FieldByName("Name").SetAsString("Trip");
        shows[1]->FieldByName("Path").SetAsString(picture("pics/s.jpg", Qt::blue));
        shows[1]->Post();
        tab().CMBALBUMS3->clear();
        // The first entry added to an empty combo box becomes the current one, so tests can click
        // Add without choosing anything.
        tab().CMBALBUMS3->addItem("Beach");
        tab().CMBSLS3->clear();
        tab().CMBSLS3->addItem("Trip");
    }
    QString packageName() const { return "PKG12152026103045P"; }
    // Rows of t whose field holds value, whatever the table's order.
    static int rowsWith(platform::TClientDataSet& t, const char* field, const QString& value)
    {
        int n = 0;
        // This moves the table's own cursor and leaves it at the end. Rows hidden by a filter are
        // not counted, so callers clear it where it could matter.
        for (t.First(); !t.Eof(); t.Next())
            n += t.FieldByName(field).AsString() == value;
        return n;
    }
    // Adds the rows to the open tables only; neither the combo box nor the saved files are
    // touched, and the caller lists the name itself.
    void addAlbum(const QString& list, int items)
    {
        auto& headers = tables().ClientDataSet2;
        headers.Append();
        headers.FieldByName("MediaType").SetAsString("P");
        headers.FieldByName("MediaList").SetAsString(list);
        headers.Post();
        auto& table = tables().ClientDataSet1;
        for (int i = 0; i < items; ++i) {
            table.Append();
            table.FieldByName("MediaList").SetAsString(list);
            table.FieldByName("RecordType").SetAsString("P");
            table.FieldByName("Name").SetAsString(QString("photo %1").arg(i));
            // The album's name may contain slashes, which would turn into folders in a path, so
            // its hash stands in the file name instead.
            table.FieldByName("Path").SetAsString(
                picture(QString("pics/%1-%2.jpg").arg(qHash(list)).arg(i), Qt::yellow));
            table.Post();
        }
    }

    std::unique_ptr<qmtest::WindowAlone> alone;
    std::unique_ptr<sharing::DistributeTab> own;
};

} // namespace

TEST_F(DistributePackages, AnAlbumAndAShowMakeAPackageThatIsSentAsItsZip)
{
    tab().TDAdAlbBtnClick();
    // The second click must be refused with a notice and leave the tree as it was.
    tab().TDAdAlbBtnClick();
    EXPECT_EQ(dialogs.script.notices(), QStringList{"Album already present - Beach."});
    tab().TDAdSlSBtnClick();
    tab().TDAdSlSBtnClick();
    EXPECT_EQ(dialogs.script.notices().last(), "Slide Show already present - Trip.");
    // Filters put on the tables while the entries were collected must be gone again, or later
    // readers would see only part of the rows.
    EXPECT_EQ(tab().SlideShowTables()[1]->Filter(), "");
    EXPECT_EQ(tab().SlideShowTables()[2]->Filter(), "");
    EXPECT_EQ(tables().ClientDataSet1.Filter(), "");
    EXPECT_FALSE(tables().ClientDataSet1.Filtered()); // as the catalogue had it
    EXPECT_FALSE(state().mail.FRMEXPORT_FLG);         // only the Open buttons change it
    ASSERT_EQ(tab().TreeView1->topLevelItemCount(), 2);
    // The children are the entries of each node: two photos for Beach, one slide for Trip.
    EXPECT_EQ(tab().TreeView1->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tab().TreeView1->topLevelItem(1)->childCount(), 1);

    tab().TDCretBtnClick();
    // The new package is selected in the combo box, which is where the tests learn its name.
    const QString name = tab().CMBSNDPKG->currentText();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(name.startsWith("PKG"));
    EXPECT_EQ(dialogs.script.notices().last(), " Successfully created package - " + name + " .");
    // The name occurs twice in each path: as the folder and as the start of the file names in it.
    const QString folder = state().paths.EXPORT_FOLDER + name + "/";
    // The sound table is written even though the show has no sounds.
    for (const char* member :
         {"_ALBHDR.cds", "_ALBDTL.cds", "_SLSHDR.cds", "_SLSDTL.cds", "_SLSAUD.cds", ".Zip"})
        EXPECT_TRUE(QFileInfo::exists(folder + name + member)) << member;

    // The same second again: the name is taken, reported, and listed only once.
    tab().TDCretBtn->click();
    EXPECT_TRUE(dialogs.script.notices().last().contains("already exists"));
    EXPECT_EQ(tab().CMBSNDPKG->count(), 1);

    // The spy must be connected before the click, since it records only signals sent after its
    // creation. Nothing else has to listen: the zip's path in the signal is the tab's whole part
    // in sending.
    QSignalSpy sent(&tab(), &sharing::DistributeTab::SendPackageRequested);
    tab().TDSendBtnClick();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0][0].toString(), folder + name + ".Zip");
}

TEST_F(DistributePackages, SendStartsAMessageWithTheZipOnTheShareTab)
{
    startProgram();
    tab().TDAdAlbBtnClick();
    tab().TDCretBtnClick();
    const QString name = tab().CMBSNDPKG->currentText();
    // Starts from the Distribute page, so that finding TabItem3 current afterwards proves that
    // Send switched pages.
    Vimbrel1->TabControl1->setCurrentWidget(Vimbrel1->TabItem4);
    tab().TDSendBtn->click();
    sharing::MailPanel& mail = *Vimbrel1->Share().Mail;
    EXPECT_EQ(Vimbrel1->TabControl1->currentWidget(), Vimbrel1->TabItem3);
    ASSERT_EQ(mail.ListBox6->count(), 1);
    EXPECT_EQ(mail.ListBox6->item(0)->text(),
              state().paths.EXPORT_FOLDER + name + "/" + name + ".Zip");
    EXPECT_EQ(state().mail.EMAIL_MODE, "N");
    EXPECT_EQ(mail.Label4->text(), " - Compose New - ");
    EXPECT_EQ(mail.EMSendBtn->text(), "Send");
}

TEST_F(DistributePackages, NamesWithASlashAreListedAndMergedWhole)
{
    // Used as paths, these names would make a subfolder, leave the folder, or nest two deep. The
    // different counts would reveal entries listed under the wrong name.
    const std::vector<std::pair<QString, int>> albums{
        {"AC/DC Trip", 2}, {"../Up", 1}, {"a/b/c", 3}};
    for (const auto& [list, count] : albums) {
        addAlbum(list, count);
        tab().CMBALBUMS3->addItem(list);
        // "Beach" is still the current entry, so each new name has to be selected before it is
        // added.
        tab().CMBALBUMS3->setCurrentText(list);
        tab().TDAdAlbBtnClick();
    }
    const QString show = "Rock/Roll";
    const auto shows = tab().SlideShowTables();
    shows[0]->Append();
    shows[0]->FieldByName("Name").SetAsString(show);
    shows[0]->Post();
    for (const char* file : {"pics/r1.jpg", "pics/r2.jpg"}) {
        shows[1]->Append();
        shows[1]->FieldByName("Name").SetAsString(show);
        shows[1]->FieldByName("Path").SetAsString(picture(file, Qt::cyan));
        shows[1]->Post();
    }
    shows[2]->Append();
    shows[2]->FieldByName("Name").SetAsString(show);
    // No file is created at this path; the sound must be listed and merged by its row alone.
    shows[2]->FieldByName("Path").SetAsString(file("music/song.mp3"));
    shows[2]->Post();
    tab().CMBSLS3->addItem(show);
    tab().CMBSLS3->setCurrentText(show);
    tab().TDAdSlSBtnClick();
    // Three albums and one show; the seeded Beach and Trip were not added.
    ASSERT_EQ(tab().TreeView1->topLevelItemCount(), 4);
    tab().TDCretBtnClick();
    const QString name = tab().CMBSNDPKG->currentText();
    const QString import = state().paths.IMPORT_FOLDER;
    // Only the zip is carried over, as if it had been received, so opening it has to do the
    // unpacking.
    ASSERT_TRUE(QFile::copy(state().paths.EXPORT_FOLDER + name + "/" + name + ".Zip",
                            import + name + ".Zip"));
    tab().LoadImportPackages();
    tab().DTOpnImpBtnClick();

    // The listing: every name whole, with all its entries (two slides and the sound for the show).
    std::map<std::string, int> expected{{show.toStdString(), 3}}, listed;
    for (const auto& [list, count] : albums)
        expected[list.toStdString()] = count;
    QTreeWidget* tree = tab().TreeView2;
    // Collected by name, so the comparison does not depend on the order of the tree.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        listed[tree->topLevelItem(i)->text(0).toStdString()] = tree->topLevelItem(i)->childCount();
    EXPECT_EQ(listed, expected);

    auto& items = tables().ClientDataSet1;
    auto& headers = tables().ClientDataSet2;
    tab().DTAddBtn2Click();
    EXPECT_TRUE(dialogs.script.notices().filter("fail", Qt::CaseInsensitive).isEmpty());
    for (const auto& [list, count] : albums) {
        EXPECT_EQ(rowsWith(headers, "MediaList", list), 1) << list.toStdString();
        // The catalogue still has its own items, and the package brings the same number again:
        // "a/b/c" goes from 3 to 6. The header exists already and stays single.
        EXPECT_EQ(rowsWith(items, "MediaList", list), 2 * count) << list.toStdString();
    }
    EXPECT_EQ(rowsWith(*shows[0], "Name", show), 1);
    // Two own slides and two from the package; the one sound likewise becomes two.
    EXPECT_EQ(rowsWith(*shows[1], "Name", show), 4);
    EXPECT_EQ(rowsWith(*shows[2], "Name", show), 2);
    // No name became a file or a folder.
    EXPECT_EQ(QDir(import).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{name, name + ".Zip"}));
}

TEST_F(DistributePackages, AReceivedPackageIsListedOnceMergedAndDeleted)
{
    tab().TDAdAlbBtnClick();
    tab().TDAdSlSBtnClick();
    tab().TDCretBtnClick();
    const QString name = tab().CMBSNDPKG->currentText();
    // Received as a zip saved into the import folder.
    const QString import = state().paths.IMPORT_FOLDER;
    ASSERT_TRUE(QFile::copy(state().paths.EXPORT_FOLDER + name + "/" + name + ".Zip",
                            import + name + ".Zip"));
    // The list of imports is read from the folder, so this has to follow the copy.
    tab().LoadImportPackages();
    ASSERT_EQ(tab().CMBIMPORTS->count(), 1);
    tab().DTOpnImpBtnClick();
    EXPECT_TRUE(QFileInfo(import + name).isDir());
    ASSERT_EQ(tab().TreeView2->topLevelItemCount(), 2);
    // Opening the same package again must add nothing to the tree and must report both names, in
    // the order in which they are listed.
    tab().DTOpnImpBtnClick();
    EXPECT_EQ(
        dialogs.script.notices().mid(dialogs.script.notices().size() - 2),
        (QStringList{"Album already present - Beach.", "Slide Show already present - Trip."}));
    EXPECT_EQ(tab().TreeView2->topLevelItemCount(), 2);

    // Preview from the package's own row.
    QTreeWidgetItem* photo = tab().TreeView2->topLevelItem(0)->child(0);
    tab().TreeView2->setCurrentItem(photo);
    tab().TreeView2DblClick();
    // The tab was not shown, so isVisible() would be false; isVisibleTo() asks whether the image
    // would appear if its window were.
    EXPECT_TRUE(tab().Image3->isVisibleTo(&tab()));
    // The path leads to the copy unpacked with the package, not to the original under pics, which
    // a real receiver would not have.
    EXPECT_EQ(state().current.CURRFILE_PATH, import + name + "/a.jpg");

    tab().DTAddBtn2Click();
    // Two own items and two from the package, while the album's header is not doubled.
    EXPECT_EQ(tables().ClientDataSet1.RecordCount(), 4);
    EXPECT_EQ(tables().ClientDataSet2.RecordCount(), 1);

    // The flag makes Delete act on the imports; the question asked below names them. The answer
    // must be queued before the click.
    state().mail.CMBIMPEXP_FLG = "I";
    dialogs.script.answers.push_back(platform::ui::Answer::Yes);
    tab().TDDeltBtnClick();
    EXPECT_EQ(dialogs.script.calls.back().text,
              "Do You want to Delete this Package - " + name + " From Package Imports ?");
    EXPECT_FALSE(QFileInfo::exists(import + name));
}

// Makes the largest entry of the zip at path declare 100 bytes, in its local and central header,
// while its data still unpacks to all of them.
const char* kUnderstate = R"PY(
import sys, zipfile
path = sys.argv[1]
info = max(zipfile.ZipFile(path).infolist(), key=lambda i: i.file_size)
data = bytearray(open(path, 'rb').read())
data[info.header_offset + 22:info.header_offset + 26] = (100).to_bytes(4, 'little')
at = data.index(b'PK\x01\x02')
while True:
    length = int.from_bytes(data[at + 28:at + 30], 'little')
    if data[at + 46:at + 46 + length] == info.filename.encode():
        data[at + 24:at + 28] = (100).to_bytes(4, 'little')
        break
    at = data.index(b'PK\x01\x02', at + 46)
open(path, 'wb').write(bytes(data))
print(info.filename, info.file_size)
)PY";

TEST_F(DistributePackages, AReceivedPackageWithAnEntryLargerThanDeclaredIsReportedDamaged)
{
    tab().TDAdAlbBtnClick();
    tab().TDCretBtnClick();
    const QString name = tab().CMBSNDPKG->currentText();
    const QString import = state().paths.IMPORT_FOLDER;
    ASSERT_TRUE(QFile::copy(state().paths.EXPORT_FOLDER + name + "/" + name + ".Zip",
                            import + name + ".Zip"));
    QByteArray out;
    // The script changes the uncompressed size at offset 22 of the entry's local header and offset
    // 24 of its central one, then prints the entry's name and true size.
    ASSERT_EQ(qmtest::runProgram("python3", {"-c", kUnderstate, import + name + ".Zip"}, &out), 0)
        << out.data();
    // If the largest entry had 100 bytes or fewer, the changed size would not be too small and the
    // test would prove nothing.
    ASSERT_GT(out.trimmed().split(' ').last().toLongLong(), 100) << out.data();
    // Taken after the change, so that the later comparison shows whether opening the package
    // altered the zip.
    const QByteArray zipBefore = qmtest::readAll(import + name + ".Zip");
    const int items = tables().ClientDataSet1.RecordCount();

    tab().LoadImportPackages();
    ASSERT_EQ(tab().CMBIMPORTS->count(), 1);
    // Creating the package has already left a notice, so the new one is counted from here.
    const auto noticesBefore = dialogs.script.notices().size();
    // Clicks the button itself instead of calling its handler, so that a failure inside becomes a
    // notice, as it does for a user.
    tab().DTOpnImpBtn->click();
    ASSERT_EQ(dialogs.script.notices().size(), noticesBefore + 1);
    EXPECT_TRUE(dialogs.script.notices().back().contains("damaged"))
        << dialogs.script.notices().back().toStdString();
    EXPECT_FALSE(QFileInfo::exists(import + name)) << "nothing half unpacked";
    EXPECT_EQ(qmtest::readAll(import + name + ".Zip"), zipBefore) << "the package is kept";
    EXPECT_EQ(tab().TreeView2->topLevelItemCount(), 0);
    // A failed opening must leave the catalogue alone as well as the folder and the tree.
    EXPECT_EQ(tables().ClientDataSet1.RecordCount(), items);
}

TEST_F(DistributePackages, AddMergesAReceivedPackageOnceHoweverOftenItIsClicked)
{
    tab().TDAdAlbBtnClick();
    tab().TDAdSlSBtnClick();
    tab().TDCretBtnClick();
    const QString name = tab().CMBSNDPKG->currentText();
    const QString import = state().paths.IMPORT_FOLDER;
    ASSERT_TRUE(QFile::copy(state().paths.EXPORT_FOLDER + name + "/" + name + ".Zip",
                            import + name + ".Zip"));
    tab().LoadImportPackages();
    tab().DTOpnImpBtnClick();
    ASSERT_EQ(tab().TreeView2->topLevelItemCount(), 2);
    // The expected numbers are the same in each pass: the first click merges, and the next two
    // must change nothing.
    for (int click = 1; click <= 3; ++click) {
        SCOPED_TRACE(click);
        tab().DTAddBtn2Click();
        auto& items = tables().ClientDataSet1;
        // A filter left on the table would hide rows and make the count too low.
        items.SetFilter(QString());
        EXPECT_EQ(items.RecordCount(), 4); // the two own items and the package's two, once
        // Merged rows are marked in Group, which separates the package's two from the seeded two.
        EXPECT_EQ(rowsWith(items, "Group", "Import"), 2);
        EXPECT_EQ(tables().ClientDataSet2.RecordCount(), 1);
        const auto shows = tab().SlideShowTables();
        shows[1]->SetFilter(QString());
        EXPECT_EQ(rowsWith(*shows[1], "Name", "Trip"), 2); // the own slide and the package's
        // What the files hold, with no change record or temporary left beside them.
        platform::TClientDataSet saved;
        // A second table object reads the file from disk, so this checks what was saved and not
        // what the open table holds in memory.
        catalogue::defineMediaItemTable(saved);
        saved.SetFileName(file("MediaD.cds"));
        saved.Open();
        EXPECT_EQ(saved.RecordCount(), 4);
        // Both patterns start with a dot, so QDir::Hidden is needed; without it the list would be
        // empty whatever was left behind.
        EXPECT_EQ(
            QDir(data.path()).entryList({".quillmere-undo", ".*.tmp"}, QDir::Files | QDir::Hidden),
            QStringList());
    }
}

TEST_F(DistributePackages, EntriesListedFromAPackageAreExportedFromItsRows)
{
    tab().TDAdAlbBtnClick();
    tab().TDCretBtnClick();
    const QString first = tab().CMBSNDPKG->currentText();
    // Empties the tree, so that what is listed later can come only from the package.
    tab().DTClearBtnClick();
    // The catalogue loses the album's items; the package still has them.
    auto& items = tables().ClientDataSet1;
    // There is no Next() here because Delete moves on to the following row by itself; calling both
    // would skip every second row.
    for (items.First(); !items.Eof();)
        items.Delete();
    // Lists the album again from the exported package that is still selected in CMBSNDPKG.
    tab().DTOpnExpBtnClick();
    ASSERT_EQ(tab().TreeView1->topLevelItemCount(), 1);
    // A later time gives the second package a name of its own; with the seeded time it would be
    // refused as already existing.
    tab().Now = [] { return QDateTime(QDate(2026, 12, 15), QTime(23, 0, 0)); };
    tab().TDCretBtnClick();
    const QString second = tab().CMBSNDPKG->currentText();
    ASSERT_NE(first, second);
    platform::TClientDataSet dtl;
    // The file is opened with the layout used for copied album items, not with that of the
    // catalogue's item table.
    dtl.SetFieldDefs(catalogue::copies::albumItemCopyLayout());
    dtl.SetFileName(state().paths.EXPORT_FOLDER + second + "/" + second + "_ALBDTL.cds");
    dtl.Open();
    // The catalogue has no items left, so these two rows can only have come from the first
    // package.
    EXPECT_EQ(dtl.RecordCount(), 2);
}
