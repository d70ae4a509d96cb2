/*
 * Waits on a local port for the browser's return and turns its request into one CallbackResult.
 * start() opens the server and the timer; onConnection() takes the first connection and closes the
 * server; onReadable() gathers the request head, has judge() check it, answers with page() and
 * calls finish(). An answer, the time-out and cancel() compete to end the wait, and done_ lets
 * only the first of them count.
 */
#include "platform/cloud/LoopbackListener.h"

#include "platform/cloud/Log.h"
#include "platform/os/SignalByName.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace platform::cloud {

namespace {

constexpr int kMaxHead = 16 * 1024;

// The error may contain text from the request's query, so it is escaped before it goes into the
// HTML.
QByteArray page(const CallbackResult& r)
{
    const QByteArray text =
        r.ok() ? QByteArray("Quillmere is signed in. You can close this page.")
               : QByteArray("Quillmere could not sign in: ") + r.error.toHtmlEscaped().toUtf8();
    const QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Quillmere"
                            "</title></head><body><p>" +
                            text + "</p></body></html>";
    return QByteArray(r.ok() ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 400 Bad Request\r\n") +
           "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
           "Connection: close\r\nContent-Length: " +
           QByteArray::number(html.size()) + "\r\n\r\n" + html;
}

} // namespace

LoopbackListener::LoopbackListener(quint16 port, QString path, QByteArray state, int timeoutMs,
                                   QObject* parent)
    : QObject(parent), port_(port), path_(path.isEmpty() ? QStringLiteral("/") : std::move(path)),
      state_(std::move(state))
{
    timer_.setSingleShot(true);
    timer_.setInterval(timeoutMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        finish({{}, QStringLiteral("The sign-in timed out: the browser did not come back.")});
    });
}

LoopbackListener::~LoopbackListener()
{
    if (socket_)
        socket_->abort();
}

// Resets done_ and head_, so the same object can wait again after an earlier result. On failure
// server_ is null again and the timer has not started, so no result follows.
bool LoopbackListener::start(QString* error)
{
    done_ = false;
    head_.clear();
    delete server_;
    server_ = new QTcpServer(this);
    if (!server_->listen(QHostAddress::LocalHost, port_)) {
        if (error)
            *error = QStringLiteral("Cannot wait for the sign-in on 127.0.0.1 port %1: %2")
                         .arg(port_)
                         .arg(server_->errorString());
        delete server_;
        server_ = nullptr;
        return false;
    }
    server_->setMaxPendingConnections(1);
    platform::os::connectByName(server_, "newConnection()", this, [this] { onConnection(); });
    timer_.start();
    return true;
}

bool LoopbackListener::listening() const
{
    return server_ && server_->isListening();
}

void LoopbackListener::cancel()
{
    // Set before the socket is aborted, so nothing that arrives late can still emit a result.
    done_ = true;
    timer_.stop();
    if (server_) {
        server_->close();
        server_->deleteLater();
        server_ = nullptr;
    }
    if (socket_)
        socket_->abort();
}

void LoopbackListener::onConnection()
{
    if (!server_)
        return;
    QTcpSocket* s = server_->nextPendingConnection();
    // One request only: the port is freed as soon as it arrived.
    server_->close();
    if (!s)
        return;
    // The socket is created as the server's child and would be deleted with it in finish(),
    // perhaps before the page was sent.
    s->setParent(this);
    socket_ = s;
    connect(s, &QIODevice::readyRead, this, &LoopbackListener::onReadable);
    platform::os::connectByName(s, "disconnected()", s, [s] { s->deleteLater(); });
    // Data may have arrived before readyRead was connected, and no further signal need come for
    // it.
    if (s->bytesAvailable() > 0)
        onReadable();
}

void LoopbackListener::onReadable()
{
    if (!socket_ || done_)
        return;
    // Reads at most one byte past the limit: a head of 16385 bytes without a blank line is known
    // to be too long, and no more is stored. Shorter partial heads wait for the next readyRead.
    head_ += socket_->read(kMaxHead + 1 - head_.size());
    const bool complete = head_.contains("\r\n\r\n") || head_.contains("\n\n");
    if (!complete && head_.size() <= kMaxHead)
        return;
    const CallbackResult r =
        complete ? judge(head_)
                 : CallbackResult{{}, QStringLiteral("The sign-in answer is too long.")};
    socket_->write(page(r));
    // Closes only after the written page has gone out, whereas abort() would discard it.
    socket_->disconnectFromHost();
    finish(r);
}

// For "GET /?code=abc&state=xyz HTTP/1.1" the line splits into three parts, the path is "/" and
// the code "abc". State is compared before error or code is read, so a request from elsewhere can
// supply neither.
CallbackResult LoopbackListener::judge(const QByteArray& head) const
{
    const QList<QByteArray> line = head.left(head.indexOf('\n')).trimmed().split(' ');
    if (line.size() != 3 || line[0] != "GET")
        return {{}, QStringLiteral("The sign-in answer was not a browser request.")};
    const QUrl url(QString::fromLatin1(line[1]), QUrl::StrictMode);
    if (!url.isValid() || url.path() != path_)
        return {{}, QStringLiteral("The sign-in answer came to an unexpected address.")};
    const QUrlQuery q(url);
    if (q.queryItemValue("state", QUrl::FullyDecoded).toUtf8() != state_)
        return {{},
                QStringLiteral("The sign-in answer does not belong to this sign-in (wrong "
                               "state); nothing was accepted.")};
    if (q.hasQueryItem("error")) {
        QString why = q.queryItemValue("error_description", QUrl::FullyDecoded);
        if (why.isEmpty())
            why = q.queryItemValue("error", QUrl::FullyDecoded);
        return {{}, QStringLiteral("The service refused the sign-in: %1").arg(why.left(300))};
    }
    const QString code = q.queryItemValue("code", QUrl::FullyDecoded);
    if (code.isEmpty())
        return {{}, QStringLiteral("The sign-in answer holds no code.")};
    return {code, {}};
}

void LoopbackListener::finish(const CallbackResult& result)
{
    if (done_)
        return;
    done_ = true;
    timer_.stop();
    if (server_) {
        server_->close();
        // Deletion is deferred because finish() can run inside onConnection(), while the server is
        // still delivering its signal.
        server_->deleteLater();
        server_ = nullptr;
    }
    if (!result.ok())
        qCInfo(lcCloud) << "sign-in callback refused:" << result.error;
    emit finished(result);
}

} // namespace platform::cloud
