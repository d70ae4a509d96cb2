// Two Share tabs on their own data folders finding each other on 127.0.0.1, and what a
// received stream does to the tab.

#include "sharing/PeersPanel.h"
#include "catalogue/copies/CopyTables.h"
#include "catalogue/tables/MediaTables.h"
#include "catalogue/tables/ShowTables.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/keychain/SecretStore.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/ImageView.h"
#include "sharing/ShareTab.h"
#include "support/DamagedPictures.h"
#include "support/FakeMainServices.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

using platform::TClientDataSet;

using FakeMain = qmtest::FakeMainServices;

// A keychain kept in a map, so each Copy has its own passwords and the system's keyring stays out
// of the tests. Storing again under equal attributes replaces the earlier secret.
class MemorySecrets : public platform::keychain::SecretStore {
public:
    std::optional<QByteArray> lookup(const platform::keychain::Attributes& a) override
    {
        // An absent entry gives nullopt, which a caller can tell apart from a stored empty secret.
        return kept.contains(key(a)) ? std::optional<QByteArray>(kept.value(key(a))) : std::nullopt;
    }
    void store(const QString&, const platform::keychain::Attributes& a,
               const QByteArray& s) override
    {
        kept[key(a)] = s;
    }
    bool remove(const platform::keychain::Attributes& a) override
    {
        return kept.remove(key(a)) > 0;
    }
    QString where() const override { return "memory"; }
    QMap<QString, QByteArray> kept;
    // Flattens a whole attribute set into one map key: names a and b with values 1 and 2 give
    // "a|b=1|2". Two sets therefore meet in the same entry only when names and values both agree.
    static QString key(const platform::keychain::Attributes& a)
    {
        return QStringList(a.keys()).join('|') + '=' + QStringList(a.values()).join('|');
    }
};

// Binding to port 0 lets the system choose a free number. The socket closes on return, which
// leaves that number for the panel to bind later.
quint16 freeUdpPort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

// One complete copy of the program's sharing side, with its own folder, tables, secrets and UDP
// port, so that two can run in one process. The order of the members matters: tab comes after the
// tables, copies and secrets whose addresses it is given, so it is destroyed before them, and
// folder, being first, goes last.
struct Copy {
    qmtest::DataFolder folder;
    catalogue::SharedState state;
    FakeMain main;
    TClientDataSet items, headers, slides, sounds, showHeaders;
    catalogue::copies::CopyTables copies;
    MemorySecrets secrets;
    std::unique_ptr<sharing::ShareTab> tab;
    quint16 port = freeUdpPort();

    explicit Copy(const QString& user)
    {
        state.paths.ROOTPATH = folder.path();
        state.paths.EXPORT_FOLDER = folder.file("ExportFiles/");
        state.paths.SAVETOTRAN_FOLDER = folder.file("ImportFiles/");
        QDir().mkpath(state.paths.EXPORT_FOLDER);
        QDir().mkpath(state.paths.SAVETOTRAN_FOLDER);
        state.mail.WKUSER = user;
        open(items, catalogue::defineMediaItemTable, "MediaD.cds");
        open(headers, catalogue::defineMediaHeaderTable, "MediaH.cds");
        open(slides, catalogue::defineSlideTable, "SlideShows.cds");
        open(sounds, catalogue::defineSoundTable, "SlideShowsAUD.cds");
        open(showHeaders, catalogue::defineShowHeaderTable, "SlideShowsHDR.cds");
        tab = std::make_unique<sharing::ShareTab>(state, main, items, headers);
        sharing::PeersLinks links;
        links.copies = &copies;
        links.slides = &slides;
        links.sounds = &sounds;
        links.showHeaders = &showHeaders;
        // The show tables stay as open() made them for as long as the Copy lives, so there is
        // nothing to open, close or show again here.
        links.openShowTables = [] {};
        links.closeShowTables = [] {};
        links.reopenShowTablesIfShown = [] {};
        peers().attach(links);
        peers().Secrets = &secrets;
    }
    // Gives a table its fields, then its file, then creates it empty and saves it. The fields must
    // be defined before CreateDataSet, and the name set before SaveToFile, which is given no path
    // of its own. The saved file lets a test compare its bytes before and after.
    void open(TClientDataSet& t, void (*define)(TClientDataSet&), const char* name)
    {
        define(t);
        t.SetFileName(folder.file(name));
        t.CreateDataSet();
        t.SaveToFile();
    }
    sharing::PeersPanel& peers() { return *tab->Peers; }
    // Points this copy's discovery at the other one's port and sets the pairing password through
    // the panel's own controls. Multicast is off and the one target is on loopback, so tests
    // running side by side do not find each other. It sets up one direction only: a test calls it
    // on both copies, and before either connects.
    void lookAt(const Copy& other, const QString& password = "shared secret 1")
    {
        auto& s = peers().Settings;
        s.multicast = false;
        s.discoveryPort = port;
        s.discoveryTimeoutMs = 400;
        s.listenAddress = QHostAddress::LocalHost;
        s.targets = {{QHostAddress::LocalHost, other.port}};
        peers().PairingPasswordEdit->setText(password);
        peers().SetPasswordBtn->click();
    }
};

