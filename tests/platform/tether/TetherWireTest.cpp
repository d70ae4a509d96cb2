// What another copy may put on the wire, sent by a peer written by hand on the frame format:
// data frames of any size up to the largest, in any cut, are taken; anything else closes the
// link and leaves no file behind.

#include "platform/tether/Tether.h"
#include "platform/tether/TetherIdentity.h"
#include "platform/tether/TetherPairing.h"
#include "support/TestSupport.h"

#include <QDataStream>
#include <QDir>
#include <QSignalSpy>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

using namespace platform::tether;

namespace {

// Both sides derive the pairing key from this text: startedManager gives it to the manager and
// HandPeer::pair uses it directly, so the proofs match only while the two share it.
const QString kPassword = QStringLiteral("correct horse battery");
constexpr qint64 kMiB = 1 << 20;

// A frame is one type byte, the payload length as a big-endian 32-bit number, then the payload.
// The length leaves out the five header bytes: six bytes of data under 'D' give 'D' 00 00 00 06
// and the data, 11 bytes in all.
QByteArray frame(char type, const QByteArray& payload)
{
    QByteArray f(5, Qt::Uninitialized);
    f[0] = type;
    qToBigEndian<quint32>(quint32(payload.size()), f.data() + 1);
    return f + payload;
}

// QDataStream puts a 32-bit length before the name and writes the stream length as eight bytes
// because it is a qint64; a plain int would take four and change the format. For "FileAx^|^y", ten
// bytes long, the payload is 4 + 10 + 8 = 22 bytes.
QByteArray streamHeader(const QByteArray& name, qint64 length)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // The version is pinned so that the encoding stays the same whichever Qt 6 the tests run on.
    s.setVersion(QDataStream::Qt_6_0);
    s << name << length;
    return frame('R', bytes);
}

// Seed 1 gives 1, 32, 63 and so on, modulo 256. As 31 is odd, the values repeat only after 256
// bytes, so a lost or doubled byte shows when the file is compared.
QByteArray pattern(qint64 size, int seed)
{
    QByteArray b(qsizetype(size), Qt::Uninitialized);
    for (qsizetype i = 0; i < b.size(); ++i)
        b[i] = char(i * 31 + seed);
    return b;
}

// TLS 1.3 as a manager sets it up, under the identity given.
QSslConfiguration tlsWith(const detail::Identity& id, QSslSocket::PeerVerifyMode verify)
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificate(id.certificate);
    c.setPrivateKey(id.key);
    c.setProtocol(QSsl::TlsV1_3OrLater);
    // The connecting side passes VerifyNone. The listening side passes QueryPeer, which asks the
    // client for its certificate but does not demand that it verify.
    c.setPeerVerifyMode(verify);
    return c;
}

// The connecting side of a link, pairing by the same proof as a manager does.
class HandPeer {
public:
    // Only starts the connection; the handshake runs later, in the event loop that pair() spins.
    // The fingerprint is kept because both pairing answers are computed over it.
    HandPeer(const QString& identityFolder, quint16 port,
             QString peerId = QStringLiteral("handpeer"))
        : id_(std::move(peerId))
    {
        const detail::Identity id = detail::loadOrCreateIdentity(identityFolder);
        fingerprint_ = id.fingerprint;
        socket.setSslConfiguration(tlsWith(id, QSslSocket::VerifyNone));
        // A certificate error must not end the handshake here: the two ends are checked afterwards
        // by the answers in pair(), which cover both fingerprints.
        QObject::connect(&socket, &QSslSocket::sslErrors,
                         [this](const QList<QSslError>&) { socket.ignoreSslErrors(); });
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    }

