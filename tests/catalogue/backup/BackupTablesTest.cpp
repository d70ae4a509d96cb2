// Backup and restore of the catalogue tables over real table files: questions, partial folders,
// damaged and swapped copies, and the encrypted-table rule.

#include "catalogue/backup/BackupTables.h"
#include "catalogue/tables/MediaTables.h"
#include "encryption/EncryptedTableFiles.h"
#include "platform/os/Error.h"
#include "platform/table/TableFiles.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using catalogue::BackupTable;
using platform::TClientDataSet;

namespace {

// Two live tables (items and headers), each open on its file in the data folder.
class BackupTest : public ::testing::Test {
protected:
    // Writes both live tables to disk and leaves them open, then describes them to the backup
    // code. The backup folder exists but is empty, so a first backup has nothing to ask about.
    void SetUp() override
    {
        QDir().mkpath(backup());
        catalogue::defineMediaItemTable(items);
        catalogue::defineMediaHeaderTable(headers);
        openWith(items, dir.file("MediaD.cds"), "item", {"one", "two"});
        openWith(headers, dir.file("MediaH.cds"), "MediaList", {"Album A"});
        // Each entry points at a table of this fixture, and pairs its live file with the name of
        // its copy in the backup folder.
        tables = {{&items, dir.file("MediaD.cds"), "MediaD.CDS", "MediaD.CDS", {}, true},
                  {&headers, dir.file("MediaH.cds"), "MediaH.CDS", "MediaH.CDS", {}, true}};
    }
    // Creates the table's file, posts one row per value and saves. The field name "item" is a
    // shorthand for MediaList, so both calls in SetUp fill that field.
    static void openWith(TClientDataSet& t, const QString& file, const QString& field,
                         const QStringList& values)
    {
        t.SetFileName(file);
        t.CreateDataSet();
        for (const QString& v : values) {
            t.Append();
            t.FieldByName(field == "item" ? "MediaList" : field).SetAsString(v);
            t.Post();
        }
        t.SaveToFile();
    }
    // Walks the table from its first row and leaves it at the end, so a caller cannot count on the
    // current row afterwards.
    static QStringList listsIn(TClientDataSet& t)
    {
        QStringList out;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName("MediaList").AsString();
        return out;
    }
    QString backup() const { return dir.file("backup"); }
    // Makes a callback that gives the same reply to every question and notes its text in
    // questions. It captures the fixture, so it must not outlive the test.
    catalogue::AskReplace answer(bool yes)
    {
        return [this, yes](const QString& q) {
            questions << q;
            return yes;
        };
    }
    qmtest::DataFolder dir;
    TClientDataSet items, headers;
    std::vector<BackupTable> tables;
    QStringList questions;
};

TEST_F(BackupTest, NoToEveryQuestionWritesNothing)
{
    // Bytes that are no table make an overwrite easy to see: a real copy could not equal them.
    const QByteArray before = "not a table";
    dir.write("backup/MediaD.CDS", before);
    dir.write("backup/MediaH.CDS", before);
    // Nothing was copied, so the list of names is empty. There is one question for each file
    // already in the folder, in the order of the tables.
    EXPECT_TRUE(catalogue::BackupTables(backup(), tables, answer(false)).isEmpty());
    EXPECT_EQ(
        questions,
        (QStringList{
            "File: " + backup() + "/MediaD.CDS AlreadyExists. Do you want to Replace the File ?",
            "File: " + backup() + "/MediaH.CDS AlreadyExists. Do you want to Replace the File ?"}));
    EXPECT_EQ(qmtest::readAll(backup() + "/MediaD.CDS"), before);
    EXPECT_EQ(qmtest::readAll(backup() + "/MediaH.CDS"), before);
}

// Making a copy must not redirect the live table to it: a row saved afterwards belongs in the data
// folder's file, and the copy keeps its two rows.
TEST_F(BackupTest, LaterSavesGoToTheDataFolder)
{
    EXPECT_EQ(catalogue::BackupTables(backup(), tables, answer(true)).size(), 2);
    // The folder held no copies yet, so there was nothing to replace and nothing to ask.
    EXPECT_TRUE(questions.isEmpty());
    items.Append();
    items.FieldByName("MediaList").SetAsString("three");
    items.Post();
    items.SaveToFile();
    // Fresh tables read both files from disk, so rows still in the memory of items cannot mislead
    // the check.
    TClientDataSet live, copy;
    catalogue::defineMediaItemTable(live);
    catalogue::defineMediaItemTable(copy);
    live.SetFileName(dir.file("MediaD.cds"));
    live.Open();
    copy.SetFileName(backup() + "/MediaD.CDS");
    copy.Open();
    EXPECT_EQ(listsIn(live).size(), 3);
    EXPECT_EQ(listsIn(copy), (QStringList{"one", "two"}));
}

TEST_F(BackupTest, ACopyHoldsThePostedRowsWhetherSavedOrNot)
{
    // Saved: the copy is the live file as it stands.
    ASSERT_EQ(catalogue::BackupTables(backup(), tables, answer(true)).size(), 2);
    EXPECT_EQ(qmtest::readAll(backup() + "/MediaD.CDS"), qmtest::readAll(dir.file("MediaD.cds")));
    // Posted but not saved yet: the copy has the row.
    items.Append();
    // Post puts the row in the table in memory; without SaveToFile the live file still lacks it,
    // so copying that file alone would lose the row.
    items.FieldByName("MediaList").SetAsString("posted only");
    items.Post();
    ASSERT_EQ(catalogue::BackupTables(backup(), tables, answer(true)).size(), 2);
    TClientDataSet copy;
    catalogue::defineMediaItemTable(copy);
    copy.SetFileName(backup() + "/MediaD.CDS");
    copy.Open();
    EXPECT_EQ(listsIn(copy), (QStringList{"one", "two", "posted only"}));
}

// A table without a copy is skipped and reported, not treated as an error, and its live rows stay.
TEST_F(BackupTest, PartialFolderRestoresWhatItHoldsAndNamesTheRest)
{
    ASSERT_EQ(catalogue::BackupTables(backup(), tables, answer(true)).size(), 2);
    QFile::remove(backup() + "/MediaH.CDS");
    items.Append();
    items.FieldByName("MediaList").SetAsString("added after the backup");
    // This row came after the backup, so its absence at the end shows that the restore really
    // replaced the live contents.
    items.Post();
    const auto r = catalogue::RestoreTables(backup(), tables, answer(true));
    EXPECT_EQ(r.restored, QStringList{"MediaD.CDS"});
    EXPECT_EQ(r.skipped, QStringList{"MediaH.CDS"});
    // One question, for MediaD: with no copy of MediaH there is nothing to replace it with.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(items.Active());
    EXPECT_EQ(listsIn(items), (QStringList{"one", "two"}));
    EXPECT_EQ(listsIn(headers), QStringList{"Album A"});
}

// A bad copy must be refused before the live table is given up: the restore throws, the files keep
// their bytes and the items table is still open with its rows.
TEST_F(BackupTest, DamagedOrSwappedCopiesLeaveTheLiveTablesAsTheyWere)
{
    ASSERT_EQ(catalogue::BackupTables(backup(), tables, answer(true)).size(), 2);
    const QByteArray liveItems = qmtest::readAll(dir.file("MediaD.cds"));
    const QByteArray liveHeaders = qmtest::readAll(dir.file("MediaH.cds"));
    // Good copies are kept in memory because each case overwrites the backup file, and the first
    // two cases are made from them.
    const QByteArray itemsCopy = qmtest::readAll(backup() + "/MediaD.CDS");
    const QByteArray headersCopy = qmtest::readAll(backup() + "/MediaH.CDS");
    struct Case {
        const char* what;
        QByteArray itemsFile;
    };
    // The three cases differ in kind: half a table file, a sound table with the wrong structure,
    // and bytes that are no table at all. The copy of the headers stays good throughout.
    for (const Case& c : {Case{"truncated", itemsCopy.left(itemsCopy.size() / 2)},
                          Case{"swapped", headersCopy}, Case{"not a table", QByteArray("hello")}}) {
        dir.write("backup/MediaD.CDS", c.itemsFile);
        EXPECT_THROW(catalogue::RestoreTables(backup(), tables, answer(true)), platform::Error)
            << c.what;
        EXPECT_EQ(qmtest::readAll(dir.file("MediaD.cds")), liveItems) << c.what;
        EXPECT_EQ(qmtest::readAll(dir.file("MediaH.cds")), liveHeaders) << c.what;
        EXPECT_TRUE(items.Active()) << c.what;
        EXPECT_EQ(listsIn(items), (QStringList{"one", "two"})) << c.what;
        // Temporary files may be hidden, so hidden entries are listed too; a failed restore must
        // leave none behind.
        EXPECT_TRUE(QDir(dir.path()).entryList({"*.tmp"}, QDir::Hidden | QDir::Files).isEmpty());
    }
}

// The callback says No throughout, so the missing file coming back shows that the reply did not
// govern it. MediaD still has a live file, so No keeps it and it is listed as skipped.
TEST_F(BackupTest, AMissingLiveFileIsRestoredWithoutAQuestion)
{
    ASSERT_EQ(catalogue::BackupTables(backup(), tables, answer(true)).size(), 2);
    // Closed before its file is removed, so the table does not hold on to a file that is gone.
    headers.Close();
    QFile::remove(dir.file("MediaH.cds"));
    // The test closed this table itself, so the restore is told not to open it again.
    tables[1].reopenAfterRestore = false;
    const auto r = catalogue::RestoreTables(backup(), tables, answer(false));
    EXPECT_EQ(r.restored, QStringList{"MediaH.CDS"});
    EXPECT_EQ(r.skipped, QStringList{"MediaD.CDS"});
    EXPECT_TRUE(QFile::exists(dir.file("MediaH.cds")));
}

// The restored file is marked with the fingerprint of the .enc file next to it, which ties the two
// together although the rows came from the backup.
TEST_F(BackupTest, ARestoredFileDescendsFromTheEncryptedCopyBesideIt)
{
    ASSERT_EQ(catalogue::BackupTables(backup(), tables, answer(true)).size(), 2);
    // An encrypted copy as exit leaves it (its content does not matter for the fingerprint).
    const QString enc = dir.write("MediaD.cds.enc", QByteArray(64, 'x'));
    // The encrypted copy has to be in place before this call, since the mark is taken from it
    // during the restore.
    catalogue::RestoreTables(backup(), tables, answer(true));
    EXPECT_EQ(platform::TableFileMetadata(dir.file("MediaD.cds"),
                                          encryption::EncryptedTableFiles::kFingerprintKey),
              encryption::fileFingerprint(enc));
    EXPECT_EQ(listsIn(items), (QStringList{"one", "two"}));
    // Plain, as copies always are.
    EXPECT_TRUE(qmtest::readAll(backup() + "/MediaD.CDS").startsWith("SQLite format 3"));
}

// A mark describes the encrypted copy of the folder it was made in. There is no .enc file here, so
// the mark planted in the backup must not reach the live file, while the rows still do.
TEST_F(BackupTest, AMarkTheCopyCarriesIsDroppedWithoutAnEncryptedCopy)
{
    ASSERT_EQ(catalogue::BackupTables(backup(), tables, answer(true)).size(), 2);
    const QString key = encryption::EncryptedTableFiles::kFingerprintKey;
    platform::SetTableFileMetadata(backup() + "/MediaD.CDS", key, "from another data folder");
    catalogue::RestoreTables(backup(), tables, answer(true));
    // An empty string is what the reader gives once the mark is gone.
    EXPECT_EQ(platform::TableFileMetadata(dir.file("MediaD.cds"), key), "");
    EXPECT_EQ(listsIn(items), (QStringList{"one", "two"}));
}

} // namespace