// Runs the event loop until done() holds, for at most 15 seconds. Both copies live in this thread,
// so a plain sleep would stop the very sockets and timers being waited for.
bool waitFor(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 15000);
}

TEST(PeersPanel, AlbumModeFindsTheOtherCopyAndAnAlbumArrivesAfterYes)
{
    platform::ui::ScopedDialogs dialogs;
    Copy a("7"), b("7"); // both drew the same user number
    a.lookAt(b);
    b.lookAt(a);
    b.peers().RDVIMBREL->setChecked(true);
    a.peers().RDVIMBREL->setChecked(true);
    // Each side fills its list by itself, so one list being ready says nothing about the other.
    ASSERT_TRUE(waitFor(
        [&] { return a.peers().CMBUSERS->count() == 1 && b.peers().CMBUSERS->count() == 1; }));
    // Both copies are user 7, so the name a lists is the same as its own would be. It still has to
    // list b and not take it for itself.
    EXPECT_EQ(a.peers().CMBUSERS->currentText(), "Vimbrel8App1:7");
    // Of these two buttons, album mode with a peer listed enables only the album one.
    EXPECT_TRUE(a.peers().CAddAlbBtn->isEnabled());
    EXPECT_FALSE(a.peers().TSSendBtn->isEnabled());
    EXPECT_TRUE(a.state.mail.WKCONNECTED_FLG);

    for (const char* name : {"one.jpg", "two.jpg"}) {
        a.items.Append();
        a.items.FieldByName("MediaList").SetAsString("Trip");
        a.items.FieldByName("RecordType").SetAsString("P");
        a.items.FieldByName("Name").SetAsString(name);
        a.items.FieldByName("Path").SetAsString(QString("/photos/") + name);
        a.items.Post();
    }
    // The entry has to equal the rows' MediaList value, since that text is what ties the two
    // photos to the chosen album.
    a.tab->CMBALBUMS->addItem("Trip");
    a.tab->CMBALBUMS->setCurrentIndex(0);
    // The answer is queued before the click because the question comes up while waitFor runs the
    // event loop, when the test can no longer step in.
    dialogs.script.answers.push_back(platform::ui::Answer::Yes);
    a.peers().CAddAlbBtn->click();
    ASSERT_TRUE(waitFor([&] { return b.items.RecordCount() == 2; }));
    EXPECT_EQ(b.headers.RecordCount(), 1);
    // FakeMainServices counts BldTileList2H and BldTileList2D in one number, so this checks their
    // sum and not which of them ran.
    EXPECT_EQ(b.main.rebuilt, 2);
    ASSERT_FALSE(dialogs.script.calls.empty());
    // The question quotes the stream's name as it came: the kind letter A, the album Trip, the
    // separator ^|^ and the sender's name.
    EXPECT_EQ(
        dialogs.script.calls.back().text,
        "Do You want to Add this Photo Album or Slide Show ATrip^|^Vimbrel8App1:7 just Sent ?");
}

TEST(PeersPanel, AWrongPasswordListsNobody)
{
    platform::ui::ScopedDialogs dialogs;
    Copy a("1"), b("2");
    a.lookAt(b, "shared secret 1");
    b.lookAt(a, "another secret");
    b.peers().ConnectBtn->click();
    a.peers().ConnectBtn->click();
    // The spy may be made after the clicks because the other side's replies are handled in the
    // event loop, which next runs inside wait(). Anything that processes events between the click
    // and this line could let the signal pass unseen.
    QSignalSpy failed(a.peers().TethMangr1.get(), &platform::tether::TetherManager::PairingFailed);
    ASSERT_TRUE(failed.wait(15000));
    EXPECT_EQ(a.peers().CMBUSERS->count(), 0);
    EXPECT_FALSE(a.peers().TSSendBtn->isEnabled());
    // Both sides are told, in their status line, that pairing failed and why.
    const QRegularExpression told(
        "^Pairing with 127\\.0\\.0\\.1 failed: (the pairing password does not match|the other "
        "side refused the pairing password)\\.$");
    // Either reason is accepted on either side, as the side that finds the mismatch and the side
    // that is refused word it differently.
    for (Copy* copy : {&a, &b}) {
        ASSERT_TRUE(waitFor([&] { return !copy->main.status.isEmpty(); }));
        EXPECT_TRUE(told.match(copy->main.status).hasMatch()) << copy->main.status.toStdString();
    }
}

