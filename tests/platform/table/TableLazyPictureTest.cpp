// Pictures of a table opened on its own file are read on first access, through the connection
// the table keeps open: saves never lose them, copies hold them all, and a fetch after another
// table object changed the file gives the same row's picture or none.

#include "TableFixtures.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <string>
#include <thread>

#include <cstdio>
#include <unistd.h>

using namespace tabletest;
using platform::TClientDataSet;

namespace {

QByteArray pngOf(int seed)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    testImage(12, 9, seed).save(&b, "PNG");
    return bytes;
}

// Rows a, b, n (no picture), c, stored with the pictures pngOf(1), pngOf(2), null, pngOf(3).
const QStringList kNames = {"a", "b", "n", "c"};
const int kSeeds[] = {1, 2, 0, 3};

QString writePictures(const qmtest::DataFolder& dir, const QString& name)
{
    const QString path = dir.file(name);
    TClientDataSet t;
    defineAllKinds(t);
    t.SetFileName(path);
    t.CreateDataSet();
    for (int i = 0; i < kNames.size(); ++i) {
        t.Append();
        t.FieldByName("Name").SetAsString(kNames[i]);
        if (kSeeds[i] != 0)
            t.FieldByName("Picture").SetAsBytes(pngOf(kSeeds[i]));
        t.Post();
    }
    t.Close();
    return path;
}

void openOn(TClientDataSet& t, const QString& path)
{
    defineAllKinds(t);
    t.SetFileName(path);
    t.Open();
}

QByteArray pictureOf(TClientDataSet& t, const QString& name)
{
    EXPECT_TRUE(t.Locate("Name", name)) << name.toStdString();
    return t.FieldByName("Picture").AsBytes();
}

// Every row of the file at path holds the picture it was written with.
void expectAllPictures(const QString& path)
{
    TClientDataSet t;
    openOn(t, path);
    ASSERT_EQ(t.RecordCount(), kNames.size());
    for (int i = 0; i < kNames.size(); ++i)
        EXPECT_EQ(pictureOf(t, kNames[i]), kSeeds[i] ? pngOf(kSeeds[i]) : QByteArray())
            << path.toStdString() << " row " << kNames[i].toStdString();
}

// Descriptors of this process open on the file at path.
int openDescriptors(const QString& path)
{
    const QByteArray wanted = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    int n = 0;
    for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System)) {
        char target[4096];
        const ssize_t size =
            ::readlink(QFile::encodeName("/proc/self/fd/" + fd).constData(), target, sizeof target);
        n += size > 0 && QByteArray(target, int(size)) == wanted;
    }
    return n;
}

} // namespace

TEST(TableLazyPictures, NotReadAtOpenYetRightOnFirstRead)
{
    qmtest::DataFolder dir;
    const QString path = writePictures(dir, "items.cds");
    TClientDataSet t;
    openOn(t, path);
    // Changed behind the table's back after the open: a picture read at open would be the old one.
    sqlite3Cli(path, QString("UPDATE data SET Picture = x'%1' WHERE Name = 'b'")
                         .arg(QString::fromLatin1(pngOf(7).toHex())));

    ASSERT_TRUE(t.Locate("Name", "n"));
    EXPECT_TRUE(t.FieldByName("Picture").IsNull());
    EXPECT_TRUE(t.FieldByName("Picture").AsImage().isNull());
    ASSERT_TRUE(t.Locate("Name", "a"));
    EXPECT_FALSE(t.FieldByName("Picture").IsNull());
    EXPECT_EQ(t.FieldByName("Picture").AsImage().convertToFormat(QImage::Format_ARGB32),
              testImage(12, 9, 1));
    EXPECT_EQ(pictureOf(t, "b"), pngOf(7));
    EXPECT_EQ(t.FieldByName("Picture").AsVariant().toByteArray(), pngOf(7));
    EXPECT_FALSE(t.Modified());
}

