#pragma once

// One TLS stream between two managers: the pairing proof first, then profile texts and named
// streams in frames. Nothing but the pairing frames is accepted before the proof succeeded.

#include "platform/tether/Tether.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace platform::tether::detail {

struct LinkContext {
    QString id;             // this manager's
    QString text;           // this manager's text
    QByteArray fingerprint; // this manager's certificate
    QByteArray pairingKey;  // empty: no password set, pairs with nobody
    const TetherSettings* settings = nullptr;
    // How long an accepting side waits before its next pairing step with this address (grows
    // with the failures from there).
    std::function<int(const QHostAddress&)> delayFor;
    std::function<void(const QHostAddress&)> noteFailure;
};

class Link : public QObject {
    Q_OBJECT
public:
    enum class Role { Connecting, Accepting };
    // expectedFingerprint: the certificate discovery announced (connecting side only).
    Link(QSslSocket* socket, Role role, LinkContext context, QByteArray expectedFingerprint,
         QObject* parent);
    ~Link() override;

    bool isPaired() const { return paired_; }
    const QString& peerId() const { return peerId_; }
    Role role() const { return role_; }
    const QString& peerText() const { return peerText_; }
    const QString& peerProfileText() const { return peerProfile_; }
    QByteArray peerFingerprint() const;
    QHostAddress peerAddress() const { return socket_->peerAddress(); }
    quint16 peerPort() const { return socket_->peerPort(); }

    void sendProfile(const QString& text);
    // Queues a stream; false when the link is not paired.
    bool queue(const QString& name, std::unique_ptr<QIODevice> data, qint64 length);
    // Says goodbye and closes.
    void goodbye();
    // Gives up a link still pairing, telling the other side so that neither reports a failure:
    // two managers that opened links to each other at once keep one of them.
    void withdraw();

signals:
    // An accepting link learnt who opened it; a handler may withdraw it before it answers.
    void helloReceived(platform::tether::detail::Link* link);
    void pairedUp(platform::tether::detail::Link* link);
    void profileChanged(platform::tether::detail::Link* link);
    void failed(platform::tether::detail::Link* link, const QString& reason);
    void closed(platform::tether::detail::Link* link);
    void resourceReceived(const QString& name, const QString& filePath);
    void resourceRefused(const QString& name, const QString& reason);
    void sent(const QString& name, bool ok);

private:
    void onEncrypted();
    void onReadyRead();
    void onDisconnected();
    void handleFrame(char type, const QByteArray& payload);
    void handlePairing(char type, const QByteArray& payload);
    void handleData(const char* data, qint64 size);
    void sendFrame(char type, const QByteArray& payload);
    void fail(const QString& reason);
    void closeQuietly();
    QString closedBeforePairing() const;
    void pump();
    void finishReceive();
    void dropReceive(const QString& reason);

    QSslSocket* socket_;
    Role role_;
    LinkContext ctx_;
    QByteArray expected_;
    QTimer pairingTimer_;
    QByteArray buffer_;   // a frame's header, and a control frame's payload, as they come
    qint64 dataLeft_ = 0; // bytes of the current data frame still to read
    QByteArray inChunk_;  // data read from the socket on its way to the stream's file
    QByteArray outChunk_; // the data frame being written
    bool paired_ = false;
    bool closing_ = false;
    int step_ = 0;
    QByteArray clientNonce_, serverNonce_;
    QString peerId_, peerText_, peerProfile_;

    // receiving one stream
    QString inName_;
    qint64 inRemaining_ = -1; // -1: no stream under way
    bool inSkipping_ = false;
    std::unique_ptr<QFile> inFile_;

    // sending
    struct Out {
        QString name;
        std::unique_ptr<QIODevice> data;
        qint64 remaining = 0;
        bool started = false;
    };
    std::deque<Out> out_;
};

} // namespace platform::tether::detail
