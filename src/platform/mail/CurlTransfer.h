#pragma once

// What every mail connection shares: one libcurl handle, the TLS rules and the login.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>

typedef void CURL;

namespace platform::mail {

// Where and how to connect. The password is handed to libcurl only as a login option, never in
// a URL, a message or a log.
struct ServerSettings {
    QString host;
    int port = 0;
    QString user;
    QByteArray password; // empty: no login
    // A CA bundle in place of the system's trust store. Tests only: the certificate is still
    // checked, against these authorities and the host name.
    QString caFile;
    std::chrono::seconds timeout{30};
    // When given and set, a transfer in progress ends within about a second with MailError,
    // so the caller can close without waiting out the time-outs.
    std::shared_ptr<const std::atomic<bool>> stop;
    // STARTTLS must succeed even without a login (an account set up as secure).
    bool requireTls = false;
};

// True for the ports that speak TLS from the first byte (995, 465).
bool isImplicitTlsPort(int port);

// One libcurl easy handle kept for a session, so later requests reuse its connection.
class CurlTransfer {
public:
    CurlTransfer();
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* handle() const { return curl_; }
    // Sets the TLS rules, the login and the time-outs. requireTls: STARTTLS/STLS must succeed
    // before anything else is sent (always when there is a password); otherwise it is used when
    // offered.
    void configure(const ServerSettings& s, bool requireTls);
    // Runs the request; throws MailError with curl's reason and the server's last reply.
    void perform(const QString& what);
    // The server's replies written to the header stream during the last perform().
    const QByteArray& replies() const { return replies_; }
    QByteArray& body() { return body_; }
    // Connections opened by the last perform() (0 when the open one was reused).
    long newConnections() const;

private:
    CURL* curl_;
    QByteArray replies_;
    QByteArray body_;
    char error_[256] = {};
    QString server_;
    std::shared_ptr<const std::atomic<bool>> stop_;
};

} // namespace platform::mail