TEST(PeersPanel, AManagerOfAnotherTextIsNeverPaired)
{
    platform::ui::ScopedDialogs dialogs;
    Copy a("1"), b("2");
    a.lookAt(b);
    b.lookAt(a);
    b.peers().ConnectBtn->click();
    // The passwords agree in this test, so the differing Text is what must keep the two apart. It
    // is changed before a connects, so that a's discovery already meets the new text.
    b.peers().TethMangr1->Text = "Scrivlet";
    a.peers().ConnectBtn->click();
    QSignalSpy ended(a.peers().TethMangr1.get(),
                     &platform::tether::TetherManager::EndManagersDiscovery);
    ASSERT_TRUE(ended.wait(15000));
    // Discovery has to have found b. Without this check the empty lists below would also pass if b
    // had never answered.
    ASSERT_EQ(ended[0][0].value<QList<platform::tether::ManagerInfo>>().size(), 1);
    // A pairing that must not happen gives no signal to wait for, so a wrong one gets a little
    // time to show itself.
    QTest::qWait(300);
    EXPECT_TRUE(a.peers().TethMangr1->PairedManagers().isEmpty());
    EXPECT_EQ(a.peers().CMBUSERS->count(), 0);
}

TEST(PeersPanel, WhatArrivesIsDispatchedByNameAndBadInputChangesNothing)
{
    platform::ui::ScopedDialogs dialogs;
    Copy b("2");
    // A known picture and text are put in place first, so that any change made by a refused stream
    // shows up.
    QImage shown(4, 4, QImage::Format_RGB32);
    shown.fill(Qt::red);
    b.tab->Image14->setImage(shown);
    b.tab->Edit4->setText("earlier");
    const auto before = qmtest::readAll(b.folder.file("MediaD.cds"));
    const QString big = b.folder.file("big");
    {
        // One byte over 64 MiB: 64 << 20 is 67108864, and the file gets 67108865. Growing it with
        // resize() avoids building that content in memory, and the enclosing block closes it
        // before the panel is handed its path.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize((qint64(64) << 20) + 1));
    }
    // The names differ in their leading word, and the last one carries the kind letter X after
    // File. Each case has a real file behind it, because its removal is checked too.
    const std::vector<std::pair<QString, QString>> cases{
        {"MediaSomething", b.folder.write("m", "x")},
        {"Unknown", b.folder.write("u", "x")},
        {"PictureVimbrel8App1:2|a.jpg", b.folder.write("g", "not a picture")},
        {"PictureVimbrel8App1:2|big.png", big},
        {"FileXodd^|^p", b.folder.write("x", "x")},
    };
    for (const auto& [name, file] : cases) {
        // The handler is called directly, without a network, so that names the panel itself might
        // not send can be tried. It has to remove the file it is handed even when it takes nothing
        // from it.
        b.peers().TetheringAppProfile1ResourceReceived(name, file);
        EXPECT_EQ(b.tab->Image14->image(), shown) << name.toStdString();
        EXPECT_EQ(b.tab->Edit4->text(), "earlier") << name.toStdString();
        EXPECT_FALSE(QFile::exists(file)) << name.toStdString();
    }
    // Comparing the bytes also catches a table that was saved again with the same number of rows.
    EXPECT_EQ(qmtest::readAll(b.folder.file("MediaD.cds")), before);
    EXPECT_EQ(b.items.RecordCount(), 0);
    EXPECT_EQ(dialogs.script.notices().size(), 1); // the unknown kind letter, reported

    // A good picture after all the refused ones shows that the handler still takes what it should.
    // Its size differs from the 4 x 4 one, so the two cannot be confused.
    QImage sent(6, 5, QImage::Format_RGB32);
    sent.fill(Qt::blue);
    const QString png = b.folder.file("p.png");
    ASSERT_TRUE(sent.save(png));
    b.peers().TetheringAppProfile1ResourceReceived("PictureVimbrel8App1:2|p.png", png);
    EXPECT_EQ(b.tab->Image14->image().size(), QSize(6, 5));
    // The text belonged to the earlier picture and must not stay beside the new one.
    EXPECT_EQ(b.tab->Edit4->text(), "");
}

