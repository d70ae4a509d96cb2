// A table file as a file: proving it ours, metadata kept by every save, links refused, and the
// caps of files from outside applied to our own files.

#include "TableFixtures.h"

#include "platform/table/TableFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tabletest;
using platform::TClientDataSet;

namespace {

// Puts table files on disk into a good or bad condition and checks how the table code treats them.
// writeHeaders() makes a valid two-row file, which most tests then alter with SQLite's own tool,
// raw writes or a second table object. Refusals are checked in two parts: the error text names the
// cause, and the file is left as it was. The metadata test follows one file through an incremental
// save and whole rewrites by two table objects, so its steps depend on their order.
QString writeHeaders(const qmtest::DataFolder& dir, const QString& name)
{
    const QString path = dir.file(name);
    TClientDataSet t;
    defineHeaders(t);
    t.SetFileName(path);
    t.CreateDataSet();
    addHeader(t, "P", "Summer", "first");
    addHeader(t, "V", "Winter", "second");
    t.Close();
    return path;
}

// Takes the expected fields from the same defineHeaders() that writeHeaders() uses, so the two
// cannot drift apart. The table needs no file for this.
std::vector<platform::TFieldDef> headerDefs()
{
    TClientDataSet t;
    defineHeaders(t);
    return t.FieldDefs();
}

TEST(TableOwnFile, CheckAcceptsOurFileAndRefusesEveryOtherWithoutWriting)
{
    qmtest::DataFolder dir;
    const QString good = writeHeaders(dir, "good.cds");
    // The untouched file must pass first; otherwise the refusals below could come from something
    // other than the change each case makes.
    EXPECT_NO_THROW(platform::CheckTableFile(good, headerDefs()));

    struct Case {
        const char* name;
        std::function<QString()> make; // returns the path to check
        const char* fragment;
    };
    const Case cases[] = {
        {"not SQLite", [&] { return dir.write("junk.cds", QByteArray(16384, 'j')); },
         "not a Quillmere table file"},
        {"another application id",
         [&] {
             const QString p = writeHeaders(dir, "appid.cds");
             // Changes one number in the header and leaves tables and rows intact, so the
             // application id alone has to cause the refusal.
             sqlite3Cli(p, "PRAGMA application_id=7;");
             return p;
         },
         "not a Quillmere table file"},
        {"other fields",
         [&] {
             const QString p = dir.file("other.cds");
             TClientDataSet t;
             // A sound table file with its own two fields, so the comparison with headerDefs() is
             // what has to fail.
             t.SetFieldDefs(
                 {{"ID", platform::FieldType::AutoInc}, {"Name", platform::FieldType::String, 9}});
             t.SetFileName(p);
             t.CreateDataSet();
             t.Close();
             return p;
         },
         "expects"},
        {"a damaged page",
         [&] {
             const QString p = writeHeaders(dir, "damaged.cds");
             // The file object closes and flushes when the lambda ends, before the check opens the
             // path.
             QFile f(p);
             EXPECT_TRUE(f.open(QIODevice::ReadWrite));
             // Byte 49152, the start of the fourth block of 16384 bytes. The first three, with
             // SQLite's file header, stay readable, so the damage has to be found further in.
             f.seek(16384 * 3); // the header of the data table's page
             f.write(QByteArray(16, '\x5a'));
             return p;
         },
         "damaged"},
        {"a folder",
         [&] {
             QDir().mkpath(dir.file("folder.cds"));
             return dir.file("folder.cds");
         },
         "not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        // A folder has no bytes to read, so it gets an empty array here and skips the comparison
        // below.
        const QByteArray before = QFileInfo(path).isFile() ? qmtest::readAll(path) : QByteArray();
        expectTableError([&] { platform::CheckTableFile(path, headerDefs()); }, {path, c.fragment});
        if (QFileInfo(path).isFile()) {
            EXPECT_EQ(qmtest::readAll(path), before);
        }
        // SQLite names its rollback journal this way; a leftover one would mean that the check had
        // begun a write.
        EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
    }
}

TEST(TableOwnFile, MetadataIsKeptByEverySaveOfEveryTableObject)
{
    qmtest::DataFolder dir;
    const QString path = writeHeaders(dir, "MediaH.cds");
    // A key that was never set reads as empty text and raises no error.
    EXPECT_EQ(platform::TableFileMetadata(path, "origin"), QString());
    platform::SetTableFileMetadata(path, "origin", "abc123");
    platform::SetTableFileMetadata(path, "other", "x");
    platform::SetTableFileMetadata(path, "other", "y"); // replaced, not added

    TClientDataSet a;
    defineHeaders(a);
    a.SetFileName(path);
    a.Open();
    addHeader(a, "M", "Songs");
    a.SaveToFile(); // incremental
    EXPECT_EQ(platform::TableFileMetadata(path, "origin"), "abc123");

    {
        // Another object writes the whole file over it.
        TClientDataSet b;
        defineHeaders(b);
        b.SetFileName(path);
        // Starts a new table under the name of an existing file while the object a still has that
        // file open. The metadata belongs to the file, so it has to be carried into the
        // replacement.
        b.CreateDataSet();
        addHeader(b, "T", "Texts");
        b.Close();
    }
    EXPECT_EQ(platform::TableFileMetadata(path, "origin"), "abc123");
    EXPECT_EQ(platform::TableFileMetadata(path, "other"), "y");
    addHeader(a, "P", "Later"); // its file was replaced: a whole write again
    a.Close();
    EXPECT_EQ(platform::TableFileMetadata(path, "origin"), "abc123");
    // Two entries, origin and other: the second value set for other took the place of the first.
    EXPECT_EQ(sqlite3Cli(path, "SELECT count(*) FROM meta WHERE key LIKE 'user:%';"), "2");
    EXPECT_NO_THROW(platform::CheckTableFile(path, headerDefs()));

    // A file that is not a table file has no metadata to give or take.
    const QString junk = dir.write("junk.cds", "junk");
    expectTableError([&] { platform::TableFileMetadata(junk, "origin"); }, {junk});
    expectTableError([&] { platform::SetTableFileMetadata(junk, "origin", "1"); }, {junk});
    EXPECT_EQ(qmtest::readAll(junk), "junk");
}

TEST(TableOwnFile, ALinkInPlaceOfATableFileIsRefused)
{
    qmtest::DataFolder dir;
    QDir().mkpath(dir.file("elsewhere"));
    // The target is a valid table file, so the link itself is the one thing left to refuse.
    const QString target = writeHeaders(dir, "elsewhere/real.cds");
    const QByteArray before = qmtest::readAll(target);
    ASSERT_TRUE(QFile::link(target, dir.file("MediaH.cds")));
    TClientDataSet t;
    defineHeaders(t);
    t.SetFileName(dir.file("MediaH.cds"));
    expectTableError([&] { t.Open(); }, {"MediaH.cds", "symbolic link"});
    // A refused open leaves the table closed, not half open.
    EXPECT_FALSE(t.Active());
    expectTableError([&] { platform::CheckTableFile(dir.file("MediaH.cds"), headerDefs()); },
                     {"symbolic link"});
    EXPECT_EQ(qmtest::readAll(target), before);
}

TEST(TableOwnFile, AnOversizedValueInOurOwnFileIsRefusedWithAClearError)
{
    qmtest::DataFolder dir;
    const QString path = writeHeaders(dir, "MediaH.cds");
    // 300 MB of text in one cell, written by SQLite's own tool.
    sqlite3Cli(path, "UPDATE data SET MediaListDesc = CAST(zeroblob(300000000) AS TEXT) "
                     "WHERE MediaList = 'Winter';");
    // Taken after the big value is written. Comparing sizes avoids reading more than 300 MB into
    // memory twice.
    const qint64 size = QFileInfo(path).size();
    TClientDataSet t;
    defineHeaders(t);
    t.SetFileName(path);
    // One oversized cell fails the whole open, although the "Summer" row is ordinary.
    expectTableError([&] { t.Open(); }, {path, "larger than table files allow"});
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(QFileInfo(path).size(), size);
}

} // namespace
