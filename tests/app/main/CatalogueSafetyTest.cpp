// The catalogue's encrypted tables through full starts and exits of the main window over a
// temporary data folder: nothing a run cannot prove is ever written over, no plaintext left
// behind, one copy per data folder.

#include "AppFixture.h"
#include "app/OptionsTab.h"
#include "app/Tabs.h"
#include "app/VimbrelM.h"
#include "app/help/QuikStart.h"
#include "catalogue/DataFolderSafety.h"
#include "catalogue/tables/MediaTables.h"
#include "encryption/AESObj.h"
#include "encryption/CatalogueKey.h"
#include "encryption/EncryptedCopyTag.h"
#include "encryption/UserCatalogueKeyring.h"
#include "platform/os/FileSetChange.h"
#include "platform/os/FolderLock.h"
#include "platform/os/Temporaries.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::TClientDataSet;

namespace {

class CatalogueSafetyTest : public AppFixture {
protected:
    // Adds items to the open list-less table and saves them in one go.
    static void addItems(TClientDataSet& t, const QStringList& paths,
                         const QString& description = {})
    {
        t.SetFiltered(false);
        for (const QString& p : paths) {
            t.Append();
            t.FieldByName("MediaList").SetAsString("Holiday");
            t.FieldByName("RecordType").SetAsString("P");
            t.FieldByName("Path").SetAsString(p);
            t.FieldByName("Description").SetAsString(description);
            t.Post();
        }
        t.SaveToFile();
    }
    static QStringList paths(TClientDataSet& t)
    {
        t.SetFiltered(false);
        QStringList out;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName("Path").AsString();
        out.sort();
        return out;
    }
    // A run with encryption switched on and saved: exit leaves only the ".enc" files.
    void encryptedRun(const QStringList& items, const QString& description = {})
    {
        TVimbrel1& m = start();
        m.Options().CHKENCRPT->setChecked(true);
        m.Options().OSaveBtn->click();
        addItems(m.ClientDataSet1, items, description);
        stop();
        ASSERT_TRUE(exists("MediaD.cds.enc"));
        ASSERT_FALSE(exists("MediaD.cds"));
    }
    QStringList notices() const { return dialogs.script.notices(); }
    static mode_t modeOf(const QString& path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 07777;
    }
    // Removes the item and header tables in every form, and kept copies.
    void removeCatalogue() const
    {
        for (const QString& name : QDir(data.path()).entryList({"Media*"}, QDir::Files))
            QFile::remove(file(name));
    }
    QStringList keptCopies() const { return QDir(data.path()).entryList({"*-kept-*"}); }
    QStringList temporaries() const
    {
        return QDir(data.path())
            .entryList({".*.tmp", ".*.tmp-journal"}, QDir::Files | QDir::Hidden);
    }
};

// The key the program encrypts with: the user's own, from this test process's key store.
QString userKey()
{
    return encryption::makeUserCatalogueKeyring()->encryptionKey();
}

QByteArray encryptWith(const QString& key, const QString& plainPath)
{
    encryption::TAESEncryption cipher;
    cipher.setKey(key);
    cipher.EncryptFileW(plainPath, plainPath + ".x");
    const QByteArray bytes = qmtest::readAll(plainPath + ".x");
    QFile::remove(plainPath + ".x");
    return bytes;
}

// The real item table encrypted with another key until the user key's decryption passes
// the padding check (about one try in fifteen).
QByteArray wrongKeyPassingPadding(const QString& plainPath)
{
    for (int attempt = 0; attempt < 5000; ++attempt) {
        QByteArray bytes = encryptWith(QStringLiteral("Someone-else-key"), plainPath);
        encryption::TAESEncryption cipher;
        cipher.setKey(userKey());
        QBuffer in(&bytes), sink;
        in.open(QIODevice::ReadOnly);
        sink.open(QIODevice::WriteOnly);
        try {
            cipher.DecryptStream(in, sink);
            return bytes;
        } catch (const std::exception&) {
        }
    }
    ADD_FAILURE() << "no wrong-key file passed the padding check";
    return {};
}

// A person at the screen: answers a message box with OK once it can be seen, that is when no
// window kept on top of the others covers it. Impatient, the person answers it anyway.
class Person : public QObject {
public:
    Person()
    {
        connect(&look_, &QTimer::timeout, this, [this] { look(); });
        look_.start(50);
    }
    QStringList answered; // the texts of the boxes answered
    QStringList covered;  // the texts of the boxes found covered
    bool impatient = false;

private:
    void look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            if (coveredByAWindowOnTop(box) && !impatient) {
                if (!covered.contains(box->text()))
                    covered << box->text();
                return;
            }
            answered << box->text();
            box->button(QMessageBox::Ok)->click();
            return;
        }
    }
    static bool coveredByAWindowOnTop(const QWidget* box)
    {
        for (const QWidget* w : QApplication::topLevelWidgets())
            if (w != box && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
                w->frameGeometry().intersects(box->frameGeometry()))
                return true;
        return false;
    }
    QTimer look_;
};

