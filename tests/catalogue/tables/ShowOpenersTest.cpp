// The openers over real table files in a temporary data folder, with a test keyring for the
// encrypted copies.

#include "catalogue/tables/ShowOpeners.h"
#include "catalogue/tables/ShowTables.h"

#include "encryption/AESObj.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace catalogue;
using platform::TClientDataSet;
using platform::TDataSetState;

namespace {

// One fixed key serves both directions, so a copy written by encryptSlides can be decrypted again
// by a later openSlides.
class TestKeyring : public encryption::CatalogueKeyring {
public:
    QStringList decryptionKeys() override { return {QStringLiteral("Slide-test-key16")}; }
    QString encryptionKey() override { return QStringLiteral("Slide-test-key16"); }
};

class ShowOpeners : public ::testing::Test {
protected:
    // The members are already built when this body runs, so dir has its path although it is
    // declared further down. Tests can then write into the show folder without making it
    // themselves.
    ShowOpeners() { QDir(dir.path()).mkpath(catalogue::kShowFolder); }

    QString path(const char* file) const { return catalogue::showFilePath(dir.path(), file); }

    // Builds a plain slide file through the table class itself, one row per path. The rows share
    // the name "Show", so under the index Name;Path only the path decides their order.
    void writeSlides(const QStringList& paths)
    {
        TClientDataSet t;
        catalogue::defineSlideTable(t);
        t.SetFileName(path(catalogue::kSlideFile));
        t.CreateDataSet();
        for (const QString& p : paths) {
            t.Append();
            t.FieldByName("Name").SetAsString("Show");
            t.FieldByName("Path").SetAsString(p);
            t.FieldByName("TranTime").SetAsString(" 5");
            t.Post();
        }
        // Closing is what puts the rows on disk, since no save is called before it.
        t.Close();
    }

    // Returns the paths in the table's index order, not in the order they were added. The walk
    // moves the cursor, so check the row an opener left current before calling this.
    QStringList slidePaths(TClientDataSet& t)
    {
        QStringList paths;
        for (t.First(); !t.Eof(); t.Next())
            paths << t.FieldByName("Path").AsString();
        return paths;
    }

    // A fresh run: new table object, new per-run encrypted-file state.
    QStringList openSlides(TClientDataSet& t, bool encryptionOn)
    {
        // This object ends with the call while the table stays open in the caller. What it
        // remembers about the encrypted copy therefore cannot reach the next openSlides, just as
        // after a restart.
        encryption::EncryptedTableFiles files(cipher, keys);
        return openSlideTable(t, path(catalogue::kSlideFile), files, encryptionOn);
    }

    // Stands in for the end of a run: afterwards the slide file exists only as its .enc copy. A
    // failed ASSERT leaves this helper but not the calling test, which then goes on with whatever
    // files are there.
    void encryptSlides()
    {
        encryption::EncryptedTableFiles files(cipher, keys);
        const auto result = files.encryptAtExit({path(catalogue::kSlideFile)});
        ASSERT_EQ(result.encrypted, QStringList{path(catalogue::kSlideFile)})
            << result.leftPlain.join("; ").toStdString();
    }

    qmtest::DataFolder dir;
    encryption::TAESEncryption cipher;
    TestKeyring keys;
};

// Reads the file with the sqlite3 command line program, so the check does not depend on the table
// class that wrote it. The program has to be installed. Its output ends in a newline, which is
// trimmed so that a count compares equal to plain text such as "8".
QString sqlite3(const QString& file, const QString& sql)
{
    QByteArray out;
    EXPECT_EQ(qmtest::runProgram(QStringLiteral("sqlite3"), {file, sql}, &out), 0) << out.data();
    return QString::fromUtf8(out).trimmed();
}

} // namespace

TEST_F(ShowOpeners, NoFilesGiveThreeEmptyTablesWrittenAtClose)
{
    TClientDataSet header, slides, sounds;
    encryption::EncryptedTableFiles files(cipher, keys);
    openShowHeaderTable(header, path(catalogue::kShowHeaderFile));
    EXPECT_TRUE(openSlideTable(slides, path(catalogue::kSlideFile), files, true).isEmpty());
    EXPECT_TRUE(openSoundTable(sounds, path(catalogue::kSoundFile), files, true).isEmpty());
    // Opening without a file must give usable empty tables in memory and leave the disk alone.
    for (TClientDataSet* t : {&header, &slides, &sounds}) {
        EXPECT_TRUE(t->Active());
        EXPECT_EQ(t->RecordCount(), 0);
        EXPECT_FALSE(QFileInfo::exists(t->FileName())) << "written before a save";
    }
    EXPECT_EQ(header.IndexFieldNames(), "Name");
    EXPECT_EQ(slides.IndexFieldNames(), "Name;Path");
    EXPECT_EQ(sounds.IndexFieldNames(), "Name;Path");
    // The files come into being at this close, so the sqlite3 checks have to follow it.
    for (TClientDataSet* t : {&header, &slides, &sounds})
        t->Close();
    struct Expect {
        const char* file;
        // Kept as text because sqlite3() returns what the program printed.
        const char* fieldCount;
    };
    for (const Expect& e :
         {Expect{catalogue::kShowHeaderFile, "13"}, Expect{catalogue::kSlideFile, "8"},
          Expect{catalogue::kSoundFile, "5"}}) {
        // The fields table holds one row per column and the data table one per record, so an empty
        // slide file must answer 8 and then 0.
        EXPECT_EQ(sqlite3(path(e.file), "SELECT count(*) FROM fields"), e.fieldCount) << e.file;
        EXPECT_EQ(sqlite3(path(e.file), "SELECT count(*) FROM data"), "0") << e.file;
    }
}

