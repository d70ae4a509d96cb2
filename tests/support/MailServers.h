#pragma once

// Real mail servers on loopback for the tests: Dovecot (POP3, STLS and implicit TLS) and an
// aiosmtpd sink, with a test CA and certificates made by `openssl`.

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>

namespace qmtest {

// A CA, a certificate for "localhost" and one for "other.example" signed by it.
struct TestCertificates {
    QString caFile, certFile, keyFile, wrongCertFile, wrongKeyFile;
};
TestCertificates makeCertificates(const QString& dir);

// A TCP port on 127.0.0.1 that nothing listens on now.
int freePort();
// True once something accepts connections on 127.0.0.1:port (bounded wait).
bool waitForPort(int port, const QProcess* server = nullptr);

class Dovecot {
public:
    // pop3Port: STLS offered; pop3sPort: TLS from the first byte. One user "ana" with password.
    Dovecot(const QString& dir, const TestCertificates& certs, int pop3Port, int pop3sPort,
            bool useWrongCert = false);
    ~Dovecot();
    static constexpr const char* kUser = "ana";
    static constexpr const char* kPassword = "s3cret pass";
    // Puts a message into the user's mailbox; messages sort by order.
    void deliver(const QByteArray& message, int order);
    QString maildir() const { return dir_ + "/Maildir"; }

private:
    QString dir_;
    QProcess process_;
};

class SmtpSink {
public:
    // mode: "plain", "starttls" (required before AUTH or MAIL) or "implicit".
    SmtpSink(const QString& dir, const TestCertificates& certs, int port, const QString& mode,
             const QString& user = "ana", const QString& password = "s3cret pass");
    ~SmtpSink();
    QString folder() const { return dir_; }
    QByteArray events() const;
    QByteArray message(int n) const;  // msg<n>.eml
    QByteArray envelope(int n) const; // msg<n>.json

private:
    QString dir_;
    QProcess process_;
};

// A POP3 server offering no STLS that writes every line it receives to `record`.
class Pop3Recorder {
public:
    Pop3Recorder(int port, const QString& record);
    ~Pop3Recorder();

private:
    QProcess process_;
};

} // namespace qmtest
