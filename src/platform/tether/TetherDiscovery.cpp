/*
 * Finds other managers by UDP and answers their probes. The shared discovery port receives probes,
 * while a second socket on a free port sends this manager's probes and collects the replies.
 * probe() opens a timed round, readAnswers fills found_ while probing_ is set, and the timer ends
 * the round by emitting the list. start() must bind both sockets before a probe, and setSelf must
 * supply the identity before probing or handling incoming probes.
 */
#include "platform/tether/TetherDiscovery.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>

namespace platform::tether::detail {

namespace {

// The trailing space belongs to the prefix: what follows it is the bare id, which readDatagrams
// compares whole.
const QByteArray kProbe = QByteArrayLiteral("QMTETHER1 PROBE ");
const QByteArray kHere = QByteArrayLiteral("QMTETHER1 HERE ");
constexpr qsizetype kMaxDatagram = 2048;

// Used both for joining the group and for sending, so probes go out by the same kind of interface
// they are heard on.
QList<QNetworkInterface> multicastInterfaces()
{
    QList<QNetworkInterface> out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        if (f.testFlag(QNetworkInterface::IsUp) && f.testFlag(QNetworkInterface::IsRunning) &&
            f.testFlag(QNetworkInterface::CanMulticast) &&
            !f.testFlag(QNetworkInterface::IsLoopBack))
            out << i;
    }
    return out;
}

} // namespace

// settings_ is a reference, so the caller's settings must outlive this object.
Discovery::Discovery(const TetherSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Discovery::finish);
    connect(&socket_, &QUdpSocket::readyRead, this, &Discovery::readDatagrams);
    connect(&probes_, &QUdpSocket::readyRead, this, &Discovery::readAnswers);
}

void Discovery::start()
{
    if (!socket_.bind(QHostAddress::AnyIPv4, settings_.discoveryPort,
                      QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        throw TetherError(QStringLiteral("Cannot listen for network probes on port %1: %2")
                              .arg(settings_.discoveryPort)
                              .arg(socket_.errorString())
                              .toStdString());
    // Two copies on one computer share the group's port, where an answer would reach only one
    // of them: probes go out, and answers come back, on a port of the prober's own.
    if (!probes_.bind(QHostAddress::AnyIPv4, 0))
        throw TetherError(QStringLiteral("Cannot send network probes: %1")
                              .arg(probes_.errorString())
                              .toStdString());
    if (settings_.multicast)
        for (const QNetworkInterface& i : multicastInterfaces())
            socket_.joinMulticastGroup(settings_.group, i);
}

void Discovery::probe()
{
    // Starting again during a round discards its answers and restarts the single-shot timer, so
    // the two calls end in one finished signal.
    found_.clear();
    probing_ = true;
    const QByteArray datagram = kProbe + self_().id.toUtf8();
    if (settings_.multicast) {
        for (const QNetworkInterface& i : multicastInterfaces()) {
            // Set before each write, since a multicast datagram leaves by the one interface
            // currently chosen on the socket.
            probes_.setMulticastInterface(i);
            probes_.writeDatagram(datagram, settings_.group, settings_.discoveryPort);
        }
    }
    for (const Target& t : settings_.targets)
        probes_.writeDatagram(datagram, t.address, t.port);
    timer_.start(settings_.discoveryTimeoutMs);
}

void Discovery::answer(const QHostAddress& to, quint16 port)
{
    const Self self = self_();
    // The fields are separated by spaces, and the text comes last because it may contain spaces
    // itself. The reply goes to the sender's port, which is the prober's second socket.
    const QByteArray datagram = kHere + self.id.toUtf8() + ' ' + QByteArray::number(self.port) +
                                ' ' + self.fingerprint.toHex() + ' ' + self.text.toUtf8();
    socket_.writeDatagram(datagram, to, port);
}

void Discovery::readDatagrams()
{
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_.receiveDatagram(kMaxDatagram);
        const QByteArray data = d.data();
        // A multicast probe can come back to its own sender, so one carrying this manager's id
        // gets no answer.
        if (data.startsWith(kProbe) && data.mid(kProbe.size()) != self_().id.toUtf8())
            answer(d.senderAddress(), quint16(d.senderPort()));
    }
}

void Discovery::readAnswers()
{
    while (probes_.hasPendingDatagrams()) {
        const QNetworkDatagram d = probes_.receiveDatagram(kMaxDatagram);
        const QByteArray data = d.data();
        // Late or foreign datagrams are still taken off the socket before being skipped, because
        // unread ones would hold up further readyRead signals.
        if (!probing_ || !data.startsWith(kHere))
            continue;
        const QList<QByteArray> parts = data.mid(kHere.size()).split(' ');
        if (parts.size() < 4)
            continue;
        ManagerInfo m;
        m.id = QString::fromUtf8(parts[0]);
        bool ok = false;
        m.port = quint16(parts[1].toUInt(&ok));
        m.fingerprint = QByteArray::fromHex(parts[2]);
        // Cut from the raw data, not from parts, to keep spaces in the text. The 3 counts the
        // separators: an id of 2 bytes, a port of 4 and 64 hex digits put the text 73 bytes after
        // the prefix.
        m.text = QString::fromUtf8(
            data.mid(kHere.size() + parts[0].size() + parts[1].size() + parts[2].size() + 3));
        const QHostAddress from = d.senderAddress();
        bool isV4 = false;
        const quint32 v4 = from.toIPv4Address(&isV4);
        // An IPv4 sender reported in IPv6-mapped form is reduced to plain IPv4.
        m.address = isV4 ? QHostAddress(v4) : from;
        // A SHA-256 fingerprint is 32 bytes, so shortened or malformed hex is dropped here.
        if (!ok || m.port == 0 || m.id == self_().id || m.fingerprint.size() != 32)
            continue;
        // One manager may answer several times, once for each interface or target that reached it.
        // The first answer is kept, with its address.
        const bool known = std::any_of(found_.begin(), found_.end(),
                                       [&](const ManagerInfo& f) { return f.id == m.id; });
        if (!known)
            found_ << m;
    }
}

void Discovery::finish()
{
    // Cleared before the signal, so a slot that starts another probe does not have its flag reset
    // afterwards. The list is emitted even when it is empty.
    probing_ = false;
    emit finished(found_);
}

} // namespace platform::tether::detail