TEST(TableLazyPictures, EditsOfOtherFieldsNeverWriteThePicture)
{
    qmtest::DataFolder dir;
    const QString path = writePictures(dir, "items.cds");
    {
        TClientDataSet t, other;
        openOn(t, path);
        openOn(other, path);
        // The other object changes b's picture after t loaded the row.
        ASSERT_TRUE(other.Locate("Name", "b"));
        other.Edit();
        other.FieldByName("Picture").SetAsBytes(pngOf(8));
        other.Post();
        other.Close();

        for (const char* name : {"a", "b"}) {
            ASSERT_TRUE(t.Locate("Name", name));
            t.Edit();
            t.FieldByName("Notes").SetAsString(QString("edited ") + name);
            t.Post();
        }
        t.SaveToFile();
        ASSERT_TRUE(t.Locate("Name", "c"));
        t.Edit();
        t.FieldByName("Count").SetAsInteger(5);
        t.Post();
    } // c's edit is written on destruction
    TClientDataSet check;
    openOn(check, path);
    EXPECT_EQ(pictureOf(check, "a"), pngOf(1));
    EXPECT_EQ(check.FieldByName("Notes").AsString(), "edited a");
    EXPECT_EQ(pictureOf(check, "b"), pngOf(8));
    EXPECT_EQ(check.FieldByName("Notes").AsString(), "edited b");
    EXPECT_EQ(pictureOf(check, "c"), pngOf(3));
    EXPECT_EQ(check.FieldByName("Count").AsInteger(), 5);
}