bool sameBytes(const QString& a, const QString& b)
{
    return qmtest::runProgram("cmp", {a, b}) == 0;
}

TEST_F(CatalogueSafetyTest, AnUnreadableEncryptedTableLeavesBothFilesByteIdentical)
{
    qmtest::DataFolder keep; // copies to compare with, outside the data folder
    for (bool wrongKey : {true, false}) {
        for (bool plainOlder : {false, true}) {
            SCOPED_TRACE(std::string(wrongKey ? "wrong key" : "flipped block") +
                         (plainOlder ? ", plain older" : ", no plain"));
            QFile::remove(file("MediaD.cds"));
            QFile::remove(file("MediaD.cds.enc"));
            encryptedRun({"/p/a.jpg", "/p/b.jpg"});
            // The catalogue's own table, decrypted by hand, then spoiled.
            encryption::TAESEncryption cipher;
            cipher.setKey(userKey());
            cipher.DecryptFileW(file("MediaD.cds.enc"), keep.file("real.cds"));
            QByteArray bad = wrongKey ? wrongKeyPassingPadding(keep.file("real.cds"))
                                      : qmtest::readAll(file("MediaD.cds.enc"));
            if (!wrongKey) {
                const qsizetype at = 16 + 16384 * 3 + 5; // garbles the data table's page
                bad[at] = char(bad[at] ^ 0x01);
            }
            data.write("MediaD.cds.enc", bad);
            if (plainOlder) {
                TClientDataSet older;
                catalogue::defineMediaItemTable(older);
                older.SetFileName(file("MediaD.cds"));
                older.CreateDataSet();
                addItems(older, {"/p/older.jpg"});
                older.Close();
                QFile f(file("MediaD.cds"));
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                f.setFileTime(QDateTime::currentDateTime().addDays(-1),
                              QFileDevice::FileModificationTime);
                QFile::copy(file("MediaD.cds"), keep.file("plain.cds"));
            }
            QFile::remove(keep.file("enc"));
            QFile::copy(file("MediaD.cds.enc"), keep.file("enc"));
            dialogs.script.calls.clear();

            TVimbrel1& m = start();
            EXPECT_FALSE(m.ClientDataSet1.Active());
            EXPECT_TRUE(m.ClientDataSet2.Active()); // the other tables still open
            ASSERT_FALSE(notices().isEmpty());
            EXPECT_TRUE(notices()[0].contains(file("MediaD.cds.enc")) &&
                        notices()[0].contains("could not be read"))
                << notices()[0].toStdString();
            stop();

            EXPECT_TRUE(sameBytes(file("MediaD.cds.enc"), keep.file("enc")));
            EXPECT_EQ(exists("MediaD.cds"), plainOlder);
            if (plainOlder) {
                EXPECT_TRUE(sameBytes(file("MediaD.cds"), keep.file("plain.cds")));
                EXPECT_TRUE(notices().last().contains(file("MediaD.cds") + ": its encrypted copy "
                                                                           "could not be read"))
                    << notices().last().toStdString();
            }
            EXPECT_TRUE(temporaries().isEmpty());
            QFile::remove(keep.file("plain.cds"));
        }
    }
}

