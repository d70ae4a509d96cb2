// Table files on disk: what SQLite's own tool sees, damaged, foreign and hostile files, two table
// objects on one file.

#include "TableFixtures.h"

#include "platform/table/TableFiles.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

using namespace tabletest;
using platform::TClientDataSet;

namespace {

// Builds the starting file: ID 1 is "Summer's End" of type P and ID 2 is "Winter" of type V.
QString writeBaseHeaders(const qmtest::DataFolder& dir, const QString& name)
{
    const QString path = dir.file(name);
    TClientDataSet t;
    defineHeaders(t);
    t.SetFileName(path);
    t.CreateDataSet();
    addHeader(t, "P", "Summer's End", "first");
    addHeader(t, "V", "Winter", "second");
    // Callers read or open the file straight after this, so both rows must be on disk once Close
    // returns.
    t.Close();
    return path;
}

QByteArray pngBytes()
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    testImage(16, 16, 3).save(&b, "PNG");
    return bytes;
}

// Looks for the files SQLite puts beside a database: -journal for a rollback journal, -wal and
// -shm for write-ahead logging. An empty result means none was left behind.
QStringList sideFiles(const QString& path)
{
    QStringList found;
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (QFileInfo::exists(path + suffix))
            found << path + suffix;
    return found;
}

struct BadFile {
    // Goes into the file name of the case as well as the trace, so it must be unique and free of
    // path separators.
    const char* name;
    QByteArray bytes;  // the file's bytes, or empty to start from a good header table
    QString cliScript; // then changed with the sqlite3 program
    // Text the error must contain when the table is opened for writing. An empty fragment is found
    // in any message, so such a case checks just that a TableError naming the path is raised.
    QString trustedError;
    // Expected text for a read-only open; when empty, trustedError applies to both modes.
    QString readOnlyError;
};

std::vector<BadFile> badFiles(const QByteArray& good)
{
    // Changes the declared column type in the schema text and leaves the stored rows alone. By
    // itself this disagrees with the fields table; a later case changes the fields row to match,
    // leaving a difference from the caller's definitions.
    const QString alterData = QStringLiteral("PRAGMA writable_schema=ON; UPDATE sqlite_schema SET "
                                             "sql=replace(sql, '\"MediaList\" TEXT', "
                                             "'\"MediaList\" BLOB') WHERE name='data';");
    QByteArray damagedPage = good;
    // Overwrites bytes 49,152 to 49,215, the start of the fourth 16,384-byte page, and keeps the
    // length, so a size check cannot notice it. The base file must reach past that range.
    for (int i = 3 * 16384; i < 3 * 16384 + 64; ++i)
        damagedPage[i] = char(0xA5);
    // Cases run from files that are not SQLite, through cut and damaged ones, to readable
    // databases with a wrong schema, definitions, values or settings. "empty file" has neither
    // bytes nor a script, so it does not start from the good table.
    return {
        {"text file", "MediaList,MediaType\nSummer,P\n", "", "not a Quillmere table file", ""},
        {"PNG picture", pngBytes(), "", "not a Quillmere table file", ""},
        {"empty file", QByteArray(), "", "not a Quillmere table file", ""},
        {"cut to half", good.left(good.size() / 2), "", "damaged", ""},
        {"cut by one byte", good.left(good.size() - 1), "", "damaged", ""},
        {"first page only", good.left(16384), "", "damaged", ""},
        {"damaged data page", damagedPage, "", "", "damaged"},
        {"other SQLite layout", QByteArray(), "DROP TABLE data; CREATE TABLE t(x);",
         "unexpected table 't'", ""},
        {"SQLite file of another program", QByteArray(),
         "PRAGMA application_id=0; CREATE TABLE t(x);", "not a Quillmere table file", ""},
        {"extra trigger", QByteArray(),
         "CREATE TRIGGER wipe AFTER INSERT ON data BEGIN DELETE FROM data; END;",
         "unexpected trigger 'wipe'", ""},
        {"extra view", QByteArray(), "CREATE VIEW v AS SELECT * FROM data;", "unexpected view 'v'",
         ""},
        {"extra index", QByteArray(), "CREATE INDEX ix ON data(MediaList);",
         "unexpected index 'ix'", ""},
        {"wrong column type", QByteArray(), alterData, "does not match its field definitions", ""},
        {"field stored as another type", QByteArray(),
         alterData + "UPDATE fields SET type='Graphic', size=0 WHERE name='MediaList';", "",
         "has the field 'MediaList' as Graphic"},
        {"huge declared size", QByteArray(),
         "UPDATE fields SET size=2147483647 WHERE name='MediaList';", "unusable field definitions",
         ""},
        {"value of the wrong kind", QByteArray(),
         "UPDATE data SET MediaType=x'00ff' WHERE rowid=1;", "row 1 holds a wrong value", ""},
        {"newer format", QByteArray(), "UPDATE meta SET value=99 WHERE key='version';",
         "newer version", ""},
        {"older format", QByteArray(), "UPDATE meta SET value=1 WHERE key='version';",
         "older version", ""},
        {"no next row id", QByteArray(), "DELETE FROM meta WHERE key='next_rowid';",
         "format record", ""},
        {"write-ahead log mode", QByteArray(), "PRAGMA journal_mode=WAL;", "journal mode", ""},
    };
}

} // namespace

