// Open, close, write on close, save (to the bound file and to another), load, read-only tables
// and field definitions against files.

#include "TableFixtures.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

using namespace tabletest;
using platform::TClientDataSet;
using platform::TDataSetState;

namespace {

// Gives 0 when stat fails, so a missing file has a value of its own. Comparing inodes before and
// after a close shows a file that was replaced by a new one even when its bytes came out the same.
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Goes through a real table, so the file has the layout that defineHeaders gives. The rows are
// appended in the order of lists, and the write happens in Close, which an empty list would
// trigger too because the file is missing.
void writeHeaders(const QString& path, const QStringList& lists)
{
    TClientDataSet t;
    defineHeaders(t);
    t.SetFileName(path);
    t.CreateDataSet();
    for (const QString& l : lists)
        addHeader(t, "P", l);
    t.Close();
}

// Reads the file through a fresh table, so the answer is what is on disk and not what the table
// under test holds in memory. The values are joined with '|', and an empty table gives an empty
// string. Nothing is changed here, so the table's destruction leaves the file as it was.
QString headersIn(const QString& path)
{
    TClientDataSet t;
    defineHeaders(t);
    t.SetFileName(path);
    t.Open();
    return listColumn(t, "MediaList");
}

} // namespace

// Each case sets up the file, opens or creates the table, perhaps changes it, ends its life one
// way or the other, and then looks only at the file.
TEST(TableLifecycle, WriteOnCloseHappensWhenDataChangedOrTheFileIsMissing)
{
    struct Case {
        const char* name;
        bool fileExists;
        bool change;
        bool destroyInsteadOfClose;
        // The file goes after its rows were loaded, so the close has to write them all back
        // although none was changed.
        bool deletedWhileOpen;
        // False means that the close must not touch the file at all, which is checked by bytes and
        // inode. In the other cases the rows found in the file are the proof.
        bool written;
    };
    const std::vector<Case> cases = {
        {"missing, unchanged", false, false, false, false, true},
        {"missing, changed", false, true, false, false, true},
        {"present, unchanged", true, false, false, false, false},
        {"present, changed", true, true, false, false, true},
        {"present, changed, destroyed", true, true, true, false, true},
        {"missing, unchanged, destroyed", false, false, true, false, true},
        {"deleted while open, unchanged", true, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qmtest::DataFolder dir;
        const QString path = dir.file("MediaH.cds");
        if (c.fileExists)
            writeHeaders(path, {"old"});
        const QByteArray before = qmtest::readAll(path);
        const ino_t inodeBefore = inodeOf(path);
        {
            // Held in this block so that the table is gone before the file is checked. In the
            // cases without Close, the destructor at the end of the block does the writing.
            auto t = std::make_unique<TClientDataSet>();
            defineHeaders(*t);
            t->SetFileName(path);
            c.fileExists ? t->Open() : t->CreateDataSet();
            if (c.change)
                addHeader(*t, "P", "new");
            // A newly created empty table is not modified, yet its file must exist afterwards: the
            // missing file alone is reason enough to write.
            EXPECT_EQ(t->Modified(), c.change);
            if (c.deletedWhileOpen) {
                ASSERT_TRUE(QFile::remove(path));
            }
            if (!c.destroyInsteadOfClose)
                t->Close();
        }
        ASSERT_TRUE(QFileInfo::exists(path));
        if (!c.written) {
            EXPECT_EQ(qmtest::readAll(path), before);
            EXPECT_EQ(inodeOf(path), inodeBefore);
        }
        // The rows follow from the flags: "present, changed" expects "old|new", while "missing,
        // unchanged" expects a file with no rows, read as an empty string.
        QStringList expected;
        if (c.fileExists)
            expected << "old";
        if (c.change)
            expected << "new";
        EXPECT_EQ(headersIn(path), expected.join('|'));
    }
}

// Post is what makes a row count. Both halves leave it out, once after Append and once after Edit,
// and the file must still hold just "kept". The second half also shows that a closed table can be
// opened again with its definitions and file name intact.
TEST(TableLifecycle, CloseDropsARowStillBeingInsertedOrEdited)
{
    qmtest::DataFolder dir;
    const QString path = dir.file("MediaH.cds");
    writeHeaders(path, {"kept"});
    TClientDataSet t;
    defineHeaders(t);
    t.SetFileName(path);
    t.Open();
    t.Append();
    t.FieldByName("MediaList").SetAsString("never posted");
    t.Close();
    EXPECT_EQ(headersIn(path), "kept");

    t.Open();
    t.Edit();
    t.FieldByName("MediaList").SetAsString("edit never posted");
    t.Close();
    EXPECT_EQ(headersIn(path), "kept");
}

TEST(TableLifecycle, SavingPostsAPendingChangedRowFirst)
{
    qmtest::DataFolder dir;
    const QString path = dir.file("MediaH.cds");
    TClientDataSet t;
    defineHeaders(t);
    t.SetFileName(path);
    t.CreateDataSet();
    // No Post follows on purpose: SaveToFile has to post the row itself, which is why the state is
    // back to dsBrowse afterwards.
    t.Append();
    t.FieldByName("MediaList").SetAsString("pending");
    t.SaveToFile();
    EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(t.Modified());
    EXPECT_EQ(headersIn(path), "pending");
}

TEST(TableLifecycle, SavingUnderAnotherNameWritesACopyAndKeepsTheBinding)
{
    qmtest::DataFolder dir;
    const QString live = dir.file("MediaH.cds");
    const QString backup = dir.file("backup/MediaH.CDS");
    // The folder has to be there first, since a save into a missing folder raises.
    QDir().mkpath(dir.file("backup"));
    writeHeaders(live, {"a"});

    TClientDataSet t;
    defineHeaders(t);
    t.SetFileName(live);
    t.Open();
    addHeader(t, "P", "b"); // not yet saved to the live file
    t.SaveToFile(backup);
    EXPECT_EQ(headersIn(backup), "a|b");
    EXPECT_EQ(headersIn(live), "a");
    EXPECT_TRUE(t.Modified()); // the live file still lacks "b"
    addHeader(t, "P", "c");
    // Writes both unsaved rows, "b" and "c", to the live file. Had the save to the backup moved
    // the binding, they would have landed there instead.
    t.Close();
    EXPECT_EQ(headersIn(live), "a|b|c");
    EXPECT_EQ(headersIn(backup), "a|b");
}

// A copy taken while a row is being typed: the posted rows only, the typing left as it was.
TEST(TableLifecycle, APostedCopyLeavesARowBeingInsertedOrEditedPending)
{
    qmtest::DataFolder dir;
    const QString live = dir.file("MediaH.cds");
    const QString copy = dir.file("copy.cds");
    writeHeaders(live, {"a"});
    TClientDataSet t;
    defineHeaders(t);
    t.SetFileName(live);
    t.Open();
    addHeader(t, "P", "b"); // posted, not saved
    struct Case {
        const char* what;
        TDataSetState state;
    };
    // Both rounds write the same copy, so the second one also replaces an existing file. The
    // Cancel at the end of each round brings the rows back to "a|b" for the next.
    for (const Case& c :
         {Case{"insert", TDataSetState::dsInsert}, Case{"edit", TDataSetState::dsEdit}}) {
        if (c.state == TDataSetState::dsInsert) {
            t.Append();
        } else {
            // The edit is on the posted row "a", so the copy must show its old value and not
            // "typed".
            t.First();
            t.Edit();
        }
        t.FieldByName("MediaList").SetAsString("typed");
        t.SavePostedCopy(copy);
        EXPECT_EQ(headersIn(copy), "a|b") << c.what;
        EXPECT_EQ(t.State(), c.state) << c.what;
        EXPECT_EQ(t.FieldByName("MediaList").AsString(), "typed") << c.what;
        EXPECT_TRUE(t.Modified()) << c.what;
        t.Cancel();
        EXPECT_EQ(listColumn(t, "MediaList"), "a|b") << c.what;
    }
    EXPECT_EQ(headersIn(live), "a");
    // The table's own path is refused, and the live file must still lack "b" after the attempt.
    expectTableError([&] { t.SavePostedCopy(live); }, {"other than the table's own"});
    EXPECT_EQ(headersIn(live), "a");
}

TEST(TableLifecycle, LoadFromFileReplacesTheContentsAndAFailedLoadKeepsThem)
{
    qmtest::DataFolder dir;
    const QString other = dir.file("other.cds");
    writeHeaders(other, {"x", "y"});
    const QString junk = dir.write("junk.cds", "just some text");

    TClientDataSet t;
    defineHeaders(t);
    t.CreateDataSet();
    addHeader(t, "P", "mine");
    // The load fails after the table already has a row, so the old contents may be given up only
    // once the new file has proved readable.
    expectTableError([&] { t.LoadFromFile(junk); }, {junk, "not a Quillmere table file"});
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(listColumn(t, "MediaList"), "mine");
    EXPECT_EQ(qmtest::readAll(junk), QByteArray("just some text"));

    t.LoadFromFile(other);
    EXPECT_EQ(listColumn(t, "MediaList"), "x|y");
}

TEST(TableLifecycle, AFailedOpenLeavesTheTableClosed)
{
    qmtest::DataFolder dir;
    TClientDataSet t;
    defineHeaders(t);
    t.SetFileName(dir.file("missing.cds"));
    expectTableError([&] { t.Open(); }, {dir.file("missing.cds"), "does not exist"});
    EXPECT_FALSE(t.Active());
    // Unlike CreateDataSet followed by Close, a failed Open must not leave a new file behind.
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing.cds")));

    QDir().mkpath(dir.file("folder.cds"));
    t.SetFileName(dir.file("folder.cds"));
    expectTableError([&] { t.Open(); }, {dir.file("folder.cds"), "is not a file"});
    EXPECT_FALSE(t.Active());
}

TEST(TableLifecycle, AnUnwritablePlaceRaisesAndKeepsTheRowsForALaterSave)
{
    qmtest::DataFolder dir;
    const QString inMissingFolder = dir.file("SlideShow/SlideShows.cds");
    const QString folderAsFile = dir.file("blocked.cds");
    QDir().mkpath(folderAsFile);
    // Two ways for a write to fail: the parent folder is missing, or a folder stands where the
    // file should go.
    for (const QString& path : {inMissingFolder, folderAsFile}) {
        SCOPED_TRACE(path.toStdString());
        TClientDataSet t;
        defineHeaders(t);
        t.SetFileName(path);
        t.CreateDataSet();
        addHeader(t, "P", "keep me");
        expectTableError([&] { t.SaveToFile(); }, {path});
        // A Close that cannot write raises and leaves the table open with its row, so the caller
        // can choose another path and close again.
        expectTableError([&] { t.Close(); }, {path});
        EXPECT_TRUE(t.Active());
        EXPECT_EQ(t.RecordCount(), 1);
        const QString elsewhere = dir.file("rescued.cds");
        t.SetFileName(elsewhere);
        t.Close();
        EXPECT_EQ(headersIn(elsewhere), "keep me");
        // Removed so that the second round cannot pass on the file written by the first.
        QFile::remove(elsewhere);
    }
    EXPECT_TRUE(QFileInfo(folderAsFile).isDir());
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(TableLifecycle, AReadOnlyTableNeverWritesItsOwnFile)
{
    qmtest::DataFolder dir;
    const QString path = dir.file("TransferALB.cds");
    writeHeaders(path, {"from a peer"});
    const QByteArray before = qmtest::readAll(path);

    TClientDataSet t;
    defineHeaders(t);
    t.SetReadOnly(true);
    t.SetFileName(path);
    t.Open();
    addHeader(t, "P", "local change");
    expectTableError([&] { t.SaveToFile(); }, {path, "read-only"});
    t.SaveToFile(dir.file("copy.cds")); // another file is fine
    // Closes without an error although there is an unsaved row: the change is dropped and the file
    // keeps its bytes.
    t.Close();
    EXPECT_EQ(qmtest::readAll(path), before);
    EXPECT_EQ(headersIn(dir.file("copy.cds")), "from a peer|local change");
}

TEST(TableLifecycle, DefinitionsMustMatchTheFileOrAreTakenFromIt)
{
    qmtest::DataFolder dir;
    const QString path = dir.file("MediaH.cds");
    {
        // There is no Close here, so the table's destructor writes the file at the end of the
        // block. The rows go in as "b", then "a", so that the index order can be told from the
        // order of entry.
        TClientDataSet t;
        defineHeaders(t);
        t.SetIndexFieldNames("MediaList");
        t.SetFileName(path);
        t.CreateDataSet();
        addHeader(t, "P", "b");
        addHeader(t, "V", "a");
    }
    TClientDataSet other;
    defineAllKinds(other);
    other.SetFileName(path);
    expectTableError([&] { other.Open(); }, {path, "MediaType String", "Name String"});
    EXPECT_FALSE(other.Active());

    TClientDataSet bare; // no definitions of its own: takes the file's
    bare.LoadFromFile(path);
    ASSERT_EQ(bare.FieldCount(), 5);
    EXPECT_EQ(bare.Fields(2).FieldName(), "MediaList");
    EXPECT_EQ(bare.Fields(2).Size(), 50);
    // The index is kept in the file as well, which is why the rows below come out as "a|b".
    EXPECT_EQ(bare.IndexFieldNames(), "MediaList");
    EXPECT_EQ(listColumn(bare, "MediaList"), "a|b");

    // The same bare object can then load a file of another layout (a restore does this).
    const QString kinds = dir.file("kinds.cds");
    {
        TClientDataSet k;
        defineAllKinds(k);
        k.SetFileName(kinds);
        k.CreateDataSet();
    }
    // Definitions taken from one file do not bind the next load: the five fields of the first
    // layout give way to the nine of the second.
    bare.Close();
    bare.LoadFromFile(kinds);
    EXPECT_EQ(bare.FieldCount(), 9);
}

TEST(TableLifecycle, RestoringAnOlderCopyNeverReusesIds)
{
    qmtest::DataFolder dir;
    const QString live = dir.file("MediaH.cds");
    const QString backup = dir.file("MediaH.CDS.bak");
    writeHeaders(live, {"a"});
    {
        TClientDataSet t;
        defineHeaders(t);
        t.SetFileName(live);
        t.Open();
        t.SaveToFile(backup); // holds ID 1, next 2
        // These rows take IDs 2 to 6. Deleting from the end until one row is left keeps ID 1, but
        // the next ID stays 7.
        for (int i = 0; i < 5; ++i)
            addHeader(t, "P", QString::number(i));
        while (t.RecordCount() > 1) {
            t.Last();
            t.Delete();
        }
        t.Close(); // live: ID 1, next 7
    }
    TClientDataSet scratch;
    scratch.LoadFromFile(backup);
    // The backup's own next ID is 2, yet writing it over the live file must keep the higher count
    // found there. Otherwise the row added below would get ID 2, which a deleted row has already
    // used.
    scratch.SaveToFile(live);
    scratch.Close();

    TClientDataSet t;
    defineHeaders(t);
    t.SetFileName(live);
    t.Open();
    addHeader(t, "P", "after restore");
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 7);
}
