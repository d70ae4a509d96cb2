// Copies from outside (a peer, a package made elsewhere) bound read-only and checked first:
// hostile files made with the sqlite3 program are refused and stay byte-identical.

#include "catalogue/copies/CopyTables.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace catalogue::copies;
using platform::TClientDataSet;

namespace {

// A good album copy of two rows, written by the opener.
QString writeAlbumCopy(const qmtest::DataFolder& dir, const QString& name)
{
    // The tables live only in this helper, so the caller gets a path and no open table on it.
    CopyTables c;
    OpenTransferAlbFile(c, dir.file(name));
    // Two rows, so that a case below can spoil the second and leave the first good. Image is not
    // set in either.
    for (const char* item : {"a.jpg", "b.jpg"}) {
        c.ClientDataSet7.Append();
        c.ClientDataSet7.FieldByName("RecordType").SetAsString("P");
        c.ClientDataSet7.FieldByName("Name").SetAsString(item);
        c.ClientDataSet7.FieldByName("Path").SetAsString(item);
        c.ClientDataSet7.FieldByName("LinkName").SetAsString("Holiday");
        c.ClientDataSet7.Post();
    }
    // Closing writes the rows, so the file is complete before a caller reads, alters or cuts it.
    c.ClientDataSet7.Close();
    return dir.file(name);
}

// Changes a table file from outside the table classes, which needs sqlite3 to be installed.
// ASSERT_EQ leaves only this function, which must therefore return void; the calling test is
// marked as failed but goes on.
void sql(const QString& file, const QString& statement)
{
    QByteArray out;
    ASSERT_EQ(qmtest::runProgram("sqlite3", {file, statement}, &out), 0) << out.constData();
}

TEST(OutsideCopy, AGoodCopyIsReadButNeverWritten)
{
    qmtest::DataFolder dir;
    const QString path = writeAlbumCopy(dir, "TransferALB.cds");
    // The whole content is kept for comparison, so a change of even one byte is noticed.
    const QByteArray before = qmtest::readAll(path);
    CopyTables c;
    bindOutsideCopy(c.ClientDataSet7, path, kAlbItemIndex);
    EXPECT_TRUE(c.ClientDataSet7.ReadOnly());
    EXPECT_EQ(c.ClientDataSet7.RecordCount(), 2);
    EXPECT_EQ(c.ClientDataSet7.IndexFieldNames(), "Name");
    // The edit and the Post are accepted in memory. What counts is that Close does not carry them
    // to the file.
    c.ClientDataSet7.First();
    c.ClientDataSet7.Edit();
    c.ClientDataSet7.FieldByName("Name").SetAsString("changed.jpg");
    c.ClientDataSet7.Post();
    c.ClientDataSet7.Close();
    EXPECT_EQ(qmtest::readAll(path), before);

    // The next opener makes the table ours again: it writes its own file.
    OpenTransferAlbFile(c, dir.file("mine.cds"));
    // Read-only belongs to the binding and not to the table, so an ordinary opener has to clear
    // it.
    EXPECT_FALSE(c.ClientDataSet7.ReadOnly());
    c.ClientDataSet7.Close();
    EXPECT_TRUE(QFile::exists(dir.file("mine.cds")));
}

TEST(OutsideCopy, HostileCopiesAreRefusedAndLeftAsTheyWere)
{
    // The reason is a part of the expected message, so a file refused for some other cause fails
    // the test. Each make function builds its file in the folder it is given and returns the path.
    struct Case {
        const char* what;
        const char* reason;
        std::function<QString(const qmtest::DataFolder&)> make;
    };
    // In the last case x.cds is itself a folder: a file is written inside it, and the comma
    // expression then returns the folder's path.
    const std::vector<Case> cases{
        {"10,000 characters in Path", "10000 characters in field 'Path'",
         [](const qmtest::DataFolder& d) {
             const QString p = writeAlbumCopy(d, "x.cds");
             // In SQLite the precision of %c repeats the character, here 10000 times. Only the
             // second row is changed, so a check that stops after the first row would miss it.
             sql(p, "UPDATE data SET \"Path\" = printf('%.*c', 10000, 'x') WHERE rowid = 2");
             return p;
         }},
        {"a slide copy where an album copy belongs", "has the fields",
         [](const qmtest::DataFolder& d) {
             // This is a complete table file with another layout, so only its fields can give it
             // away.
             CopyTables c;
             OpenTransferSlsFile(c, d.file("x.cds"));
             c.ClientDataSet8.Close();
             return d.file("x.cds");
         }},
        {"a text where a picture belongs", "wrong value in field 'Image'",
         [](const qmtest::DataFolder& d) {
             const QString p = writeAlbumCopy(d, "x.cds");
             // SQLite does not by default hold a column to its declared type, so the database
             // stays readable and the value itself has to be checked.
             sql(p, "UPDATE data SET \"Image\" = 'not a picture'");
             return p;
         }},
        {"truncated", "size does not match",
         [](const qmtest::DataFolder& d) {
             const QString p = writeAlbumCopy(d, "x.cds");
             QFile f(p);
             // The first half is unchanged, so the file still begins like a good one.
             EXPECT_TRUE(f.resize(f.size() / 2));
             return p;
         }},
        {"not a table file", "not a Quillmere table file",
         [](const qmtest::DataFolder& d) { return d.write("x.cds", "hello"); }},
        {"a folder", "is not a file",
         [](const qmtest::DataFolder& d) { return d.write("x.cds/inside", ""), d.file("x.cds"); }},
    };
    for (const Case& kase : cases) {
        qmtest::DataFolder dir;
        const QString path = kase.make(dir);
        const QByteArray before = qmtest::readAll(path);
        CopyTables c;
        // The table is already bound to another file, so a refusal has to release that binding
        // too, after writing earlier.cds.
        OpenTransferAlbFile(c, dir.file("earlier.cds"));
        try {
            bindOutsideCopy(c.ClientDataSet7, path, kAlbItemIndex);
            // The exception is caught by hand because its message is examined below; the failure
            // is added only if no exception came.
            ADD_FAILURE() << kase.what << " was accepted";
        } catch (const platform::TableError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(kase.reason))
                << kase.what << ": " << e.what();
        }
        EXPECT_FALSE(c.ClientDataSet7.Active()) << kase.what;
        EXPECT_TRUE(c.ClientDataSet7.FileName().isEmpty()) << kase.what;
        EXPECT_FALSE(c.ClientDataSet7.ReadOnly()) << kase.what;
        EXPECT_EQ(qmtest::readAll(path), before) << kase.what;
        EXPECT_TRUE(QFile::exists(dir.file("earlier.cds"))) << kase.what; // written at rebinding
    }
}

} // namespace
