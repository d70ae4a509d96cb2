// The catalogue's encrypted tables through full starts and exits of the main window over a
// temporary data folder: nothing a run cannot prove is ever written over, no plaintext left
// behind, one copy per data folder.

#include "AppFixture.h"
#include "app/OptionsTab.h"
#include "app/Tabs.h"
#include "app/VimbrelM.h"
#include "app/help/QuikStart.h"
#include "catalogue/tables/MediaTables.h"
#include "encryption/AESObj.h"
#include "encryption/CatalogueKey.h"
#include "encryption/UserCatalogueKeyring.h"
#include "platform/os/FolderLock.h"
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
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <sys/stat.h>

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
    ASSERT_TRUE(QuikStart1->isVisible());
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