    // Runs the exchange in strict turns: hello 'H' with a nonce, challenge 'C' with the manager's
    // nonce, answer 'A', and 'K' with the manager's own answer. Call it once, before send(). It
    // gives false on a timeout, on another frame type or on a wrong proof.
    bool pair()
    {
        if (!QTest::qWaitFor([&] { return socket.isEncrypted(); }, 10000))
            return false;
        const QByteArray key = detail::derivePairingKey(kPassword);
        const QByteArray nonce = detail::randomNonce();
        QByteArray hello;
        {
            QDataStream s(&hello, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_6_0);
            s << id_ << QStringLiteral("Glimmora") << nonce;
        }
        socket.write(frame('H', hello));
        const QByteArray challenge = readFrame('C');
        // The type is tested, not the payload, since readFrame returns empty both on a timeout and
        // for another type.
        if (lastFrameType != 'C')
            return false;
        QDataStream s(challenge);
        s.setVersion(QDataStream::Qt_6_0);
        QString peerId, peerText;
        QByteArray serverNonce;
        s >> peerId >> peerText >> serverNonce;
        // The manager's fingerprint is taken from the certificate on this very connection, not
        // from anything the challenge says.
        const QByteArray serverFp = socket.peerCertificate().digest(QCryptographicHash::Sha256);
        // Both answers are made from the same key, nonces and fingerprints in the same order; only
        // 'C' here and 'S' below tell the two sides apart.
        socket.write(frame(
            'A', detail::pairingAnswer(key, 'C', nonce, serverNonce, fingerprint_, serverFp)));
        return readFrame('K') ==
               detail::pairingAnswer(key, 'S', nonce, serverNonce, fingerprint_, serverFp);
    }

    // Writes each piece as it is given, letting each go out before the next.
    bool send(const QList<QByteArray>& pieces)
    {
        for (const QByteArray& p : pieces) {
            socket.write(p);
            // Both counts must reach zero: bytes not yet encrypted, and encrypted bytes not yet
            // handed to the system. Otherwise neighbouring pieces could leave together and the cut
            // under test would be lost.
            if (!QTest::qWaitFor(
                    [&] { return socket.encryptedBytesToWrite() + socket.bytesToWrite() == 0; },
                    10000))
                return false;
        }
        return true;
    }

    QSslSocket socket;
    // Stays 0 until a whole frame has been read, then holds the type of the latest one, wanted or
    // not, so a test can see what came instead.
    char lastFrameType = 0;

private:
    // Reads one frame, gathering bytes over as many reads as it takes. Anything read past that
    // frame is dropped with the local buffer, which suits the turn-taking of pair() but not frames
    // sent back to back.
    QByteArray readFrame(char type)
    {
        QByteArray in;
        const auto whole = [&] {
            in += socket.readAll();
            // The size test comes first because the length field can be read only once all five
            // header bytes are there.
            return in.size() >= 5 &&
                   in.size() >= 5 + qsizetype(qFromBigEndian<quint32>(in.constData() + 1));
        };
        if (!QTest::qWaitFor(whole, 10000))
            return {};
        lastFrameType = in.at(0);
        if (lastFrameType != type)
            return {};
        return in.mid(5, qFromBigEndian<quint32>(in.constData() + 1));
    }

    QString id_;
    QByteArray fingerprint_;
};

// The other end of a link a manager opens: it takes the TLS stream and the manager's hello,
// then answers nothing, so the manager's link stays in its pairing; it keeps what it read.
class SilentManager {
public:
    explicit SilentManager(const QString& identityFolder)
    {
        server.setSslConfiguration(
            tlsWith(detail::loadOrCreateIdentity(identityFolder), QSslSocket::QueryPeer));
        // The handlers write into this object through the captured pointer, so it must stay in
        // place while the server lives. Bytes from all its connections go into the one buffer.
        QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [this] {
            while (auto* s = qobject_cast<QSslSocket*>(server.nextPendingConnection())) {
                ++connections;
                QObject::connect(s, &QSslSocket::readyRead, [this, s] { read += s->readAll(); });
                QObject::connect(s, &QSslSocket::disconnected, [this] { closed = true; });
            }
        });
        server.listen(QHostAddress::LocalHost);
    }

    // The types of the whole frames read so far.
    QByteArray frameTypes() const
    {
        // Walks the buffer from its start on each call, stepping 5 + size bytes per frame. A whole
        // 'H' followed by half a 'W' gives "H"; once the rest has come, the next call gives "HW".
        QByteArray types;
        for (qsizetype at = 0; at + 5 <= read.size();) {
            const qsizetype size = qFromBigEndian<quint32>(read.constData() + at + 1);
            if (at + 5 + size > read.size())
                break;
            types += read.at(at);
            at += 5 + size;
        }
        return types;
    }

    QSslServer server;
    QByteArray read;
    int connections = 0;
    bool closed = false;
};

