// Managers on 127.0.0.1 finding, pairing and streaming to each other through real TLS.

#include "platform/tether/Tether.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace platform::tether;

namespace {

// Runs several tether managers in one process and lets them find, pair with and send streams to
// each other over loopback. add() starts a peer with its own folders and discovery port, infoOf()
// gives the details a search would have found, and pair() connects two peers and waits until both
// have heard of a profile. The tests then watch the managers' signals with spies, which are
// created before the action that sets them off. Refusals, a lost peer, simultaneous pairing, a
// recording relay and the stored key are covered as well. The multicast test builds its managers
// itself and needs a special environment.
const QString kPassword = QStringLiteral("correct horse battery");

// Binding to port 0 lets the system choose an unused port. The socket closes on return, which
// frees the number for the manager that is given it.
quint16 freeUdpPort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

// Members are destroyed in reverse order, so the manager stops before the folder with its key and
// received files goes.
struct Peer {
    std::unique_ptr<qmtest::DataFolder> folder = std::make_unique<qmtest::DataFolder>();
    std::unique_ptr<TetherManager> manager;
    quint16 port = 0;
};

class Tether : public ::testing::Test {
protected:
    // Starts a manager on loopback with multicast off, so it can find others only through the
    // targets given. Text, profile and password are set before Start(). The default cap is 1 GiB,
    // and a test that needs a refusal passes a smaller one.
    Peer& add(const QString& profile, const QString& password = kPassword,
              qint64 cap = qint64(1) << 30, QList<Target> targets = {})
    {
        Peer& p = peers_.emplace_back();
        TetherSettings s;
        s.multicast = false;
        s.targets = targets;
        s.discoveryPort = p.port = freeUdpPort();
        s.discoveryTimeoutMs = 400;
        s.listenAddress = QHostAddress::LocalHost;
        s.identityFolder = p.folder->file("identity");
        s.spoolFolder = p.folder->file("spool");
        s.maxResourceBytes = cap;
        p.manager = std::make_unique<TetherManager>(s);
        p.manager->Text = "Glimmora";
        p.manager->SetProfileText(profile);
        p.manager->SetPairingPassword(password);
        p.manager->Start();
        return p;
    }

    // Pairs a with b and waits for both to know the other's profile.
    bool pair(Peer& a, const ManagerInfo& b, Peer& bPeer)
    {
        // Both spies exist before pairing starts, so an early signal is counted.
        // QSignalSpy::wait() waits for a further signal, which is why the count is looked at
        // first.
        QSignalSpy aProfiles(a.manager.get(), &TetherManager::EndProfilesDiscovery);
        QSignalSpy bProfiles(bPeer.manager.get(), &TetherManager::EndProfilesDiscovery);
        a.manager->PairManager(b);
        return (aProfiles.count() > 0 || aProfiles.wait(10000)) &&
               (bProfiles.count() > 0 || bProfiles.wait(10000));
    }

    // Builds by hand what discovery would return, fingerprint included, so pairing tests need no
    // search first.
    ManagerInfo infoOf(Peer& p)
    {
        return ManagerInfo{p.manager->Id(), p.manager->Text, QHostAddress::LocalHost,
                           p.manager->StreamPort(), p.manager->Fingerprint()};
    }