// A photo cut off on its way, or whose header lies about its size, is not taken as if whole;
// the status line says why.
TEST(PeersPanel, ADamagedPictureIsNotTakenAndTheStatusLineSaysWhy)
{
    platform::ui::ScopedDialogs dialogs;
    Copy b("2");
    QImage shown(4, 4, QImage::Format_RGB32);
    shown.fill(Qt::red);
    b.tab->Image14->setImage(shown);
    b.tab->Edit4->setText("earlier");
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // The second reason stops before the closing bracket, so whatever the message says after the
    // pixel count is left open. At 4 bytes a pixel, 65000 x 65000 would need about 16.9 GB,
    // although the file holds just 64 x 64.
    const Case cases[] = {
        {"cut.jpg", qmtest::cutJpeg(), "only part of the picture could be read"},
        {"lying.jpg", qmtest::lyingJpeg(), "too large (65000 x 65000 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases expect the same opening words, so a message left from the first could
        // otherwise let the second pass.
        b.main.status.clear();
        const QString spooled = b.folder.write(c.name, c.bytes);
        b.peers().TetheringAppProfile1ResourceReceived(
            QStringLiteral("PictureGlimmoraApp1:7|") + c.name, spooled);
        EXPECT_EQ(b.tab->Image14->image(), shown);
        EXPECT_EQ(b.tab->Edit4->text(), "earlier");
        EXPECT_FALSE(QFile::exists(spooled));
        EXPECT_TRUE(b.main.status.contains("A received photo was not taken"))
            << b.main.status.toStdString();
        EXPECT_TRUE(b.main.status.contains(c.reason)) << b.main.status.toStdString();
    }
    EXPECT_TRUE(dialogs.script.notices().isEmpty()); // receiving never stops the user
}

} // namespace

namespace {

// Pictures of both Share tabs after an album went from one copy to the other, for a person to
// look at: written only when QM_SCREENSHOT_DIR names a folder.
TEST(PeersPanel, Screenshots)
{
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    platform::ui::ScopedDialogs dialogs;
    Copy a("12"), b("85");
    a.lookAt(b);
    b.lookAt(a);
    b.peers().RDVIMBREL->setChecked(true);
    a.peers().RDVIMBREL->setChecked(true);
    ASSERT_TRUE(waitFor(
        [&] { return a.peers().CMBUSERS->count() == 1 && b.peers().CMBUSERS->count() == 1; }));
    const QStringList photos{"/usr/share/wallpapers/Autumn/contents/images/1920x1080.jpg",
                             "/usr/share/wallpapers/BytheWater/contents/images/1920x1080.jpg"};
    for (const QString& path : photos) {
        a.items.Append();
        a.items.FieldByName("MediaList").SetAsString("Autumn walk");
        a.items.FieldByName("RecordType").SetAsString("P");
        // Takes the third folder name from the end: ".../wallpapers/Autumn/contents/images" gives
        // "Autumn". The file names themselves are both 1920x1080.jpg and would not tell the photos
        // apart.
        a.items.FieldByName("Name").SetAsString(QFileInfo(path).dir().path().section('/', -3, -3));
        a.items.FieldByName("Path").SetAsString(path);
        // Scaling keeps the proportions, so a 1920 x 1080 photo is stored as 1024 x 576.
        a.items.FieldByName("Image").SetAsImage(QImage(path).scaledToWidth(1024));
        a.items.Post();
    }
    // An empty combo box makes its first added item the current one, so the album is already
    // chosen when the button is clicked.
    a.tab->CMBALBUMS->addItem("Autumn walk");
    a.tab->Image13->setImage(QImage(photos[0]));
    a.tab->Edit13C->setText(photos[0]);
    b.tab->CMBALBUMS->addItem("Autumn walk");
    dialogs.script.answers.push_back(platform::ui::Answer::Yes);
    a.peers().CAddAlbBtn->click();
    ASSERT_TRUE(waitFor([&] { return b.items.RecordCount() == 2; }));
    // The first received row is put on show by hand, so that the receiver's picture has a photo
    // and its path in it.
    b.items.First();
    b.tab->Image14->setImage(b.items.FieldByName("Image").AsImage());
    b.tab->Edit4->setText(b.items.FieldByName("Path").AsString());
    for (const auto& [copy, name] :
         {std::pair{&a, "share-sender.png"}, std::pair{&b, "share-receiver.png"}}) {
        copy->tab->resize(1100, 700);
        copy->tab->show();
        // Gives the window time to lay itself out and paint before it is grabbed.
        QTest::qWait(200);
        EXPECT_TRUE(copy->tab->grab().save(QDir(out).filePath(name)));
    }
}

} // namespace
