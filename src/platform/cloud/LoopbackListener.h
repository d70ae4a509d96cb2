#pragma once

// The sign-in's way back from the browser: a listener on 127.0.0.1 that takes one request,
// checks its path and state, answers a short page and ends; or ends at its time-out.

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

namespace platform::cloud {

struct CallbackResult {
    QString code;  // the authorization code, when error is empty
    QString error; // why the sign-in ended without one
    bool ok() const { return error.isEmpty(); }
};

class LoopbackListener : public QObject {
    Q_OBJECT
public:
    // path is the callback's path ("/" when the address has none); state the value the
    // request must carry.
    LoopbackListener(quint16 port, QString path, QByteArray state, int timeoutMs,
                     QObject* parent = nullptr);
    ~LoopbackListener() override;

    // Starts listening; false with *error when the port cannot be taken (in use).
    [[nodiscard]] bool start(QString* error);
    // Stops listening and frees the port; no result follows.
    void cancel();
    bool listening() const;

signals:
    // Once per start: the code, or why there is none.
    void finished(const platform::cloud::CallbackResult& result);

private:
    void onConnection();
    void onReadable();
    void finish(const CallbackResult& result);
    CallbackResult judge(const QByteArray& head) const;

    quint16 port_;
    QString path_;
    QByteArray state_;
    QTcpServer* server_ = nullptr;
    QPointer<QTcpSocket> socket_;
    QByteArray head_;
    QTimer timer_;
    bool done_ = false;
};

} // namespace platform::cloud

Q_DECLARE_METATYPE(platform::cloud::CallbackResult)