// Binding to port 0 lets the system choose. The socket closes on return, which leaves the number
// for the manager to bind.
quint16 freeUdpPort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

// A manager on 127.0.0.1 with its files in folder, started, that pairs by kPassword.
std::unique_ptr<TetherManager> startedManager(const qmtest::DataFolder& folder)
{
    // Callers declare the folder before the manager, so the manager is destroyed first, while the
    // folder holding its identity and spool still exists.
    TetherSettings s;
    s.multicast = false;
    s.discoveryPort = freeUdpPort();
    s.listenAddress = QHostAddress::LocalHost;
    s.identityFolder = folder.file("identity");
    s.spoolFolder = folder.file("spool");
    auto m = std::make_unique<TetherManager>(s);
    m->Text = "Glimmora";
    m->SetProfileText("Vimbrel8App1:2");
    m->SetPairingPassword(kPassword);
    m->Start();
    return m;
}

struct WireCase {
    const char* what;
    QList<QByteArray> pieces;
    QByteArray delivered; // empty: the link closes and nothing arrives
};

TEST(TetherWire, WhatAnotherCopyMaySendIsTakenAndAnythingElseClosesTheLinkLeavingNoFile)
{
    // Two full frames and three bytes more, so the last frame is a short one. All three frames are
    // written in a single piece.
    const QByteArray twoMiB = pattern(2 * kMiB + 3, 1);
    const QByteArray small = pattern(6, 2);
    // One byte over the limit. The stream header announces the true length, so only the size of
    // the frame can be the ground for refusal.
    const QByteArray tooBig = pattern(kMiB + 1, 3);
    // Cut below into 1, 2 and 2 bytes, the last two sent together with the first two data bytes;
    // the cuts fall inside the length field and inside the data.
    const QByteArray dHeaderOf6 = frame('D', small).left(5);
    const std::vector<WireCase> cases{
        {"frames of the largest size, as earlier copies sent them",
         {streamHeader("FileAx^|^y", twoMiB.size()), frame('D', twoMiB.left(kMiB)) +
                                                         frame('D', twoMiB.mid(kMiB, kMiB)) +
                                                         frame('D', twoMiB.mid(2 * kMiB))},
         twoMiB},
        {"a header and its data cut into pieces",
         {streamHeader("FileAx^|^y", small.size()), dHeaderOf6.left(1), dHeaderOf6.mid(1, 2),
          dHeaderOf6.mid(3) + small.left(2), small.mid(2)},
         small},
        {"an empty stream", {streamHeader("FileAx^|^y", 0)}, QByteArray("")},
        {"a data frame over the largest size",
         {streamHeader("FileAx^|^y", tooBig.size()), frame('D', tooBig)},
         {}},
        {"more data than the stream announced",
         {streamHeader("FileAx^|^y", 5), frame('D', small)},
         {}},
        {"data without a stream", {frame('D', small)}, {}},
        {"a stream inside another",
         {streamHeader("FileAx^|^y", 10), frame('D', small.left(3)), streamHeader("FileAz^|^y", 1)},
         {}},
    };
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own folder, manager and peer, so a link closed in one cannot affect
        // the next.
        qmtest::DataFolder folder;
        const std::unique_ptr<TetherManager> started = startedManager(folder);
        TetherManager& receiver = *started;
        QSignalSpy got(&receiver, &TetherManager::ResourceReceived);
        QSignalSpy gone(&receiver, &TetherManager::RemoteManagerShutdown);

        HandPeer peer(folder.file("peer-identity"), receiver.StreamPort());
        ASSERT_TRUE(peer.pair());
        ASSERT_TRUE(peer.send(c.pieces));
        // Null and empty differ here: {} is null and means refusal, while QByteArray("") is empty
        // but not null, so the empty stream must arrive as a file of no bytes.
        if (!c.delivered.isNull()) {
            // The signal may already have come while send() ran the event loop, and wait() sees
            // only later ones, so the count is checked first.
            ASSERT_TRUE(got.count() > 0 || got.wait(10000));
            EXPECT_EQ(got[0][0].toString(), "FileAx^|^y");
            EXPECT_EQ(qmtest::readAll(got[0][1].toString()), c.delivered);
            EXPECT_EQ(gone.count(), 0);
            continue;
        }
        ASSERT_TRUE(gone.count() > 0 || gone.wait(10000));
        EXPECT_EQ(got.count(), 0);
        // Hidden files are listed too, so a partly written file under a dotted name would also
        // fail the test.
        EXPECT_TRUE(QDir(folder.file("spool")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// A manager pairing with another (its hello sent, no answer yet) when that other's own hello
// arrives: the link opened by the smaller id is kept and the other withdrawn, with no failure
// reported, and a stream on the kept link arrives.
TEST(TetherWire, TwoLinksOpenedAtOnceLeaveTheOneOpenedByTheSmallerIdWithNoFailure)
{
    // One id meant to sort before the manager's own and one after it; the comparison below decides
    // which branch holds.
    for (const QString& peerId : {QStringLiteral("0"), QStringLiteral("zzzz")}) {
        SCOPED_TRACE(peerId.toStdString());
        qmtest::DataFolder folder;
        const std::unique_ptr<TetherManager> started = startedManager(folder);
        TetherManager& manager = *started;
        QSignalSpy failed(&manager, &TetherManager::PairingFailed);
        QSignalSpy got(&manager, &TetherManager::ResourceReceived);
        SilentManager other(folder.file("other-identity"));
        manager.PairManager(ManagerInfo{
            peerId, "Glimmora", QHostAddress::LocalHost, other.server.serverPort(), {}});
        // The hello must have arrived before the second link is opened, or the two links would not
        // overlap.
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.frameTypes() == "H"; }, 10000));

        HandPeer peer(folder.file("peer-identity"), manager.StreamPort(), peerId);
        const bool paired = peer.pair();
        // The peer opened its link under the smaller id, so that link stays, and the manager sends
        // 'W' on its own outgoing link before closing it.
        if (peerId < manager.Id()) {
            ASSERT_TRUE(paired);
            EXPECT_TRUE(QTest::qWaitFor([&] { return other.closed; }, 10000));
            EXPECT_EQ(other.frameTypes(), "HW");
            ASSERT_TRUE(peer.send({streamHeader("FileAx^|^y", 3), frame('D', "abc")}));
            ASSERT_TRUE(got.count() > 0 || got.wait(10000));
            EXPECT_EQ(qmtest::readAll(got[0][1].toString()), "abc");
        } else {
            // Here the manager's own link stays, so the peer is sent 'W' and pair() fails.
            EXPECT_FALSE(paired);
            EXPECT_EQ(peer.lastFrameType, 'W');
            // The expected outcome is that nothing happens, so there is no signal to wait for; the
            // pause gives a wrong close time to show.
            QTest::qWait(200);
            EXPECT_FALSE(other.closed);
            EXPECT_EQ(other.frameTypes(), "H");
        }
        EXPECT_EQ(failed.count(), 0);
    }
}

TEST(TetherWire, PairingWithAManagerAlreadyPairedOpensNoSecondLink)
{
    qmtest::DataFolder folder;
    const std::unique_ptr<TetherManager> started = startedManager(folder);
    TetherManager& manager = *started;
    HandPeer peer(folder.file("peer-identity"), manager.StreamPort(), "zzzz");
    ASSERT_TRUE(peer.pair());
    // pair() returning true says only that the peer has read 'K'; the manager's list is awaited
    // separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.PairedManagers().size() == 1; }, 10000));
    SilentManager other(folder.file("other-identity"));
    // The same id as the paired peer but another port, so a second link would show up as a
    // connection at the silent server.
    manager.PairManager(
        ManagerInfo{"zzzz", "Glimmora", QHostAddress::LocalHost, other.server.serverPort(), {}});
    QTest::qWait(300);
    EXPECT_EQ(other.connections, 0);
    EXPECT_EQ(manager.PairedManagers().size(), 1);
}

} // namespace