TEST(TableFileSafety, TheSqlite3ProgramReadsASavedFileAndFindsItIntact)
{
    qmtest::DataFolder dir;
    const QString path = dir.file("kinds.cds");
    TClientDataSet t;
    defineAllKinds(t);
    t.SetFileName(path);
    t.CreateDataSet();
    for (int i = 0; i < 5; ++i) {
        t.Append();
        t.FieldByName("Name").SetAsString(QString("row %1").arg(i));
        t.FieldByName("Picture").SetAsImage(testImage(40, 30, i));
        t.FieldByName("When").SetAsDateTime(QDateTime(QDate(2024, 1, 1 + i), QTime(10, 0)));
        t.Post();
    }
    t.SaveToFile(); // whole file
    t.First();
    t.Delete();
    // The delete of "row 0" leaves the cursor on "row 1", so this flags the row that the Flag
    // query reads below.
    t.Edit();
    t.FieldByName("Flag").SetAsBoolean(true);
    t.Post();
    t.Append();
    t.FieldByName("Name").SetAsString("added");
    t.Post();
    t.SaveToFile(); // only the changes
    // The table is still open here, so a finished save must clear its side files without waiting
    // for Close.
    EXPECT_TRUE(sideFiles(path).isEmpty());

    EXPECT_EQ(sqlite3Cli(path, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(sqlite3Cli(path, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(sqlite3Cli(path, "SELECT count(*) FROM data"), "5");
    // The fields table records the definitions in order, with a size other than 0 just for String
    // here. The tool prints a row per line, so the lines are joined for comparison.
    EXPECT_EQ(sqlite3Cli(path, "SELECT name || ':' || type || ':' || size FROM fields ORDER BY pos")
                  .split('\n')
                  .join(','),
              "ID:AutoInc:0,Name:String:10,Notes:Memo:0,Picture:Graphic:0,When:DateTime:0,"
              "Count:Integer:0,Big:LargeInt:0,Flag:Boolean:0,Ratio:Float:0");
    EXPECT_EQ(sqlite3Cli(path, "SELECT Flag FROM data WHERE Name = 'row 1'"), "1");
    // Times are stored as UTC text with milliseconds. The expected value is converted from local
    // time too, so the test does not depend on the time zone.
    EXPECT_EQ(sqlite3Cli(path, "SELECT \"When\" FROM data WHERE Name = 'row 1'"),
              QDateTime(QDate(2024, 1, 2), QTime(10, 0)).toUTC().toString(Qt::ISODateWithMs));
    // 89504E47 is the start of the PNG signature, so pictures are stored encoded. The row "added"
    // has no picture, so an older row has to come first.
    EXPECT_EQ(sqlite3Cli(path, "SELECT hex(substr(Picture, 1, 4)) FROM data LIMIT 1"), "89504E47");
}

TEST(TableFileSafety, DamagedForeignAndHostileFilesRaiseAndStayUntouched)
{
    qmtest::DataFolder dir;
    const QByteArray good = qmtest::readAll(writeBaseHeaders(dir, "good.cds"));
    for (const BadFile& bad : badFiles(good)) {
        for (bool readOnly : {false, true}) {
            SCOPED_TRACE(std::string(bad.name) + (readOnly ? " (read-only)" : " (trusted)"));
            const QString path =
                dir.write(QString("%1-%2.cds").arg(bad.name).arg(readOnly),
                          bad.bytes.isEmpty() && !bad.cliScript.isEmpty() ? good : bad.bytes);
            if (!bad.cliScript.isEmpty())
                sqlite3Cli(path, bad.cliScript);
            // Leftovers from building the case would otherwise be blamed on Open.
            ASSERT_TRUE(sideFiles(path).isEmpty());
            // Taken after the script, so the comparison covers just what Open and Close do.
            const QByteArray before = qmtest::readAll(path);

            TClientDataSet t;
            defineHeaders(t);
            t.SetReadOnly(readOnly);
            t.SetFileName(path);
            const QString expected =
                readOnly && !bad.readOnlyError.isEmpty() ? bad.readOnlyError : bad.trustedError;
            expectTableError([&] { t.Open(); }, {path, expected});
            EXPECT_FALSE(t.Active());
            // Close after a failed Open must not write either, hence the comparison after it.
            t.Close();
            EXPECT_EQ(qmtest::readAll(path), before);
            EXPECT_TRUE(sideFiles(path).isEmpty()) << sideFiles(path).join(' ').toStdString();
        }
    }
}

TEST(TableFileSafety, AFileFromOutsideIsReadOnlyThroughTheTablesOwnFields)
{
    qmtest::DataFolder dir;
    const QString path = writeBaseHeaders(dir, "TransferALB.cds");

    TClientDataSet bare; // without definitions a file from outside is refused
    bare.SetReadOnly(true);
    expectTableError([&] { bare.LoadFromFile(path); }, {path, "field definitions of its own"});

    TClientDataSet fewer; // only the table's own columns are read
    fewer.SetFieldDefs(
        {{"MediaList", platform::FieldType::String, 5}, {"ID", platform::FieldType::AutoInc, 0}});
    fewer.SetReadOnly(true);
    fewer.LoadFromFile(path);
    EXPECT_EQ(fewer.FieldCount(), 2);
    // The field order differs from the file's, and the size of 5 cuts "Summer's End" to "Summe"
    // and "Winter" to "Winte".
    EXPECT_EQ(listColumn(fewer, "MediaList"), "Summe|Winte");

    TClientDataSet more;
    defineHeaders(more);
    more.AddFieldDef("Extra", platform::FieldType::Memo);
    more.SetReadOnly(true);
    expectTableError([&] { more.LoadFromFile(path); }, {path, "lacks the field 'Extra'"});
}

TEST(TableFileSafety, OversizedFilesFromOutsideAreRefusedBeforeReading)
{
    qmtest::DataFolder dir;
    const QString path = writeBaseHeaders(dir, "huge.cds");
    {
        QFile f(path);
        ASSERT_TRUE(f.resize((qint64(1) << 30) + 16384)); // sparse: costs no disk space
    }
    // Read after the file is closed, so the resize itself cannot change the time later.
    const QDateTime modified = QFileInfo(path).lastModified();
    TClientDataSet t;
    defineHeaders(t);
    t.SetReadOnly(true);
    t.SetFileName(path);
    expectTableError([&] { t.Open(); }, {path, "too large"});
    expectTableError([&] { platform::CheckTableFile(path, t.FieldDefs()); }, {path, "too large"});
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    EXPECT_EQ(QFileInfo(path).size(), (qint64(1) << 30) + 16384);
}

// Our own tables grow with the albums they hold; the cap stays for the same file from outside.
TEST(TableFileSafety, OwnTablesPastTheOutsideCapOpenAndSave)
{
    qmtest::DataFolder dir;
    const QString path = writeBaseHeaders(dir, "MediaH.cds");
    // Free pages left behind by deleted values make a valid file of 1.1 GiB.
    sqlite3Cli(path,
               "PRAGMA journal_mode=OFF; INSERT INTO meta VALUES('pad1', zeroblob(380000000)),"
               " ('pad2', zeroblob(380000000)), ('pad3', zeroblob(380000000)); "
               "DELETE FROM meta WHERE key LIKE 'pad%'");
    // Three blobs of 380,000,000 bytes make 1,140,000,000, above the 1,073,741,824 of 1 GiB. A
    // file below that size would say nothing about opening past the cap.
    ASSERT_GT(QFileInfo(path).size(), qint64(1) << 30);
    {
        TClientDataSet own;
        defineHeaders(own);
        own.SetFileName(path);
        own.Open();
        EXPECT_EQ(listColumn(own, "MediaList"), "Summer's End|Winter");
        addHeader(own, "M", "Songs");
        own.SaveToFile();
    }
    TClientDataSet again;
    defineHeaders(again);
    // The origin Own lifts the cap; the call at the end of the test leaves the argument out and is
    // refused.
    platform::CheckTableFile(path, again.FieldDefs(), platform::TableOrigin::Own);
    again.SetFileName(path);
    again.Open();
    EXPECT_EQ(again.RecordCount(), 3);
    again.Close();

    TClientDataSet outside;
    defineHeaders(outside);
    // Read-only is the one setting that differs from the opens above, so it is what brings the cap
    // into force.
    outside.SetReadOnly(true);
    outside.SetFileName(path);
    expectTableError([&] { outside.Open(); }, {path, "too large"});
    expectTableError([&] { platform::CheckTableFile(path, outside.FieldDefs()); },
                     {path, "too large"});
}

TEST(TableFileSafety, TwoTableObjectsOnOneFileKeepEachOthersChanges)
{
    qmtest::DataFolder dir;
    const QString path = writeBaseHeaders(dir, "MediaH.cds");
    TClientDataSet a, b;
    for (TClientDataSet* t : {&a, &b}) {
        defineHeaders(*t);
        t->SetIndexFieldNames("MediaList");
        t->SetFileName(path);
        t->Open();
    }
    addHeader(a, "P", "from a");
    addHeader(b, "P", "from b");
    // The IDs must differ already here, before either table has saved: a got 3 and b got 4.
    EXPECT_NE(a.FieldByName("ID").AsInteger(), b.FieldByName("ID").AsInteger());
    ASSERT_TRUE(a.Locate("MediaList", QString("Winter")));
    a.Edit();
    a.FieldByName("MediaListDesc").SetAsString("edited by a");
    a.Post();
    ASSERT_TRUE(b.Locate("MediaList", QString("Summer's End")));
    b.Delete();
    a.SaveToFile();
    // Saved second, b must add its row and delete "Summer's End" without undoing a's new row and
    // edit.
    b.SaveToFile();
    a.Close();
    b.Close();

    TClientDataSet check;
    defineHeaders(check);
    check.SetIndexFieldNames("MediaList");
    check.SetFileName(path);
    check.Open();
    // "from" comes before "Winter" although a capital W has the lower character code, so the index
    // does not sort by plain code.
    EXPECT_EQ(listColumn(check, "MediaList"), "from a|from b|Winter");
    EXPECT_EQ(listColumn(check, "MediaListDesc"), "||edited by a");
    EXPECT_EQ(listColumn(check, "ID"), "3|4|2");
}
