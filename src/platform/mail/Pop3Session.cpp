/*
 * Runs a POP3 session over one CurlTransfer. Requests pass through command(), which sets the
 * options, performs the transfer and checks that the connection is still the one opened by the
 * constructor. Message numbers hold only for that connection, so a failed transfer or a
 * reconnection drops curl_, and later commands throw until the caller makes a new session.
 */
#include "platform/mail/Pop3Session.h"

#include "platform/mail/MailError.h"

#include <curl/curl.h>

namespace platform::mail {

namespace {

// "+OK 3 4096" -> 3: the number after "+OK" in a one-line reply.
long firstNumber(const QByteArray& replies, const QString& what)
{
    // The reply stream can also hold the greeting and the login answers, so the last "+OK" is the
    // one wanted. A missing or overflowing number leaves ok false.
    const int at = replies.lastIndexOf("+OK");
    if (at < 0)
        throw MailError(QStringLiteral("%1: the server gave no answer").arg(what));
    const QList<QByteArray> words = replies.mid(at + 3).simplified().split(' ');
    bool ok = false;
    const long n = words.isEmpty() ? 0 : words.front().toLong(&ok);
    if (!ok)
        throw MailError(QStringLiteral("%1: unreadable answer from the server").arg(what));
    return n;
}

} // namespace

Pop3Session::Pop3Session(ServerSettings settings) : settings_(std::move(settings))
{
    base_ = QStringLiteral("%1://%2:%3/")
                .arg(isImplicitTlsPort(settings_.port) ? "pop3s" : "pop3", settings_.host)
                .arg(settings_.port);
    curl_ = std::make_unique<CurlTransfer>();
    // Passing true demands STLS on ports without implicit TLS, with or without a password.
    curl_->configure(settings_, true);
    noop(); // connects and logs in
}

Pop3Session::~Pop3Session() = default;

QByteArray Pop3Session::command(const QString& what, const QString& custom, const QString& path,
                                bool multiline)
{
    if (!curl_)
        throw MailError(QStringLiteral("%1: the connection to %2 is closed; receive again")
                            .arg(what, settings_.host));
    CURL* c = curl_->handle();
    // Options stay on the handle between requests, so all three are set each time. A null custom
    // request restores curl's own command, which is RETR when the URL names a message. NOBODY
    // keeps curl from waiting for a multi-line body after a one-line reply.
    curl_easy_setopt(c, CURLOPT_URL, (base_ + path).toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST,
                     custom.isEmpty() ? nullptr : custom.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, multiline ? 0L : 1L);
    try {
        curl_->perform(what);
    } catch (...) {
        curl_.reset();
        throw;
    }
    // The first command has to open a connection, so a new one counts as a loss only from the
    // second on.
    if (used_ && curl_->newConnections() > 0) {
        // The old connection was lost and libcurl opened another: message numbers of the
        // listing may now name other messages.
        curl_.reset();
        throw MailError(QStringLiteral("%1: the connection to %2 was lost; receive again")
                            .arg(what, settings_.host));
    }
    used_ = true;
    return multiline ? curl_->body() : curl_->replies();
}

int Pop3Session::stat()
{
    return int(firstNumber(command("STAT", "STAT", {}, false), "STAT"));
}

QMap<int, QByteArray> Pop3Session::uidl()
{
    QMap<int, QByteArray> out;
    for (const QByteArray& line : command("UIDL", "UIDL", {}, true).split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        // The line "2 a1b2" becomes 2 -> "a1b2". The empty piece after the last line break has no
        // number and is skipped.
        bool ok = false;
        const int n = words.front().toInt(&ok);
        if (ok && words.size() >= 2)
            out.insert(n, words.at(1));
    }
    return out;
}

QByteArray Pop3Session::uidlOf(int n)
{
    const QByteArray reply = command("UIDL", QStringLiteral("UIDL %1").arg(n), {}, false);
    const int at = reply.lastIndexOf("+OK");
    const QList<QByteArray> words = reply.mid(at + 3).simplified().split(' ');
    // The reply must repeat the number asked for: with n = 5, "+OK 5 a1b2" gives "a1b2".
    if (at < 0 || words.size() < 2 || words.at(0) != QByteArray::number(n))
        throw MailError(QStringLiteral("UIDL: message %1 is not on the server").arg(n));
    return words.at(1);
}

QByteArray Pop3Session::top(int n)
{
    return command("TOP", QStringLiteral("TOP %1 0").arg(n), {}, true);
}

QByteArray Pop3Session::retr(int n)
{
    return command("RETR", {}, QString::number(n), true);
}

void Pop3Session::dele(int n, const QByteArray& uid)
{
    // This check goes through command() too, so a replaced connection throws here, before DELE is
    // sent.
    if (uidlOf(n) != uid)
        throw MailError(QStringLiteral("Message %1 on %2 is no longer the listed message; "
                                       "nothing was deleted. Receive again.")
                            .arg(n)
                            .arg(settings_.host));
    command("DELE", QStringLiteral("DELE %1").arg(n), {}, false);
}

void Pop3Session::noop()
{
    command("NOOP", "NOOP", {}, false);
}

void Pop3Session::quit()
{
    // Destroying the transfer is what sends QUIT. A second call finds curl_ empty and does
    // nothing.
    curl_.reset();
}

} // namespace platform::mail
