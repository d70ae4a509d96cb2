#pragma once

// A POP3 session on one connection: login at open, then STAT, UIDL, TOP n 0, RETR, DELE and
// NOOP on the same connection; QUIT (which applies the deletions) at close. Message numbers
// are those of this session, so a request that found the connection replaced by a new one
// fails instead of acting on another session's numbering. Blocking: run it off the UI thread.

#include "platform/mail/CurlTransfer.h"

#include <QByteArray>
#include <QMap>

#include <memory>

namespace platform::mail {

class Pop3Session {
public:
    // Connects and logs in (port 995: TLS from the first byte; otherwise STLS, required when
    // there is a password). Throws MailError.
    explicit Pop3Session(ServerSettings settings);
    ~Pop3Session();

    bool isOpen() const { return bool(curl_); }
    // Number of messages in the mailbox.
    int stat();
    // Message number -> unique id, for every message.
    QMap<int, QByteArray> uidl();
    // The unique id of message n.
    QByteArray uidlOf(int n);
    // The header of message n (TOP n 0).
    QByteArray top(int n);
    // The whole of message n.
    QByteArray retr(int n);
    // Marks message n deleted after checking that n is still the message with uid (as listed);
    // throws MailError and marks nothing when it is not.
    void dele(int n, const QByteArray& uid);
    void noop();
    // QUIT: the server removes the messages marked deleted. The session is then closed.
    void quit();

private:
    QByteArray command(const QString& what, const QString& custom, const QString& path,
                       bool multiline);
    ServerSettings settings_;
    std::unique_ptr<CurlTransfer> curl_;
    QString base_;
    bool used_ = false;
};

} // namespace platform::mail
