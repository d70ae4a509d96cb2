/*
 * Keeps the set of links to other managers and turns their signals into the public ones. Start()
 * loads the identity, listens for connections and starts discovery. Accepted and opened sockets
 * both become links that pass through adopt(), which connects their handlers and lists them as
 * pending. A successful pairing moves a link to the paired table, unless its certificate conflicts
 * with a pin or an existing link is preferred. The closed signal is where links leave the tables
 * and are scheduled for deletion, so other code ends a link and leaves the bookkeeping to that
 * handler.
 */
#include "platform/tether/Tether.h"

#include "platform/os/SignalByName.h"
#include "platform/tether/TetherDiscovery.h"
#include "platform/tether/TetherIdentity.h"
#include "platform/tether/TetherLink.h"
#include "platform/tether/TetherPairing.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSslConfiguration>
#include <QSslServer>
#include <QUuid>

namespace platform::tether {

using detail::Link;

struct TetherManager::Impl {
    TetherManager* q;
    TetherSettings settings;
    // The first 16 of 32 hexadecimal digits of a random UUID. It is made anew with each manager
    // object, so it does not identify this installation across restarts.
    QString id = QUuid::createUuid().toString(QUuid::Id128).left(16);
    QString profileText;
    QByteArray pairingKey;
    detail::Identity identity;
    QSslServer server;
    std::unique_ptr<detail::Discovery> discovery;
    QList<Link*> pending;                     // pairing under way
    QHash<QString, Link*> paired;             // by manager id
    QHash<QString, ManagerInfo> infos;        // by manager id, paired only
    QHash<const Link*, QString> announcedIds; // links this side opens: the id discovery gave
    QHash<QString, QByteArray> pins;          // manager id -> certificate, for the rest of the run
    QHash<QHostAddress, int> failures;        // failed pairing answers by address
    bool started = false;

    // Used for both accepted and opened connections, so each side presents its own certificate. It
    // must be called after the identity is loaded.
    QSslConfiguration tlsConfiguration() const
    {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setLocalCertificate(identity.certificate);
        c.setPrivateKey(identity.key);
        c.setProtocol(QSsl::TlsV1_3OrLater);
        // Certificates are self-signed: the pairing proof and the pins decide, not a CA.
        c.setPeerVerifyMode(QSslSocket::QueryPeer);
        return c;
    }

    // The key and texts are copied as they are now, so a password changed later applies to links
    // made after that. The settings pointer and the two callbacks refer to this object, which must
    // therefore outlive the links.
    detail::LinkContext context()
    {
        detail::LinkContext c;
        c.id = id;
        c.text = q->Text;
        c.fingerprint = identity.fingerprint;
        c.pairingKey = pairingKey;
        c.settings = &settings;
        c.delayFor = [this](const QHostAddress& a) {
            const int n = failures.value(a);
            // The wait doubles with each failure: 500 ms after one, 1000 after two, and 16000 from
            // the sixth on. Capping the shift at 6 also keeps the value from overflowing for large
            // counts.
            return n == 0 ? 0 : std::min(250 << std::min(n, 6), 16000);
        };
        c.noteFailure = [this](const QHostAddress& a) { failures[a] += 1; };
        return c;
    }