TEST_F(ShowOpeners, TheLastRowIsCurrentAndInEditAndAnUnchangedEditChangesNothing)
{
    // b is written first, so ending on b shows that the index picks the last row. By order of
    // writing it would be a.
    writeSlides({"/p/b.jpg", "/p/a.jpg"});
    const QByteArray before = qmtest::readAll(path(catalogue::kSlideFile));
    TClientDataSet t;
    openSlides(t, false);
    EXPECT_EQ(t.State(), TDataSetState::dsEdit);
    EXPECT_EQ(t.FieldByName("Path").AsString(), "/p/b.jpg"); // last in index order
    // The opener left an edit pending. Closing must not turn an untouched edit into a different
    // file, so the bytes are compared, not just the rows.
    t.Close();
    EXPECT_EQ(qmtest::readAll(path(catalogue::kSlideFile)), before);
}

// The second open finds the table already active. It must not reload, or the row that exists only
// in memory would be lost and /p/on-disk.jpg would show up in its place.
TEST_F(ShowOpeners, AnOpenTableKeepsItsRowsAndTakesTheNewPath)
{
    TClientDataSet t;
    openSlides(t, false);
    t.Append();
    t.FieldByName("Name").SetAsString("Show");
    t.FieldByName("Path").SetAsString("/p/new.jpg");
    t.Post();
    writeSlides({"/p/on-disk.jpg"}); // the file changes under the open table
    openSlides(t, false);
    EXPECT_EQ(slidePaths(t), QStringList{"/p/new.jpg"});
    EXPECT_EQ(t.FileName(), path(catalogue::kSlideFile));
}

// Which copy a slide table opens from, with encryption on.
TEST_F(ShowOpeners, OnlyTheEncryptedCopyIsDecryptedAndKept)
{
    writeSlides({"/p/a.jpg"});
    encryptSlides();
    // With the plain file gone, the rows read below can only come from the encrypted copy.
    ASSERT_FALSE(QFileInfo::exists(path(catalogue::kSlideFile)));
    TClientDataSet t;
    EXPECT_TRUE(openSlides(t, true).isEmpty());
    EXPECT_EQ(slidePaths(t), QStringList{"/p/a.jpg"});
    // Opening writes the decrypted file next to the copy and removes neither; the plain file is
    // what later saves go to.
    EXPECT_TRUE(QFileInfo::exists(path(catalogue::kSlideFile)));
    EXPECT_TRUE(QFileInfo::exists(path(catalogue::kSlideFile) + ".enc"));
}

// With no .enc file there is nothing to choose between, so the plain file loads without a notice.
// Opening must not create the encrypted copy either; that is left to encryptAtExit.
TEST_F(ShowOpeners, OnlyAPlainFileIsLoadedAsItIs)
{
    writeSlides({"/p/a.jpg", "/p/b.jpg"});
    TClientDataSet t;
    EXPECT_TRUE(openSlides(t, true).isEmpty());
    EXPECT_EQ(slidePaths(t), (QStringList{"/p/a.jpg", "/p/b.jpg"}));
    EXPECT_FALSE(QFileInfo::exists(path(catalogue::kSlideFile) + ".enc"));
}

// Reopening never replaces this run's saves with the last exit's encrypted copy.
TEST_F(ShowOpeners, SavesMadeFromTheEncryptedCopyAreKept)
{
    writeSlides({"/p/a.jpg"});
    encryptSlides();
    {
        TClientDataSet t;
        openSlides(t, true);
        t.Append();
        t.FieldByName("Name").SetAsString("Show");
        t.FieldByName("Path").SetAsString("/p/added.jpg");
        t.Post();
        // The plain file now holds two rows while the .enc copy still holds one, which is the
        // state a run leaves when it ends without encrypting.
        t.SaveToFile();
        t.Close();
    }
    // A second run with fresh state finds both files. Taking the copy again would drop
    // /p/added.jpg, so the plain file must win, and without a notice.
    TClientDataSet again;
    EXPECT_TRUE(openSlides(again, true).isEmpty());
    EXPECT_EQ(slidePaths(again), (QStringList{"/p/a.jpg", "/p/added.jpg"}));
}