    // A deque keeps references to its elements valid when more are added at the end. Tests hold
    // several Peer references while calling add() again, which a vector could break by moving its
    // elements.
    std::deque<Peer> peers_;
};

TEST_F(Tether, PairedPeersSeeEachOthersProfileAndAStreamArrivesWhole)
{
    Peer& a = add("Vimbrel8App1:17");
    Peer& b = add("Vimbrel8App1:99");
    ASSERT_TRUE(pair(a, infoOf(b), b));
    ASSERT_EQ(a.manager->RemoteProfiles().size(), 1);
    EXPECT_EQ(a.manager->RemoteProfiles()[0].text, "Vimbrel8App1:99");
    EXPECT_EQ(b.manager->RemoteProfiles()[0].text, "Vimbrel8App1:17");
    EXPECT_EQ(a.manager->PairedManagers()[0].text, "Glimmora");

    // 3145745 bytes, a length that is no multiple of a round block size, so a lost or padded tail
    // would show. The byte pattern repeats after 256 bytes, which also reveals pieces that are
    // shifted by less.
    QByteArray payload(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7);
    QSignalSpy got(b.manager.get(), &TetherManager::ResourceReceived);
    const ProfileInfo to = a.manager->RemoteProfiles()[0];
    EXPECT_TRUE(a.manager->Connect(to));
    ASSERT_TRUE(a.manager->SendStream(to, "FileAHoliday^|^Vimbrel8App1:99", payload));
    ASSERT_TRUE(got.wait(10000));
    // The name arrives exactly as sent, separators included. The second signal argument is the
    // path of a file holding the payload.
    EXPECT_EQ(got[0][0].toString(), "FileAHoliday^|^Vimbrel8App1:99");
    EXPECT_EQ(qmtest::readAll(got[0][1].toString()), payload);
}

TEST_F(Tether, DiscoveryReportsEveryManagerThatAnswersWithItsText)
{
    Peer& b = add("GlimmoraApp1:1");
    Peer& c = add("GlimmoraApp1:2");
    // Changed after the manager has started, so its answers must use the present text.
    c.manager->Text = "Scrivlet";
    // The searching peer is added last because its targets need the ports of the other two.
    Peer& a = add("GlimmoraApp1:3", kPassword, qint64(1) << 30,
                  {{QHostAddress::LocalHost, b.port}, {QHostAddress::LocalHost, c.port}});
    QSignalSpy end(a.manager.get(), &TetherManager::EndManagersDiscovery);
    a.manager->DiscoverManagers();
    ASSERT_TRUE(end.wait(5000));
    QStringList found;
    for (const ManagerInfo& m : end[0][0].value<QList<ManagerInfo>>()) {
        found << m.text;
        EXPECT_EQ(m.port, (m.text == "Glimmora" ? b : c).manager->StreamPort());
        EXPECT_EQ(m.fingerprint, (m.text == "Glimmora" ? b : c).manager->Fingerprint());
    }
    // The order of the answers is not fixed, so the names are sorted before comparing.
    found.sort();
    EXPECT_EQ(found, QStringList({"Glimmora", "Scrivlet"}));
}

TEST_F(Tether, AWrongPasswordPairsWithNobodyAndDeliversNothing)
{
    Peer& a = add("Vimbrel8App1:5", "wrong password!");
    Peer& b = add("Vimbrel8App1:6");
    QSignalSpy failed(a.manager.get(), &TetherManager::PairingFailed);
    QSignalSpy bFailed(b.manager.get(), &TetherManager::PairingFailed);
    QSignalSpy got(b.manager.get(), &TetherManager::ResourceReceived);
    a.manager->PairManager(infoOf(b));
    ASSERT_TRUE(failed.wait(10000));
    // The two failures may be reported in either order, so b's may already have been counted.
    EXPECT_TRUE(bFailed.count() > 0 || bFailed.wait(5000));
    // Each side says why, and where the other side is.
    EXPECT_EQ(failed[0][1].toString(), "the other side refused the pairing password");
    EXPECT_EQ(QHostAddress(failed[0][2].toString()), QHostAddress(QHostAddress::LocalHost));
    ASSERT_FALSE(bFailed.isEmpty());
    EXPECT_EQ(bFailed[0][1].toString(), "the pairing password does not match");
    // Compared as IPv4 numbers, so that an address written in IPv4-mapped IPv6 form also matches.
    EXPECT_EQ(QHostAddress(bFailed[0][2].toString()).toIPv4Address(),
              QHostAddress(QHostAddress::LocalHost).toIPv4Address());
    EXPECT_TRUE(a.manager->PairedManagers().isEmpty());
    EXPECT_TRUE(b.manager->PairedManagers().isEmpty());
    // Without a pairing the call returns false at once, and b must receive nothing.
    EXPECT_FALSE(a.manager->SendStream(ProfileInfo{b.manager->Id(), "Vimbrel8App1:6"}, "Picture",
                                       QByteArray("x")));
    EXPECT_EQ(got.count(), 0);
}

TEST_F(Tether, APasswordShorterThanEightCharactersPairsWithNobody)
{
    // Both sides use the same four characters, so the failure comes from the length and not from a
    // mismatch.
    Peer& a = add("GlimmoraApp1:1", "1234");
    Peer& b = add("GlimmoraApp1:2", "1234");
    EXPECT_FALSE(a.manager->HasPairingPassword());
    QSignalSpy failed(a.manager.get(), &TetherManager::PairingFailed);
    a.manager->PairManager(infoOf(b));
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_TRUE(a.manager->PairedManagers().isEmpty());
}

TEST_F(Tether, TwoPeersWithTheSameProfileTextAreTwoProfilesAndOnlyTheChosenOneReceives)
{
    Peer& a = add("Vimbrel8App1:7");
    Peer& b = add("Vimbrel8App1:7");
    Peer& c = add("Vimbrel8App1:7");
    ASSERT_TRUE(pair(a, infoOf(b), b));
    ASSERT_TRUE(pair(a, infoOf(c), c));
    const QList<ProfileInfo> profiles = a.manager->RemoteProfiles();
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_EQ(profiles[0].text, profiles[1].text);
    // The texts are equal, so the manager id is the one thing that tells the receivers apart.
    // Sending to the second entry would expose a lookup by text that stops at the first match.
    Peer& chosen = profiles[1].managerId == b.manager->Id() ? b : c;
    Peer& other = &chosen == &b ? c : b;
    QSignalSpy chosenGot(chosen.manager.get(), &TetherManager::ResourceReceived);
    QSignalSpy otherGot(other.manager.get(), &TetherManager::ResourceReceived);
    ASSERT_TRUE(
        a.manager->SendStream(profiles[1], "PictureVimbrel8App1:7|a.jpg", QByteArray("png")));
    ASSERT_TRUE(chosenGot.wait(10000));
    EXPECT_EQ(otherGot.count(), 0);
}

TEST_F(Tether, AStreamOverTheCapIsRefusedAndTheLinkCarriesTheNextOne)
{
    Peer& a = add("GlimmoraApp1:1");
    Peer& b = add("GlimmoraApp1:2", kPassword, 1000);
    ASSERT_TRUE(pair(a, infoOf(b), b));
    const ProfileInfo to = a.manager->RemoteProfiles()[0];
    QSignalSpy refused(b.manager.get(), &TetherManager::ResourceRefused);
    QSignalSpy got(b.manager.get(), &TetherManager::ResourceReceived);
    // Sending succeeds here although the stream is over b's cap of 1000 bytes: the receiver
    // refuses it, and the return value does not tell the sender.
    ASSERT_TRUE(a.manager->SendStream(to, "Picturebig", QByteArray(5000, 'x')));
    ASSERT_TRUE(a.manager->SendStream(to, "Picturesmall", QByteArray(10, 'y')));
    // The small stream was sent second, so its arrival shows that the link got past the refused
    // one.
    ASSERT_TRUE(got.wait(10000));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(got.count(), 1);
    EXPECT_EQ(got[0][0].toString(), "Picturesmall");
    // Hidden files are counted too, so a partly written remainder of the refused stream would be
    // noticed.
    EXPECT_EQ(QDir(b.folder->file("spool")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Two managers that pair with each other at once: each sends one stream the moment it first
// lists the other's profile, as a user would; both streams arrive and one link is kept. Several
// pairs, so that either side's id may be the smaller.
TEST_F(Tether, TwoManagersPairingWithEachOtherAtOnceDeliverTheFirstStreamEachSends)
{
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Peer& a = add("Vimbrel8App1:1");
        Peer& b = add("Vimbrel8App1:2");
        // Fresh spies each round, so the exact counts below belong to this pair alone.
        QSignalSpy aFailed(a.manager.get(), &TetherManager::PairingFailed);
        QSignalSpy bFailed(b.manager.get(), &TetherManager::PairingFailed);
        QSignalSpy aGot(a.manager.get(), &TetherManager::ResourceReceived);
        QSignalSpy bGot(b.manager.get(), &TetherManager::ResourceReceived);
        const auto sendOnFirstProfile = [](Peer& from, const QString& name) {
            // Shared because the connected lambda outlives this helper. It holds the result of
            // SendStream(), so a send that failed is tried again on the next signal and one that
            // succeeded is not repeated.
            auto sent = std::make_shared<bool>(false);
            // The manager is also the context object, so the connection ends with it. The captured
            // Peer reference stays valid because peers_ is a deque.
            QObject::connect(from.manager.get(), &TetherManager::EndProfilesDiscovery,
                             from.manager.get(), [&from, name, sent](const QList<ProfileInfo>& p) {
                                 if (!*sent && p.size() == 1)
                                     *sent =
                                         from.manager->SendStream(p[0], name, QByteArray("png"));
                             });
        };
        sendOnFirstProfile(a, "PictureFromA");
        sendOnFirstProfile(b, "PictureFromB");
        a.manager->PairManager(infoOf(b));
        b.manager->PairManager(infoOf(a));
        EXPECT_TRUE(QTest::qWaitFor([&] { return bGot.count() > 0 && aGot.count() > 0; }, 10000));
        // Anything still on its way would show now.
        QTest::qWait(200);
        // Exactly one, not at least one: a stream delivered over two links would be counted twice.
        ASSERT_EQ(bGot.count(), 1);
        ASSERT_EQ(aGot.count(), 1);
        EXPECT_EQ(bGot[0][0].toString(), "PictureFromA");
        EXPECT_EQ(aGot[0][0].toString(), "PictureFromB");
        EXPECT_EQ(a.manager->PairedManagers().size(), 1);
        EXPECT_EQ(b.manager->PairedManagers().size(), 1);
        // Meeting halfway is no failure to report.
        EXPECT_EQ(aFailed.count(), 0);
        EXPECT_EQ(bFailed.count(), 0);
        // Ends both managers before the next round; a and b must not be used after this.
        peers_.clear();
    }
}

TEST_F(Tether, APeerThatGoesAwayIsReportedAsShutDown)
{
    Peer& a = add("GlimmoraApp1:1");
    Peer& b = add("GlimmoraApp1:2");
    ASSERT_TRUE(pair(a, infoOf(b), b));
    QSignalSpy gone(a.manager.get(), &TetherManager::RemoteManagerShutdown);
    // Destroys the manager but keeps the Peer and its folder, as if the program at the other end
    // had closed.
    b.manager.reset();
    ASSERT_TRUE(gone.wait(10000));
    EXPECT_TRUE(a.manager->PairedManagers().isEmpty());
}

// Forwards one TCP connection to a port and records every byte going either way.
class RecordingRelay : public QObject {
public:
    // Listens on a port chosen by the system, which port() returns. An incoming connection gets a
    // matching outgoing one, and data is passed on as it arrives.
    explicit RecordingRelay(quint16 to) : to_(to)
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            in_ = server_.nextPendingConnection();
            out_ = new QTcpSocket(this);
            out_->connectToHost(QHostAddress::LocalHost, to_);
            connect(in_, &QTcpSocket::readyRead, this, [this] { forward(in_, out_); });
            connect(out_, &QTcpSocket::readyRead, this, [this] { forward(out_, in_); });
            // The caller may send before the outgoing side is connected. forward() leaves those
            // bytes in the socket's buffer, and this call passes them on; without it both ends
            // could wait for each other.
            connect(out_, &QTcpSocket::connected, this, [this] { forward(in_, out_); });
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QByteArray recorded;

private:
    void forward(QTcpSocket* from, QTcpSocket* to)
    {
        // Returns before reading, so nothing is taken from the source until it can be delivered.
        if (to->state() != QAbstractSocket::ConnectedState)
            return;
        const QByteArray bytes = from->readAll();
        // Both directions go into one buffer in the order they pass through.
        recorded += bytes;
        to->write(bytes);
    }
    QTcpServer server_;
    quint16 to_;
    QTcpSocket* in_ = nullptr;
    QTcpSocket* out_ = nullptr;
};

TEST_F(Tether, ARelayInTheMiddleSeesTlsRecordsOnlyNeverThePasswordOrThePayload)
{
    Peer& a = add("Vimbrel8App1:1");
    Peer& b = add("Vimbrel8App1:2");
    RecordingRelay relay(b.manager->StreamPort());
    ManagerInfo viaRelay = infoOf(b);
    // Only the port is changed. The id and fingerprint remain those of b, so a still expects b at
    // the far end.
    viaRelay.port = relay.port();
    ASSERT_TRUE(pair(a, viaRelay, b));
    QSignalSpy got(b.manager.get(), &TetherManager::ResourceReceived);
    const QByteArray payload = QByteArray("confidential-picture-bytes ").repeated(100);
    ASSERT_TRUE(
        a.manager->SendStream(a.manager->RemoteProfiles()[0], "PictureSecretName", payload));
    ASSERT_TRUE(got.wait(10000));
    // Shows that the payload really went through the relay; with an empty record the checks for
    // missing text below would pass for no reason.
    ASSERT_GT(relay.recorded.size(), payload.size());
    EXPECT_EQ(relay.recorded.at(0), char(0x16)); // a TLS handshake record
    EXPECT_FALSE(relay.recorded.contains(kPassword.toUtf8()));
    EXPECT_FALSE(relay.recorded.contains("confidential-picture-bytes"));
    EXPECT_FALSE(relay.recorded.contains("PictureSecretName"));
}

TEST_F(Tether, TheKeyFileIsReadableByItsOwnerOnlyAndKeptAcrossRuns)
{
    Peer& a = add("GlimmoraApp1:1");
    const QByteArray first = a.manager->Fingerprint();
    const QFileInfo key(a.folder->file("identity/tether-key.pem"));
    ASSERT_TRUE(key.exists());
    // The mask 0x0FFF removes Qt's separate owner bits and keeps those for user, group and others.
    // Taking away read and write for the user must leave nothing, so group and others have no
    // access and no execute bit is set.
    EXPECT_EQ(key.permissions() & 0x0FFF &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              0);
    TetherSettings s;
    s.multicast = false;
    s.discoveryPort = freeUdpPort();
    s.listenAddress = QHostAddress::LocalHost;
    s.identityFolder = a.folder->file("identity");
    s.spoolFolder = a.folder->file("spool2");
    // A second manager on the same identity folder, with its own spool folder and discovery port
    // because the first is still running. An equal fingerprint means that the stored key was
    // loaded and no new one was made.
    TetherManager again(s);
    again.Start();
    EXPECT_EQ(again.Fingerprint(), first);
}

} // namespace

namespace {

// Run by the test "TetherMulticastInPrivateNetwork" inside a network namespace of its own with
// a veth pair up (unshare -n): a real multicast probe on both interfaces.
TEST(TetherMulticast, AProbeToTheGroupFindsTheOtherManager)
{
    if (qEnvironmentVariable("QM_TETHER_NETNS") != "1")
        GTEST_SKIP() << "runs only inside its own network namespace";
    qmtest::DataFolder folder;
    // Both managers share this discovery port, since one probe to the group has to reach the other
    // manager.
    const quint16 port = freeUdpPort();
    std::vector<std::unique_ptr<TetherManager>> managers;
    for (const char* name : {"a", "b"}) {
        // No targets are given and multicast is left at its default, so the probe to the group has
        // to do the finding.
        TetherSettings s;
        s.discoveryPort = port;
        s.discoveryTimeoutMs = 800;
        s.identityFolder = folder.file(QString(name) + "/id");
        s.spoolFolder = folder.file(QString(name) + "/spool");
        managers.push_back(std::make_unique<TetherManager>(s));
        managers.back()->Text = "Glimmora";
        managers.back()->SetPairingPassword(kPassword);
        managers.back()->Start();
    }
    QSignalSpy end(managers[0].get(), &TetherManager::EndManagersDiscovery);
    managers[0]->DiscoverManagers();
    ASSERT_TRUE(end.wait(5000));
    const auto found = end[0][0].value<QList<ManagerInfo>>();
    // One result although two managers run: the searching one must not list itself.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].id, managers[1]->Id());
    EXPECT_EQ(found[0].port, managers[1]->StreamPort());
}

} // namespace