    // announced is null for an accepted link, whose details are then filled in from the connection
    // once it has paired.
    void adopt(Link* link, const ManagerInfo* announced)
    {
        pending << link;
        ManagerInfo info = announced ? *announced : ManagerInfo{};
        // Kept now: a socket that failed may no longer know its peer.
        const QHostAddress address = announced ? announced->address : link->peerAddress();
        QObject::connect(link, &Link::pairedUp, q, [this, link, info, address](Link*) mutable {
            pending.removeAll(link);
            const QByteArray fp = link->peerFingerprint();
            // The first pairing with an id in this run fixes its certificate. A later link
            // claiming the same id with another certificate is turned away even though it knew the
            // password.
            if (pins.contains(link->peerId()) && pins.value(link->peerId()) != fp) {
                emit q->PairingFailed(link->peerId(),
                                      QStringLiteral("its certificate changed since it paired"),
                                      address.toString());
                link->goodbye();
                return;
            }
            if (Link* old = paired.value(link->peerId())) {
                if (!replaces(link, old)) {
                    link->goodbye();
                    return;
                }
                // goodbye() emits closed() at once, and that handler removes the old entries for
                // this id. The new link is therefore inserted only afterwards, or its own entries
                // would be lost.
                old->goodbye();
            }
            pins[link->peerId()] = fp;
            // A success clears the address's failure count, so its next pairing is answered
            // without delay.
            failures.remove(link->peerAddress());
            info.id = link->peerId();
            info.text = link->peerText();
            info.fingerprint = fp;
            if (info.address.isNull())
                info.address = link->peerAddress();
            paired.insert(info.id, link);
            infos.insert(info.id, info);
            // Sends the current text at once; later changes go out through SetProfileText().
            link->sendProfile(profileText);
        });
        QObject::connect(link, &Link::helloReceived, q, [this](Link* l) { meet(l); });
        QObject::connect(link, &Link::profileChanged, q,
                         [this](Link*) { emit q->EndProfilesDiscovery(q->RemoteProfiles()); });
        QObject::connect(link, &Link::failed, q, [this, address](Link* l, const QString& reason) {
            // The loss of a paired link is not a pairing failure. It is reported by the closed
            // handler below instead.
            if (!l->isPaired())
                emit q->PairingFailed(l->peerId(), reason, address.toString());
        });
        QObject::connect(link, &Link::closed, q, [this](Link* l) {
            pending.removeAll(l);
            announcedIds.remove(l);
            const QString peer = l->peerId();
            // Compares the link itself, not just the id. A duplicate turned away after pairing has
            // the same peer id, and its closing must not remove the link that was kept.
            if (paired.value(peer) == l) {
                paired.remove(peer);
                infos.remove(peer);
                emit q->RemoteManagerShutdown(peer);
            }
            // The link is still emitting this signal, so it cannot be deleted on the spot.
            l->deleteLater();
        });
        QObject::connect(link, &Link::resourceReceived, q, &TetherManager::ResourceReceived);
        QObject::connect(link, &Link::resourceRefused, q, &TetherManager::ResourceRefused);
        QObject::connect(link, &Link::sent, q, &TetherManager::Sent);
    }

    // Until its hello or reply arrives, a link does not know its peer's id. For links opened here
    // the id from discovery stands in, which lets a second attempt to the same manager be noticed.
    QString peerOf(const Link* l) const
    {
        return l->peerId().isEmpty() ? announcedIds.value(l) : l->peerId();
    }

    // Links pairing or paired with a manager.
    QList<Link*> linksTo(const QString& managerId) const
    {
        QList<Link*> out;
        // An empty id matches nothing; otherwise it would match accepted links that have not yet
        // learnt their peer.
        for (Link* l : pending + paired.values())
            if (!managerId.isEmpty() && peerOf(l) == managerId && !out.contains(l))
                out << l;
        return out;
    }

    // Two managers that open links to each other at once both keep the one opened by the
    // smaller id, decided before either link pairs: a stream never goes out on a link that is
    // then let go, and neither side reports the other's withdrawn link as a failed pairing.
    void meet(Link* incoming)
    {
        const QString peer = incoming->peerId();
        // linksTo() returns a separate list, so the loop is not disturbed when withdraw() makes
        // the closed handler edit pending.
        for (Link* own : linksTo(peer)) {
            if (own == incoming || own->role() != Link::Role::Connecting || own->isPaired())
                continue;
            // Say the ids are "3a" and "9f". On "3a" the incoming link is withdrawn, and on "9f"
            // its own outgoing one is, so both keep the link that "3a" opened.
            if (id < peer) {
                incoming->withdraw();
                return;
            }
            own->withdraw();
        }
    }

    // The manager that opened the link.
    QString opener(const Link* l) const
    {
        return l->role() == Link::Role::Connecting ? id : l->peerId();
    }