// A plain file that does not come from the encrypted copy: the copy wins, the file is kept.
TEST_F(ShowOpeners, AnUnrelatedPlainFileIsKeptAndTheUserTold)
{
    writeSlides({"/p/a.jpg"});
    encryptSlides();
    // Written after the encryption and not decrypted from the copy, which is the difference from
    // the test above, where the plain file wins.
    writeSlides({"/p/other.jpg"});
    TClientDataSet t;
    const QStringList notices = openSlides(t, true);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(slidePaths(t), QStringList{"/p/a.jpg"});
    // The plain file is kept under a changed name that contains "kept", so it is searched for by
    // pattern.
    const QStringList kept = QDir(dir.file(catalogue::kShowFolder))
                                 .entryList({"SlideShows*"}, QDir::Files)
                                 .filter("kept");
    ASSERT_EQ(kept.size(), 1) << notices.join("").toStdString();
    // The notice has to name the file, or the user could not find the rows that were put aside.
    EXPECT_TRUE(notices.first().contains(kept.first())) << notices.first().toStdString();
}

TEST_F(ShowOpeners, ADamagedEncryptedCopyIsAnErrorAndBothFilesStay)
{
    writeSlides({"/p/a.jpg"});
    const QByteArray plain = qmtest::readAll(path(catalogue::kSlideFile));
    // These 36 bytes are no whole number of 16-byte blocks, so they cannot be a valid copy.
    const QByteArray damaged("not a cipher text at all, just bytes");
    dir.write(QStringLiteral("%1/%2.enc").arg(catalogue::kShowFolder, catalogue::kSlideFile),
              damaged);
    TClientDataSet t;
    // The opener must not fall back quietly to the readable plain file. It throws, leaves the
    // table closed and touches neither file, so both can still be rescued.
    EXPECT_ANY_THROW(openSlides(t, true));
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(qmtest::readAll(path(catalogue::kSlideFile)), plain);
    EXPECT_EQ(qmtest::readAll(path(catalogue::kSlideFile) + ".enc"), damaged);
}

// An unreadable slide or sound file is moved aside before the empty table could be saved over
// it, and the user is told where it is.
TEST_F(ShowOpeners, AnUnreadableFileIsSetAsideAndTheShowsStartEmpty)
{
    struct Case {
        const char* file;
        bool folder; // a folder where the file should be
    };
    for (const Case& c : {Case{catalogue::kSlideFile, false}, Case{catalogue::kSoundFile, false},
                          Case{catalogue::kSlideFile, true}}) {
        SCOPED_TRACE(std::string(c.file) + (c.folder ? " (folder)" : ""));
        // A new folder for each case keeps files set aside earlier out of the count below; two of
        // the cases use the same file name.
        qmtest::DataFolder root;
        QDir(root.path()).mkpath(catalogue::kShowFolder);
        const QString file = catalogue::showFilePath(root.path(), c.file);
        const QByteArray junk("this is no table file");
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(file));
        else
            root.write(QStringLiteral("%1/%2").arg(catalogue::kShowFolder, c.file), junk);
        TClientDataSet t;
        encryption::EncryptedTableFiles files(cipher, keys);
        // QLatin1String makes this a comparison of text rather than of pointers.
        const QStringList notices = c.file == QLatin1String(catalogue::kSlideFile)
                                        ? openSlideTable(t, file, files, false)
                                        : openSoundTable(t, file, files, false);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(t.RecordCount(), 0);
        const QStringList aside = QDir(root.file(catalogue::kShowFolder))
                                      .entryList({QString(c.file) + ".unreadable-*"},
                                                 QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        // An ASSERT, because first() on an empty list below would be invalid.
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(notices.first().contains(aside.first())) << notices.first().toStdString();
        if (!c.folder) {
            EXPECT_EQ(
                qmtest::readAll(root.file(QString(catalogue::kShowFolder) + "/" + aside.first())),
                junk);
        }
        t.Close(); // writes an empty table in its place
        EXPECT_EQ(sqlite3(file, "SELECT count(*) FROM data"), "0");
    }
}

// Unlike slides and sounds, a bad header file is not moved aside and replaced by an empty table.
// The table stays closed, so no later close can write over the file.
TEST_F(ShowOpeners, AnUnreadableHeaderFileIsAnErrorAndStays)
{
    const QByteArray junk("this is no table file");
    dir.write(QStringLiteral("%1/%2").arg(catalogue::kShowFolder, catalogue::kShowHeaderFile),
              junk);
    TClientDataSet t;
    EXPECT_ANY_THROW(openShowHeaderTable(t, path(catalogue::kShowHeaderFile)));
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(qmtest::readAll(path(catalogue::kShowHeaderFile)), junk);
}

// The header file is never taken from an encrypted copy.
TEST_F(ShowOpeners, TheHeaderIgnoresEncryptedCopies)
{
    dir.write(QStringLiteral("%1/%2.enc").arg(catalogue::kShowFolder, catalogue::kShowHeaderFile),
              "whatever");
    TClientDataSet t;
    openShowHeaderTable(t, path(catalogue::kShowHeaderFile));
    EXPECT_EQ(t.RecordCount(), 0);
    // Checked while the table is still open, because closing it would write the empty header file.
    EXPECT_FALSE(QFileInfo::exists(path(catalogue::kShowHeaderFile)));
}
