#pragma once

// Copies of the program and its family on the local network: a manager finds other managers
// (UDP multicast probes answered until a time-out), pairs with them over TLS by a shared
// password that never crosses the wire, and carries named streams between their profiles.
// Everything is delivered on the thread that owns the manager (the UI thread).

#include "platform/os/Error.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace platform::tether {

class TetherError : public platform::Error {
public:
    using platform::Error::Error;
};

struct Target {
    QHostAddress address;
    quint16 port = 0;
};

// Where and how long to look; defaults for the program, tests inject their own.
struct TetherSettings {
    quint16 discoveryPort = 41957;
    QHostAddress group{QStringLiteral("239.255.41.57")};
    bool multicast = true;         // probe the group on every up, non-loopback interface
    QList<Target> targets;         // probed directly as well (other hosts or ports)
    int discoveryTimeoutMs = 2500; // answers are collected this long
    int pairingTimeoutMs = 10000;  // a pairing or link that does not finish is dropped
    QHostAddress listenAddress = QHostAddress::Any;
    quint16 listenPort = 0;                    // TLS streams; 0 = any free port
    qint64 maxResourceBytes = qint64(2) << 30; // a larger announced or received stream is refused
    QString identityFolder; // this copy's certificate and key (the key of mode 0600)
    QString spoolFolder;    // received streams are written here first
};

// A manager as discovery reports it.
struct ManagerInfo {
    QString id;   // random per run
    QString text; // the family's manager text
    QHostAddress address;
    quint16 port = 0;
    QByteArray fingerprint; // SHA-256 of its certificate, as announced
};

// A profile of a paired manager.
struct ProfileInfo {
    QString managerId;
    QString text;
};

class TetherManager : public QObject {
    Q_OBJECT
public:
    explicit TetherManager(TetherSettings settings, QObject* parent = nullptr);
    ~TetherManager() override;

    // The manager text others see, and this copy's one profile text.
    QString Text;
    void SetProfileText(const QString& text);
    const QString& ProfileText() const;
    // The pairing password (at least 8 characters; shorter ones pair with nobody). Kept in
    // memory only, as a key derived from it.
    void SetPairingPassword(const QString& password);
    bool HasPairingPassword() const;

    // Starts listening for streams and probes; throws TetherError when it cannot.
    void Start();
    const QString& Id() const;
    quint16 StreamPort() const;
    QByteArray Fingerprint() const;

    // Probes, collects answers for the time-out, then emits EndManagersDiscovery.
    void DiscoverManagers();
    // Pairs with a discovered manager; EndProfilesDiscovery follows once its profile is known.
    // Nothing is done for a manager this one is already paired or pairing with.
    void PairManager(const ManagerInfo& manager);
    void UnPairManager(const QString& managerId);
    QList<ManagerInfo> PairedManagers() const;
    QList<ProfileInfo> RemoteProfiles() const;

    // True when a paired link to the profile's manager is up.
    bool Connect(const ProfileInfo& profile);
    // Queues the file to be sent as a stream named name (UTF-8, at most 1 KiB). False when no
    // paired link is up or the file cannot be read; Sent follows when it is out.
    bool SendStream(const ProfileInfo& profile, const QString& name, const QString& filePath);
    bool SendStream(const ProfileInfo& profile, const QString& name, const QByteArray& bytes);

signals:
    void EndManagersDiscovery(const QList<platform::tether::ManagerInfo>& managers);
    void EndProfilesDiscovery(const QList<platform::tether::ProfileInfo>& profiles);
    // A paired manager said goodbye or its link was lost.
    void RemoteManagerShutdown(const QString& managerId);
    // A pairing was refused (wrong password, changed certificate, time-out): the other manager
    // (its id when known), why, and its address as text (empty when not known). Text, so the
    // network library is not needed to describe the signal.
    void PairingFailed(const QString& managerId, const QString& reason, const QString& address);
    // A stream from a paired peer arrived whole; the file is the receiver's to move or delete.
    void ResourceReceived(const QString& name, const QString& filePath);
    // A received stream was refused (over the cap, cut short).
    void ResourceRefused(const QString& name, const QString& reason);
    void Sent(const QString& name, bool ok);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform::tether

Q_DECLARE_METATYPE(platform::tether::ManagerInfo)
Q_DECLARE_METATYPE(platform::tether::ProfileInfo)