    // Whether a new link to a paired manager takes the old one's place: a link opened again by
    // the same side replaces its old one; of links opened by both sides (which meet() leaves
    // only when one had paired before the other's hello) both keep the one opened by the
    // smaller id, so neither closes the link the other kept.
    bool replaces(const Link* link, const Link* old) const
    {
        // With ids "3a" and "9f", a new link opened by "3a" replaces one opened by "9f", but not
        // the other way round. Two links opened by "9f" leave the newer.
        return opener(link) == opener(old) || opener(link) == std::min(id, link->peerId());
    }

    Link* linkFor(const ProfileInfo& p) const
    {
        Link* l = paired.value(p.managerId);
        return l && l->isPaired() ? l : nullptr;
    }
};

TetherManager::TetherManager(TetherSettings settings, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    qRegisterMetaType<ManagerInfo>();
    qRegisterMetaType<ProfileInfo>();
    d->q = this;
    d->settings = std::move(settings);
}

TetherManager::~TetherManager()
{
    const auto links = d->paired.values();
    for (Link* l : links) {
        // Disconnected first, so goodbye() does not run the closed handler or emit signals from a
        // manager being destroyed.
        l->disconnect(this);
        l->goodbye();
    }
    // Links still pairing go too, before the state their handlers use.
    for (Link* l : findChildren<Link*>(Qt::FindDirectChildrenOnly)) {
        // This also finds the links ended above: with their closed handler disconnected, nothing
        // scheduled them for deletion.
        l->disconnect(this);
        delete l;
    }
    // Discovery goes while d still exists, because the callback it was given reads from it.
    d->discovery.reset();
}

// The text is stored as well as sent, so managers that pair later receive it too.
void TetherManager::SetProfileText(const QString& text)
{
    d->profileText = text;
    for (Link* l : std::as_const(d->paired))
        l->sendProfile(text);
}

const QString& TetherManager::ProfileText() const
{
    return d->profileText;
}

// A password below the minimum length leaves the key empty, and a link with an empty key refuses
// to pair. Links already made keep the key they were given.
void TetherManager::SetPairingPassword(const QString& password)
{
    d->pairingKey = password.size() >= detail::kMinPasswordLength
                        ? detail::derivePairingKey(password)
                        : QByteArray();
}

bool TetherManager::HasPairingPassword() const
{
    return !d->pairingKey.isEmpty();
}

// Later calls return at once after a success. A step that throws leaves started false, so the next
// call goes through the steps again.
void TetherManager::Start()
{
    if (d->started)
        return;
    d->identity = detail::loadOrCreateIdentity(d->settings.identityFolder);
    if (d->settings.spoolFolder.isEmpty() || !QDir().mkpath(d->settings.spoolFolder))
        throw TetherError(QStringLiteral("Cannot use the folder \"%1\" for received streams")
                              .arg(d->settings.spoolFolder)
                              .toStdString());
    // The server needs the certificate and key before it listens, which is why the identity is
    // loaded first.
    d->server.setSslConfiguration(d->tlsConfiguration());
    d->server.setHandshakeTimeout(d->settings.pairingTimeoutMs);
    using platform::os::connectByName;
    connectByName(&d->server, "sslErrors(QSslSocket*,QList<QSslError>)", this,
                  [](QObject* s) { static_cast<QSslSocket*>(s)->ignoreSslErrors(); });
    connectByName(&d->server, "pendingConnectionAvailable()", this, [this] {
        // A TLS server's connections are TLS sockets.
        while (QTcpSocket* s = d->server.nextPendingConnection())
            d->adopt(new Link(static_cast<QSslSocket*>(s), Link::Role::Accepting, d->context(), {},
                              this),
                     nullptr);
    });
    if (!d->server.listen(d->settings.listenAddress, d->settings.listenPort))
        throw TetherError(QStringLiteral("Cannot listen for network streams: %1")
                              .arg(d->server.errorString())
                              .toStdString());
    d->discovery = std::make_unique<detail::Discovery>(d->settings, this);
    connect(d->discovery.get(), &detail::Discovery::finished, this,
            &TetherManager::EndManagersDiscovery);
    // Passed as a function so that the text and port are read when it is called. A text changed
    // after the start is then picked up.
    d->discovery->setSelf([this] {
        return detail::Discovery::Self{d->id, Text, StreamPort(), d->identity.fingerprint};
    });
    d->discovery->start();
    d->started = true;
}

const QString& TetherManager::Id() const
{
    return d->id;
}

quint16 TetherManager::StreamPort() const
{
    return d->server.serverPort();
}

QByteArray TetherManager::Fingerprint() const
{
    return d->identity.fingerprint;
}

void TetherManager::DiscoverManagers()
{
    // Makes discovery usable without a separate Start(), so this can throw TetherError for the
    // same reasons.
    Start();
    d->discovery->probe();
}

// Returns once the connection attempt has begun. Success shows up later in PairedManagers(), and
// failure comes through PairingFailed.
void TetherManager::PairManager(const ManagerInfo& manager)
{
    Start();
    if (!d->linksTo(manager.id).isEmpty())
        return; // already paired, or pairing
    auto* s = new QSslSocket;
    s->setSslConfiguration(d->tlsConfiguration());
    s->setPeerVerifyMode(QSslSocket::VerifyNone); // the announced certificate is checked
    platform::os::connectByName(s, "sslErrors(QList<QSslError>)", s, [s] { s->ignoreSslErrors(); });
    auto* link = new Link(s, Link::Role::Connecting, d->context(), manager.fingerprint, this);
    // Recorded before the connection starts, so a second call for the same manager finds this
    // link, as does meet() when that manager connects at the same moment.
    d->announcedIds.insert(link, manager.id);
    d->adopt(link, &manager);
    // Comes last, so the handlers are in place before the socket can report anything.
    s->connectToHostEncrypted(manager.address.toString(), manager.port);
}

// The closed handler removes the entries and emits RemoteManagerShutdown. The pinned certificate
// stays, so pairing again in this run requires the same one.
void TetherManager::UnPairManager(const QString& managerId)
{
    if (Link* l = d->paired.value(managerId))
        l->goodbye();
}

QList<ManagerInfo> TetherManager::PairedManagers() const
{
    QList<ManagerInfo> out;
    for (auto it = d->paired.cbegin(); it != d->paired.cend(); ++it)
        out << d->infos.value(it.key());
    // The hash has no fixed order, so sorting by id gives callers a stable list. RemoteProfiles()
    // inherits that order.
    std::sort(out.begin(), out.end(),
              [](const ManagerInfo& a, const ManagerInfo& b) { return a.id < b.id; });
    return out;
}

QList<ProfileInfo> TetherManager::RemoteProfiles() const
{
    QList<ProfileInfo> out;
    for (const ManagerInfo& m : PairedManagers()) {
        const Link* l = d->paired.value(m.id);
        // A manager that has paired but whose profile text has not arrived, or is empty, is left
        // out.
        if (l && !l->peerProfileText().isEmpty())
            out << ProfileInfo{m.id, l->peerProfileText()};
    }
    return out;
}

// Opens nothing: it tells whether a paired link to the profile's manager exists now.
bool TetherManager::Connect(const ProfileInfo& profile)
{
    return d->linkFor(profile) != nullptr;
}

bool TetherManager::SendStream(const ProfileInfo& profile, const QString& name,
                               const QString& filePath)
{
    Link* l = d->linkFor(profile);
    auto file = std::make_unique<QFile>(filePath);
    if (!l || !file->open(QIODevice::ReadOnly))
        return false;
    // The size is fixed here and announced to the receiver. Bytes appended later are not sent,
    // while a file that shrinks before it is read ends the link.
    const qint64 size = file->size();
    return l->queue(name, std::move(file), size);
}

bool TetherManager::SendStream(const ProfileInfo& profile, const QString& name,
                               const QByteArray& bytes)
{
    Link* l = d->linkFor(profile);
    auto buffer = std::make_unique<QBuffer>();
    // The buffer holds its own reference to the bytes, so the caller's array need not outlive this
    // call while the stream waits in the queue.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return l && l->queue(name, std::move(buffer), bytes.size());
}

} // namespace platform::tether