TEST(TableLazyPictures, EveryWholeFileWriteHoldsEveryPicture)
{
    struct Case {
        const char* name;
        // Given the opened table and the folder, writes a whole file; returns its path.
        std::function<QString(TClientDataSet&, const qmtest::DataFolder&)> write;
    };
    const Case cases[] = {
        {"backup to another file",
         [](TClientDataSet& t, const qmtest::DataFolder& dir) {
             t.SaveToFile(dir.file("backup.cds"));
             return dir.file("backup.cds");
         }},
        {"bound file removed, written on close",
         [](TClientDataSet& t, const qmtest::DataFolder&) {
             const QString path = t.FileName();
             EXPECT_TRUE(QFile::remove(path));
             t.Close();
             return path;
         }},
        {"bound file replaced, then saved",
         [](TClientDataSet& t, const qmtest::DataFolder& dir) {
             const QString path = t.FileName();
             EXPECT_EQ(::rename(QFile::encodeName(writePictures(dir, "other.cds")).constData(),
                                QFile::encodeName(path).constData()),
                       0);
             t.First();
             t.Edit();
             t.FieldByName("Notes").SetAsString("x");
             t.Post();
             t.SaveToFile();
             return path;
         }},
        {"bound to another path, then saved",
         [](TClientDataSet& t, const qmtest::DataFolder& dir) {
             t.SetFileName(dir.file("moved.cds"));
             t.SaveToFile();
             return dir.file("moved.cds");
         }},
        {"set read-only, then copied",
         [](TClientDataSet& t, const qmtest::DataFolder& dir) {
             t.SetReadOnly(true);
             t.SaveToFile(dir.file("copy.cds"));
             return dir.file("copy.cds");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qmtest::DataFolder dir;
        const QString path = writePictures(dir, "items.cds");
        TClientDataSet t;
        openOn(t, path);
        const QString written = c.write(t, dir);
        expectAllPictures(written);
        if (t.Active()) { // the table itself still reads every picture
            for (int i = 0; i < kNames.size(); ++i)
                EXPECT_EQ(pictureOf(t, kNames[i]), kSeeds[i] ? pngOf(kSeeds[i]) : QByteArray());
        }
        t.Close();
        expectAllPictures(written);
    }
}

TEST(TableLazyPictures, AFetchAfterAnotherObjectChangedTheFileGivesTheSameRowOrNothing)
{
    qmtest::DataFolder dir;
    const QString path = writePictures(dir, "items.cds");
    TClientDataSet t, other;
    openOn(t, path);
    openOn(other, path);

    ASSERT_TRUE(other.Locate("Name", "b"));
    other.Edit();
    other.FieldByName("Picture").SetAsBytes(pngOf(9));
    other.Post();
    // c is the last row: a new row could take its place in the file.
    ASSERT_TRUE(other.Locate("Name", "c"));
    other.Delete();
    other.SaveToFile();
    other.Append();
    other.FieldByName("Name").SetAsString("d");
    other.FieldByName("Picture").SetAsBytes(pngOf(4));
    other.Post();
    other.SaveToFile();

    EXPECT_EQ(pictureOf(t, "b"), pngOf(9));
    ASSERT_TRUE(t.Locate("Name", "c"));
    EXPECT_FALSE(t.FieldByName("Picture").IsNull()); // known at open
    EXPECT_EQ(t.FieldByName("Picture").AsBytes(), QByteArray());
    EXPECT_TRUE(t.FieldByName("Picture").AsImage().isNull());
    EXPECT_TRUE(t.FieldByName("Picture").IsNull());
    EXPECT_EQ(pictureOf(t, "a"), pngOf(1));
    EXPECT_EQ(sqlite3Cli(path, "SELECT group_concat(rowid) FROM data"), "1,2,3,5");
}

TEST(TableLazyPictures, AssignAndEditCopyTheBytesOfAPictureNotReadYet)
{
    qmtest::DataFolder dir;
    const QString path = writePictures(dir, "items.cds");
    TClientDataSet t, copy;
    openOn(t, path);
    defineAllKinds(copy);
    copy.CreateDataSet();
    for (const char* name : {"a", "n"}) {
        ASSERT_TRUE(t.Locate("Name", name));
        copy.Append();
        copy.FieldByName("Name").Assign(t.FieldByName("Name"));
        copy.FieldByName("Picture").Assign(t.FieldByName("Picture"));
        copy.Post();
    }
    EXPECT_EQ(pictureOf(copy, "a"), pngOf(1));
    ASSERT_TRUE(copy.Locate("Name", "n"));
    EXPECT_TRUE(copy.FieldByName("Picture").IsNull());

    // Within an edit the row's picture is fetched too, and Cancel keeps it.
    ASSERT_TRUE(t.Locate("Name", "c"));
    t.Edit();
    EXPECT_EQ(t.FieldByName("Picture").AsBytes(), pngOf(3));
    t.Cancel();
    EXPECT_EQ(t.FieldByName("Picture").AsBytes(), pngOf(3));
}

TEST(TableLazyPictures, CloseLeavesNoConnectionAndOneSelfContainedFile)
{
    qmtest::DataFolder dir;
    const QString path = writePictures(dir, "items.cds");
    const QString other = writePictures(dir, "other.cds");
    {
        TClientDataSet t;
        openOn(t, path);
        EXPECT_EQ(openDescriptors(path), 1);
        t.LoadFromFile(other); // another file is read whole at once
        EXPECT_EQ(openDescriptors(other), 0);
        EXPECT_TRUE(QFile::remove(other));
        EXPECT_EQ(pictureOf(t, "c"), pngOf(3));
        t.Close();
        EXPECT_EQ(openDescriptors(path), 0);
        openOn(t, path);
        EXPECT_EQ(openDescriptors(path), 1);
    }
    EXPECT_EQ(openDescriptors(path), 0);
    EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
    EXPECT_EQ(sqlite3Cli(path, "PRAGMA integrity_check"), "ok");
}

TEST(TableLazyPictures, ADamagedPictureRaisesWhenReadAndChangesNothing)
{
    qmtest::DataFolder dir;
    const QString path = writePictures(dir, "items.cds");
    sqlite3Cli(path, "UPDATE data SET Picture = x'00ff00' WHERE Name = 'b'");
    const QByteArray before = qmtest::readAll(path);
    {
        TClientDataSet t;
        openOn(t, path);
        EXPECT_EQ(pictureOf(t, "a"), pngOf(1));
        ASSERT_TRUE(t.Locate("Name", "b"));
        expectTableError([&] { (void)t.FieldByName("Picture").AsBytes(); },
                         {path, "damaged", "Picture"});
        expectTableError([&] { t.SaveToFile(dir.file("backup.cds")); }, {path, "damaged"});
        EXPECT_FALSE(QFileInfo::exists(dir.file("backup.cds")));
    }
    EXPECT_EQ(qmtest::readAll(path), before);

    sqlite3Cli(path, "UPDATE data SET Picture = 'not a picture' WHERE Name = 'b'");
    TClientDataSet t;
    defineAllKinds(t);
    t.SetFileName(path);
    expectTableError([&] { t.Open(); }, {path, "wrong value in field 'Picture'"});
}

TEST(TableLazyPictures, AReplacedFileBeingWrittenIsNotReadThroughTheOldConnection)
{
    qmtest::DataFolder dir;
    const QString path = writePictures(dir, "items.cds");
    TClientDataSet t;
    openOn(t, path);
    ASSERT_EQ(::rename(QFile::encodeName(writePictures(dir, "new.cds")).constData(),
                       QFile::encodeName(path).constData()),
              0);
    const QString journal = dir.write("items.cds-journal", QByteArray(512, 'j'));
    ASSERT_TRUE(t.Locate("Name", "b"));
    expectTableError([&] { (void)t.FieldByName("Picture").AsBytes(); }, {path, "being written"});
    EXPECT_EQ(qmtest::readAll(journal), QByteArray(512, 'j'));
    ASSERT_TRUE(QFile::remove(journal));
    EXPECT_EQ(t.FieldByName("Picture").AsBytes(), pngOf(2)); // the rows as loaded
}

TEST(TableLazyPictures, PeekReadsARowsPictureWithoutKeepingItOrMovingTheCursor)
{
    qmtest::DataFolder dir;
    const QString path = writePictures(dir, "items.cds");
    TClientDataSet t;
    openOn(t, path);
    t.SetFilter(platform::FilterText("Name", "c"));
    t.SetFiltered(true); // rows the filter hides are found too
    ASSERT_EQ(t.RecNo(), 1);
    EXPECT_EQ(t.PeekPicture("Name", "a", "Picture"), pngOf(1));
    // Not kept: a change of the file behind the table's back shows at the next peek.
    sqlite3Cli(path, QString("UPDATE data SET Picture = x'%1' WHERE Name = 'a'")
                         .arg(QString::fromLatin1(pngOf(7).toHex())));
    EXPECT_EQ(t.PeekPicture("Name", "a", "Picture"), pngOf(7));
    EXPECT_EQ(t.FieldByName("Name").AsString(), "c");
    EXPECT_EQ(t.PeekPicture("Name", "n", "Picture"), QByteArray());
    EXPECT_EQ(t.PeekPicture("Name", "nobody", "Picture"), QByteArray());

    // A picture changed in the table and not saved yet is the one given.
    t.SetFiltered(false);
    ASSERT_TRUE(t.Locate("Name", "b"));
    t.Edit();
    t.FieldByName("Picture").SetAsBytes(pngOf(5));
    t.Post();
    EXPECT_EQ(t.PeekPicture("Name", "b", "Picture"), pngOf(5));
    EXPECT_THROW(t.PeekPicture("Nothing", "a", "Picture"), platform::TableError);
}

TEST(TableLazyPictures, PicturesSavedToTheBoundFileAreNotKeptInTheTable)
{
    qmtest::DataFolder dir;
    const QString path = writePictures(dir, "items.cds");
    TClientDataSet t;
    openOn(t, path);
    t.Append();
    t.FieldByName("Name").SetAsString("new");
    t.FieldByName("Picture").SetAsBytes(pngOf(4));
    t.Post();
    EXPECT_EQ(pictureOf(t, "new"), pngOf(4)); // before the save: the table's own
    t.SaveToFile();
    // After the save the picture comes from the file: a change there shows.
    sqlite3Cli(path, QString("UPDATE data SET Picture = x'%1' WHERE Name = 'new'")
                         .arg(QString::fromLatin1(pngOf(8).toHex())));
    EXPECT_EQ(pictureOf(t, "new"), pngOf(8));
    EXPECT_FALSE(t.Modified());
    EXPECT_EQ(pictureOf(t, "a"), pngOf(1)); // the file's other rows are untouched
}

// Reading every picture of a big album holds one at a time: what a field gave is not kept in
// the row, in browsing and in editing, so a change of the file behind the table's back shows.
TEST(TableLazyPictures, PicturesReadThroughAFieldAreNotKeptInTheRows)
{
    qmtest::DataFolder dir;
    const QString path = writePictures(dir, "items.cds");
    TClientDataSet t;
    openOn(t, path);
    for (t.First(); !t.Eof(); t.Next())
        t.FieldByName("Picture").AsImage();
    ASSERT_TRUE(t.Locate("Name", "b"));
    t.Edit();
    EXPECT_EQ(t.FieldByName("Picture").AsBytes(), pngOf(2));
    t.FieldByName("Notes").SetAsString("seen");
    t.Post();
    t.SaveToFile();
    sqlite3Cli(path, QString("UPDATE data SET Picture = x'%1' WHERE Picture IS NOT NULL")
                         .arg(QString::fromLatin1(pngOf(7).toHex())));
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(pictureOf(t, name), pngOf(7)) << name;
    EXPECT_EQ(pictureOf(t, "n"), QByteArray());
    EXPECT_EQ(sqlite3Cli(path, "SELECT Notes FROM data WHERE Name = 'b'"), "seen");
}

// A window that only reads our own table (printing) opens it as ours, pictures read when asked,
// and never writes it: not on close after the file went (exit encryption removes it), and no
// IDs are reserved in it.
TEST(TableLazyPictures, ATableThatNeverWritesReadsOurFileLazilyAndLeavesItAlone)
{
    qmtest::DataFolder dir;
    const QString path = writePictures(dir, "items.cds");
    const QString meta = sqlite3Cli(path, "SELECT group_concat(key || '=' || value) FROM meta");
    {
        TClientDataSet t;
        t.SetNeverWrites(true);
        openOn(t, path);
        sqlite3Cli(path, QString("UPDATE data SET Picture = x'%1' WHERE Name = 'a'")
                             .arg(QString::fromLatin1(pngOf(7).toHex())));
        EXPECT_EQ(t.PeekPicture("Name", "a", "Picture"), pngOf(7));
        EXPECT_EQ(pictureOf(t, "a"), pngOf(7));
        expectTableError([&] { t.SaveToFile(); }, {"never written"});
        t.Append();
        t.FieldByName("Name").SetAsString("x");
        t.Post();
        EXPECT_EQ(sqlite3Cli(path, "SELECT group_concat(key || '=' || value) FROM meta"), meta);
        ASSERT_TRUE(QFile::remove(path));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// What runs the reader: another thread, as the tile lists' decoders do. The pieces read until
// at least `wanted` bytes are in (all of them when it is negative).
QByteArray readElsewhere(const TClientDataSet::PictureRead& read, qsizetype wanted = -1)
{
    QByteArray bytes;
    std::string error;
    std::thread worker([&] {
        try {
            read([&](const char* data, qsizetype size) {
                bytes.append(data, size);
                return wanted < 0 || bytes.size() < wanted;
            });
        } catch (const platform::TableError& e) {
            error = e.what();
        }
    });
    worker.join();
    if (!error.empty())
        throw platform::TableError(error);
    return bytes;
}

TEST(TableLazyPictures, AReaderGivesThePeekedPictureOnAnotherThreadAndNeverAnotherRows)
{
    qmtest::DataFolder dir;
    const QString path = writePictures(dir, "items.cds");
    TClientDataSet t;
    openOn(t, path);
    EXPECT_EQ(readElsewhere(t.PictureReader("Name", "a", "Picture")), pngOf(1));
    EXPECT_EQ(readElsewhere(t.PictureReader("Name", "c", "Picture")), pngOf(3));
    EXPECT_EQ(readElsewhere(t.PictureReader("Name", "n", "Picture")), QByteArray());
    EXPECT_FALSE(t.PictureReader("Name", "nobody", "Picture"));

    // Made before a change, read after it: the file's picture of that row now.
    const auto readA = t.PictureReader("Name", "a", "Picture");
    sqlite3Cli(path, QString("UPDATE data SET Picture = x'%1' WHERE Name = 'a'")
                         .arg(QString::fromLatin1(pngOf(7).toHex())));
    EXPECT_EQ(readElsewhere(readA), pngOf(7));

    // A picture changed in the table and not saved yet is the one given.
    ASSERT_TRUE(t.Locate("Name", "b"));
    t.Edit();
    t.FieldByName("Picture").SetAsBytes(pngOf(5));
    t.Post();
    EXPECT_EQ(readElsewhere(t.PictureReader("Name", "b", "Picture")), pngOf(5));

    // Another file put in place under the same name holds other rows at the same row ids: the
    // reader refuses rather than give one of them.
    const auto readC = t.PictureReader("Name", "c", "Picture");
    TClientDataSet other;
    defineAllKinds(other);
    other.SetFileName(dir.file("other.cds"));
    other.CreateDataSet();
    for (int seed : {8, 9, 10, 11}) {
        other.Append();
        other.FieldByName("Name").SetAsString(QString::number(seed));
        other.FieldByName("Picture").SetAsBytes(pngOf(seed));
        other.Post();
    }
    other.Close();
    ASSERT_EQ(::rename(QFile::encodeName(dir.file("other.cds")).constData(),
                       QFile::encodeName(path).constData()),
              0);
    expectTableError([&] { (void)readElsewhere(readC); }, {path, "replaced"});
}

TEST(TableLazyPictures, AReaderReadsOnlyAsFarAsAskedAndRefusesAValueThatIsNoPicture)
{
    qmtest::DataFolder dir;
    const QString path = writePictures(dir, "items.cds");
    // Noise, so that its PNG spans many pieces.
    QImage noise(300, 300, QImage::Format_RGB32);
    quint32 x = 99;
    for (int y = 0; y < noise.height(); ++y)
        for (int i = 0; i < noise.width(); ++i) {
            x = x * 1103515245u + 12345u;
            noise.setPixel(i, y, x >> 8);
        }
    {
        TClientDataSet t;
        openOn(t, path);
        ASSERT_TRUE(t.Locate("Name", "b"));
        t.Edit();
        t.FieldByName("Picture").SetAsImage(noise);
        t.Post();
        t.SaveToFile();
    }
    TClientDataSet t;
    openOn(t, path);
    const QByteArray whole = t.PeekPicture("Name", "b", "Picture");
    ASSERT_GT(whole.size(), 200000);
    const auto readB = t.PictureReader("Name", "b", "Picture");
    EXPECT_EQ(readElsewhere(readB), whole);
    for (qsizetype wanted : {1, 5000, 100000}) {
        const QByteArray start = readElsewhere(readB, wanted);
        EXPECT_GE(start.size(), wanted);
        EXPECT_LT(start.size(), whole.size()) << "read on after the reader had enough";
        EXPECT_TRUE(whole.startsWith(start)) << wanted;
    }

    // A value of another kind in the picture column, or bytes that are no PNG: a clear error.
    const auto readA = t.PictureReader("Name", "a", "Picture");
    const auto readC = t.PictureReader("Name", "c", "Picture");
    sqlite3Cli(path, "UPDATE data SET Picture = 'a text' WHERE Name = 'a'");
    sqlite3Cli(path, "UPDATE data SET Picture = x'0102030405060708090a' WHERE Name = 'c'");
    for (const auto* read : {&readA, &readC})
        expectTableError([&] { (void)readElsewhere(*read); }, {path, "wrong value", "Picture"});

    // A row deleted from the file since has no picture to give.
    sqlite3Cli(path, "DELETE FROM data WHERE Name = 'b'");
    EXPECT_EQ(readElsewhere(readB), QByteArray());
}