// Bytes flipped inside a row's text pass every check of the table file; the tag beside the
// ".enc" shows them, and a tag that does not match is taken like a wrong key. A ".enc" without a
// tag (an older version's, openssl's) opens and gets one at exit.
TEST_F(CatalogueSafetyTest, AnEncryptedTableOpensOnlyWhenItsTagMatches)
{
    const QString enc = file("MediaD.cds.enc");
    const QString tag = encryption::tagPathOf(enc);
    const auto flipInsideARowsText = [&] {
        encryption::TAESEncryption cipher;
        cipher.setKey(userKey());
        cipher.DecryptFileW(enc, file("scratch"));
        const qsizetype text = qmtest::readAll(file("scratch")).indexOf(QByteArray(100, 'd'));
        QFile::remove(file("scratch"));
        ASSERT_GE(text, 0);
        // Flipping a byte of cipher block b garbles plain block b and flips one byte of b + 1:
        // both lie inside the text.
        const qsizetype block = text / 16 + 1;
        QByteArray bytes = qmtest::readAll(enc);
        bytes[16 + block * 16 + 3] = char(bytes[16 + block * 16 + 3] ^ 0x20);
        data.write("MediaD.cds.enc", bytes);
    };
    struct Case {
        const char* name;
        std::function<void()> spoil;
        bool opens;
    };
    const Case cases[] = {
        {"bytes flipped inside a row's text", flipInsideARowsText, false},
        {"no tag", [&] { QFile::remove(tag); }, true},
        {"the header table's tag",
         [&] {
             QFile::remove(tag);
             QFile::copy(file("MediaH.cds.enc.tag"), tag);
         },
         false},
        {"a damaged tag",
         [&] {
             QByteArray t = qmtest::readAll(tag);
             t[10] = t[10] == 'a' ? 'b' : 'a';
             data.write("MediaD.cds.enc.tag", t);
         },
         false},
        {"an empty tag", [&] { data.write("MediaD.cds.enc.tag", ""); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeCatalogue();
        encryptedRun({"/p/a.jpg", "/p/b.jpg"}, QString(150, QLatin1Char('d')));
        ASSERT_TRUE(QFileInfo::exists(tag));
        c.spoil();
        const QByteArray encBefore = qmtest::readAll(enc);
        const QByteArray tagBefore = QFileInfo::exists(tag) ? qmtest::readAll(tag) : QByteArray();
        dialogs.script.calls.clear();

        TVimbrel1& m = start();
        if (c.opens) {
            EXPECT_EQ(paths(m.ClientDataSet1), (QStringList{"/p/a.jpg", "/p/b.jpg"}));
            stop();
            EXPECT_TRUE(notices().isEmpty()) << notices().join("\n").toStdString();
            ASSERT_TRUE(QFileInfo::exists(tag));
            EXPECT_EQ(qmtest::readAll(tag), encryption::encryptedCopyTag(enc, userKey()) + '\n');
            EXPECT_EQ(paths(start().ClientDataSet1), (QStringList{"/p/a.jpg", "/p/b.jpg"}));
            stop();
            EXPECT_TRUE(notices().isEmpty()) << notices().join("\n").toStdString();
            continue;
        }
        EXPECT_FALSE(m.ClientDataSet1.Active());
        EXPECT_TRUE(m.ClientDataSet2.Active());
        ASSERT_FALSE(notices().isEmpty());
        EXPECT_TRUE(notices()[0].contains(enc) && notices()[0].contains("could not be read") &&
                    notices()[0].contains("does not match"))
            << notices()[0].toStdString();
        stop();
        EXPECT_EQ(qmtest::readAll(enc), encBefore);
        EXPECT_EQ(QFileInfo::exists(tag) ? qmtest::readAll(tag) : QByteArray(), tagBefore);
        EXPECT_FALSE(exists("MediaD.cds"));
        EXPECT_TRUE(keptCopies().isEmpty());
        EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(' ').toStdString();
    }
}

// A run killed after the new ".enc" (and perhaps its tag) was renamed into place but before the
// plain file was deleted leaves all three on disk. The next start loads the plain file as it
// is, keeps no plain copy aside, and its exit leaves the catalogue encrypted and whole.
TEST_F(CatalogueSafetyTest, AKillBeforeThePlainFileIsDeletedAtExitLosesNothing)
{
    const QString enc = file("MediaD.cds.enc");
    const QString tag = encryption::tagPathOf(enc);
    QDir().mkpath(file("at-kill"));
    for (bool firstEncryption : {true, false}) {
        for (bool tagRenamed : {false, true}) {
            SCOPED_TRACE(std::string(firstEncryption ? "first encryption" : "later encryption") +
                         (tagRenamed ? ", tag renamed" : ", tag not yet renamed"));
            removeCatalogue();
            QStringList rows{"/p/b.jpg"};
            if (!firstEncryption) {
                encryptedRun({"/p/a.jpg"});
                rows.prepend("/p/a.jpg");
            }
            TVimbrel1& m = start();
            m.Options().CHKENCRPT->setChecked(true);
            m.Options().OSaveBtn->click();
            addItems(m.ClientDataSet1, {"/p/b.jpg"});
            // Second names for the plain file and the old tag: what the exit writes into the
            // plain file shows through them, and they outlive its deletion.
            const QString plainAtKill = file("at-kill/MediaD.cds");
            const QString oldTag = file("at-kill/tag");
            QFile::remove(plainAtKill);
            QFile::remove(oldTag);
            ASSERT_EQ(::link(QFile::encodeName(file("MediaD.cds")).constData(),
                             QFile::encodeName(plainAtKill).constData()),
                      0);
            if (QFileInfo::exists(tag)) {
                ASSERT_EQ(::link(QFile::encodeName(tag).constData(),
                                 QFile::encodeName(oldTag).constData()),
                          0);
            }
            stop();
            ASSERT_TRUE(QFileInfo::exists(enc));
            ASSERT_FALSE(exists("MediaD.cds"));
            // The disk as the kill leaves it.
            ASSERT_TRUE(QFile::rename(plainAtKill, file("MediaD.cds")));
            if (!tagRenamed) {
                QFile::remove(tag);
                if (QFileInfo::exists(oldTag)) {
                    ASSERT_TRUE(QFile::rename(oldTag, tag));
                }
            }
            dialogs.script.calls.clear();

            EXPECT_EQ(paths(start().ClientDataSet1), rows);
            stop();
            EXPECT_TRUE(notices().isEmpty()) << notices().join("\n").toStdString();
            EXPECT_TRUE(keptCopies().isEmpty()) << keptCopies().join(' ').toStdString();
            EXPECT_FALSE(exists("MediaD.cds"));
            EXPECT_EQ(qmtest::readAll(tag), encryption::encryptedCopyTag(enc, userKey()) + '\n');
            EXPECT_EQ(paths(start().ClientDataSet1), rows);
            stop();
            EXPECT_TRUE(notices().isEmpty()) << notices().join("\n").toStdString();
        }
    }
}

TEST_F(CatalogueSafetyTest, EncryptionSwitchedOffAndOnAgainKeepsEveryRow)
{
    // 1: the box acts at once, so this exit encrypts though the options say "off".
    {
        TVimbrel1& m = start();
        m.Options().CHKENCRPT->setChecked(true);
        addItems(m.ClientDataSet1, {"/p/a.jpg", "/p/b.jpg"});
        stop();
        ASSERT_TRUE(exists("MediaD.cds.enc"));
        ASSERT_FALSE(exists("MediaD.cds"));
    }
    // 2: encryption is off, yet the only copy is opened; a row is added.
    {
        TVimbrel1& m = start();
        EXPECT_FALSE(m.state.options.ENCRPTDATA_FLG);
        EXPECT_EQ(paths(m.ClientDataSet1), (QStringList{"/p/a.jpg", "/p/b.jpg"}));
        addItems(m.ClientDataSet1, {"/p/c.jpg"});
        // 3: ticked and saved; this exit encrypts.
        m.Options().CHKENCRPT->setChecked(true);
        m.Options().OSaveBtn->click();
        stop();
        EXPECT_FALSE(exists("MediaD.cds"));
    }
    // 4: every row is there.
    TVimbrel1& m = start();
    EXPECT_TRUE(m.state.options.ENCRPTDATA_FLG);
    EXPECT_EQ(paths(m.ClientDataSet1), (QStringList{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}));
    stop();
    EXPECT_TRUE(notices().isEmpty()) << notices().join("\n").toStdString();
}

TEST_F(CatalogueSafetyTest, APlainTableNotFromTheEncryptedOneIsKeptAndBothNamed)
{
    encryptedRun({"/p/a.jpg"});
    {
        TClientDataSet other;
        catalogue::defineMediaItemTable(other);
        other.SetFileName(file("MediaD.cds"));
        other.CreateDataSet();
        addItems(other, {"/p/other.jpg"});
    }
    const QByteArray otherBytes = qmtest::readAll(file("MediaD.cds"));
    TVimbrel1& m = start();
    EXPECT_EQ(paths(m.ClientDataSet1), QStringList{"/p/a.jpg"});
    const QStringList kept = QDir(data.path()).entryList({"MediaD-kept-*.cds"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(qmtest::readAll(file(kept[0])), otherBytes);
    ASSERT_EQ(notices().size(), 1);
    for (const QString& name : {file("MediaD.cds"), file("MediaD.cds.enc"), file(kept[0])})
        EXPECT_TRUE(notices()[0].contains(name)) << notices()[0].toStdString();
    stop();
}

TEST_F(CatalogueSafetyTest, AKillDuringDecryptionLeavesNoPlaintextAfterTheNextStart)
{
    // Enough rows for several chunks of the cipher.
    QStringList items;
    for (int i = 0; i < 1500; ++i)
        items << QStringLiteral("/photos/%1.jpg").arg(i);
    encryptedRun(items, QString(120, QLatin1Char('d')));
    ASSERT_GT(QFileInfo(file("MediaD.cds.enc")).size(), 2 * 160000);

    const mode_t oldMask = ::umask(0); // the loosest umask: modes must not depend on it
    QProcess stall;
    stall.setWorkingDirectory(data.path());
    stall.start(QStringLiteral(QM_DECRYPT_STALL), {file("MediaD.cds")});
    ASSERT_TRUE(stall.waitForReadyRead(30000)) << stall.errorString().toStdString();
    EXPECT_EQ(stall.readAllStandardOutput().trimmed(), "stalled");
    const QStringList during = temporaries();
    ASSERT_EQ(during.size(), 1);
    EXPECT_EQ(modeOf(file(during[0])), mode_t(0600));
    stall.kill(); // SIGKILL
    ASSERT_TRUE(stall.waitForFinished(10000));
    EXPECT_EQ(temporaries(), during); // what a killed run leaves
    EXPECT_FALSE(exists("MediaD.cds"));

    TVimbrel1& m = start();
    ::umask(oldMask);
    EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(' ').toStdString();
    EXPECT_EQ(modeOf(file("MediaD.cds")), mode_t(0600));
    m.ClientDataSet1.SetFiltered(false);
    EXPECT_EQ(m.ClientDataSet1.RecordCount(), 1500);
    stop();
}

TEST_F(CatalogueSafetyTest, ASecondCopyOnTheSameDataFolderIsRefusedAndWritesNothing)
{
    // The first copy is another process holding the folder's lock.
    QProcess first;
    first.start("flock",
                {file(platform::os::FolderLock::kFileName), "sh", "-c", "echo held; exec cat"});
    ASSERT_TRUE(first.waitForReadyRead(10000));
    const QStringList before =
        QDir(data.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    TVimbrel1& m = start();
    EXPECT_TRUE(m.Refused());
    ASSERT_EQ(notices().size(), 1);
    EXPECT_TRUE(notices()[0].contains("Another copy of Quillmere is already using the data "
                                      "folder"))
        << notices()[0].toStdString();
    EXPECT_FALSE(m.ClientDataSet3.Active());
    stop();
    EXPECT_EQ(QDir(data.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              before);

    first.closeWriteChannel();
    ASSERT_TRUE(first.waitForFinished(10000));
    TVimbrel1& n = start();
    EXPECT_FALSE(n.Refused());
    EXPECT_TRUE(n.ClientDataSet3.Active());
    stop();
}

TEST_F(CatalogueSafetyTest, TheStartRemovesWhatAKilledRunLeftInEveryWorkingFolder)
{
    TVimbrel1& first = start();
    addItems(first.ClientDataSet1, {"/photos/1.jpg", "/photos/2.jpg", "/photos/3.jpg"});
    stop();
    // A change of two tables cut off by a kill: copies aside, a record, one table changed.
    const pid_t child = ::fork();
    if (child == 0) {
        auto* change =
            new platform::os::FileSetChange(data.path(), {file("MediaD.cds"), file("MediaH.cds")});
        (void)change; // killed: never committed, never destroyed
        TClientDataSet items;
        catalogue::defineMediaItemTable(items);
        items.SetFileName(file("MediaD.cds"));
        items.Open();
        addItems(items, {"/photos/4.jpg"});
        items.Close();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(exists(platform::os::kChangeRecordName));
    {
        TClientDataSet changed;
        catalogue::defineMediaItemTable(changed);
        changed.SetFileName(file("MediaD.cds"));
        changed.Open();
        ASSERT_EQ(changed.RecordCount(), 4);
    }

    const QString hex = ".0a1b2c3d4e5f.tmp";
    const QStringList left = {
        ".MediaD.cds.restore.tmp",                           // a restore, by earlier versions
        ".MediaD.cds" + hex,                                 // a restore or a table write
        "SlideShow/.SlideShows.cds" + hex + "-journal",      // a table write's journal
        "EMailAttm/.photo.jpg" + hex,                        // an attachment being saved
        "DownldFiles/.beach.jpg" + hex,                      // a download
        "Temp/.message" + hex + "/a.jpg",                    // a message being sent
        "ImportFiles/PKG1/.unpack-Ab12Cd/PKG1_ALBHDR.cds",   // an unpack, by earlier versions
        "ImportFiles/.PKG2" + hex + "/PKG2_ALBHDR.cds",      // an unpack
        "ImportFiles/.received/.received-Xy12Zw",            // a stream, by earlier versions
        "ImportFiles/.received/.received" + hex,             // a stream
        "ImportFiles/.show-Qw12Er/TransferSLS.cds",          // a show merge, by earlier versions
        "ImportFiles/.show" + hex + "/TransferSLS.cds",      // a show merge
        "ImportFiles/Shows/.Trip-0a1b2c3d" + hex + "/a.mp3", // a show's folder set aside
        "ExportFiles/PKG3/.PKG3.Zip" + hex + ".Ab12Cd",      // a zip being written
    };
    const QStringList kept = {
        "EMailAttm/.notes.tmp",          "EMailAttm/photo.jpg" + hex,
        "DownldFiles/.beach.backup.tmp", "DownldFiles/.beach.jpg.0a1b.tmpx",
        "ImportFiles/.unpack-old",       "ImportFiles/PKG4/PKG4_ALBHDR.cds",
        "ExportFiles/PKG3/PKG3.Zip",
        "Pictures/.a.jpg" + hex, // not a working folder: the user's own
    };
    for (const QString& name : left + kept)
        data.write(name, "bytes");
    data.write("ImportFiles/PKG1.Zip", "a received package");
    QDir().mkpath(file("ImportFiles/Empty"));

    TVimbrel1& m = start();
    for (const QString& name : left)
        EXPECT_FALSE(exists(name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(exists(name)) << name.toStdString();
    // A package folder that held only a cut-off unpack is gone, so Open unpacks the zip again.
    EXPECT_FALSE(exists("ImportFiles/PKG1"));
    EXPECT_TRUE(exists("ImportFiles/PKG1.Zip"));
    EXPECT_TRUE(exists("ImportFiles/Empty"));
    // The cut-off change was undone: the tables are as before it.
    EXPECT_FALSE(exists(platform::os::kChangeRecordName));
    m.ClientDataSet1.SetFiltered(false);
    EXPECT_EQ(m.ClientDataSet1.RecordCount(), 3);
    stop();
}

// The data folder itself may hold many thousand files: its own temporaries are looked for on a
// thread beside the start, the working folders' before the start goes on. A temporary this run
// has made meanwhile stays.
TEST_F(CatalogueSafetyTest, TheDataFolderItselfIsSweptBesideTheStart)
{
    const QString hex = ".0a1b2c3d4e5f.tmp";
    data.write(".MediaD.cds" + hex, "plain rows of a killed run");
    data.write("DownldFiles/.beach.jpg" + hex, "bytes");
    const platform::os::MadeNamesKept meanwhile; // this run, at work while the sweep runs
    const QString ours = platform::os::temporaryPathFor(file("MediaH.cds"));
    data.write(QFileInfo(ours).fileName(), "this run's");
    data.write(QFileInfo(ours).fileName() + "-journal", "this run's journal");

    platform::os::FolderLock lock;
    std::jthread sweep;
    ASSERT_EQ(catalogue::claimDataFolder(lock, data.path(), &sweep), QString());
    EXPECT_FALSE(exists("DownldFiles/.beach.jpg" + hex));
    sweep.join();
    EXPECT_FALSE(exists(".MediaD.cds" + hex));
    EXPECT_TRUE(QFileInfo::exists(ours));
    EXPECT_TRUE(QFileInfo::exists(ours + "-journal"));
}

TEST_F(CatalogueSafetyTest, ALinkedTableFileIsRefusedAndNeverDeleted)
{
    QDir().mkpath(file("elsewhere"));
    const QString target = file("elsewhere/MediaD.cds");
    {
        TClientDataSet real;
        catalogue::defineMediaItemTable(real);
        real.SetFileName(target);
        real.CreateDataSet();
        addItems(real, {"/p/a.jpg"});
    }
    const QByteArray targetBytes = qmtest::readAll(target);
    ASSERT_TRUE(QFile::link(target, file("MediaD.cds")));

    TVimbrel1& m = start();
    EXPECT_FALSE(m.ClientDataSet1.Active());
    ASSERT_FALSE(notices().isEmpty());
    EXPECT_TRUE(notices()[0].contains(file("MediaD.cds")) && notices()[0].contains("symbolic link"))
        << notices()[0].toStdString();
    m.Options().CHKENCRPT->setChecked(true);
    stop();
    EXPECT_TRUE(QFileInfo(file("MediaD.cds")).isSymLink());
    EXPECT_FALSE(exists("MediaD.cds.enc"));
    EXPECT_EQ(qmtest::readAll(target), targetBytes);
}

TEST_F(CatalogueSafetyTest, ATableThatCannotBeClosedAtExitStaysPlainAndIsNamed)
{
    TVimbrel1& m = start();
    m.Options().CHKENCRPT->setChecked(true);
    addItems(m.ClientDataSet1, {"/p/a.jpg"});
    TClientDataSet& headers = m.ClientDataSet2;
    const auto addHeader = [&](const QString& list) {
        headers.Append();
        headers.FieldByName("MediaType").SetAsString("P");
        headers.FieldByName("MediaList").SetAsString(list);
        headers.Post();
    };
    addHeader("Holiday");
    headers.SaveToFile();
    addHeader("Unsaved");
    // Its next save cannot make its journal.
    ASSERT_TRUE(QDir().mkdir(file("MediaH.cds-journal")));
    stop();

    EXPECT_TRUE(exists("MediaD.cds.enc"));
    EXPECT_FALSE(exists("MediaD.cds"));
    EXPECT_TRUE(exists("MediaH.cds"));
    EXPECT_FALSE(exists("MediaH.cds.enc"));
    const QString all = notices().join("\n");
    EXPECT_TRUE(all.contains(file("MediaH.cds") + ": it could not be closed")) << all.toStdString();
    EXPECT_FALSE(all.contains(file("MediaD.cds") + ":")) << all.toStdString();
}

// An item table that no key opens beside an older plain one: a notice at start, the
// getting-started window, and a notice when the main window closes. Closing the main window
// (its close button) ends the program, with every message seen and answered on the way.
TEST_F(CatalogueSafetyTest, ClosingTheMainWindowEndsTheProgramAfterANoticeAtStart)
{
    encryptedRun({"/p/a.jpg"});
    data.write("MediaD.cds.enc", QByteArray(8192, 'x'));
    {
        TClientDataSet older;
        catalogue::defineMediaItemTable(older);
        older.SetFileName(file("MediaD.cds"));
        older.CreateDataSet();
        addItems(older, {"/p/older.jpg"});
    }
    QFile plain(file("MediaD.cds"));
    ASSERT_TRUE(plain.open(QIODevice::ReadWrite));
    plain.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
    plain.close();

    Person person;
    platform::ui::setDialogs(nullptr); // the real message boxes, for the person to answer
    windows = std::make_unique<AppWindows>();
    ASSERT_FALSE(windows->startFailed());
    ASSERT_EQ(person.answered.size(), 1);
    EXPECT_TRUE(person.answered[0].contains("could not be read"))
        << person.answered[0].toStdString();
    windows->showMain(*qApp);
    ASSERT_TRUE(QTest::qWaitFor([] { return QuikStart1 && QuikStart1->isVisible(); }));
    QTimer::singleShot(200, Vimbrel1, [] { Vimbrel1->windowHandle()->close(); });
    bool ended = true;
    QTimer::singleShot(20000, &person, [&] {
        ended = false;
        person.impatient = true;
    });
    QApplication::exec();
    platform::ui::setDialogs(&dialogs.script);

    EXPECT_TRUE(ended) << "still running after the main window closed";
    EXPECT_TRUE(person.covered.isEmpty()) << person.covered.join("\n").toStdString();
    ASSERT_EQ(person.answered.size(), 2);
    EXPECT_TRUE(person.answered[1].contains(file("MediaD.cds") + ": its encrypted copy"))
        << person.answered[1].toStdString();
    EXPECT_FALSE(QuikStart1->isVisible());
}

} // namespace
