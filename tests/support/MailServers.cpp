/*
 * Starts the tests' mail servers as child processes and prepares what they read: certificates, a
 * password file, a configuration and a Maildir. The caller picks the ports and makes the
 * certificates first, then builds a server object, whose constructor returns once the server is
 * ready and throws otherwise. Dovecot counts as ready when both its ports accept a connection, the
 * Python servers when they print READY. What the servers receive ends up in files, which SmtpSink
 * reads back for the test. The destructors ask a server to stop, wait, and kill it only if it is
 * still running.
 */
#include "MailServers.h"
#include "EndWithTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace qmtest {

namespace {

// Runs a program to its end and throws with its error output if it fails or takes over 60 seconds.
// A program that cannot be started also ends here, since waitForFinished then returns false. No
// shell is involved, so arguments with spaces need no quoting, and relative file names are looked
// up in cwd.
void run(const QString& program, const QStringList& args, const QString& cwd)
{
    QProcess p;
    p.setWorkingDirectory(cwd);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("%1 failed: %2")
                                     .arg(program, QString::fromUtf8(p.readAllStandardError()))
                                     .toStdString());
}

// The file is closed on return, so the program started next finds the whole text in it.
void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

// With QM_SOURCE_DIR unset the path begins at "/tests", no script is found there, and the server's
// constructor throws.
QString sourceDir()
{
    return qEnvironmentVariable("QM_SOURCE_DIR") + "/tests/platform/mail";
}

// The 30 seconds start anew after each piece of output. A script that ends early makes
// waitForReadyRead return false without waiting them out, and its error output goes into the
// exception.
void waitReady(QProcess& p, const QString& what)
{
    while (p.waitForReadyRead(30000))
        if (p.readAllStandardOutput().contains("READY"))
            return;
    throw std::runtime_error(
        (what + " did not start: " + QString::fromUtf8(p.readAllStandardError())).toStdString());
}

void issueCertificates(const QString& dir)
{
    // Makes a key and a request, then has the CA sign it. The host name goes into an extension
    // file because "openssl x509 -req" does not by default carry extensions over from the request,
    // and clients check subjectAltName. The keys have no passphrase, so a server can load them
    // unattended.
    const auto issue = [&](const QString& name, const QString& cn) {
        writeText(dir + "/" + name + ".ext", "subjectAltName=DNS:" + cn.toUtf8() + "\n");
        run("openssl",
            {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out",
             name + ".csr", "-subj", "/CN=" + cn},
            dir);
        run("openssl",
            {"x509", "-req", "-in", name + ".csr", "-CA", "ca.crt", "-CAkey", "ca.key",
             "-CAcreateserial", "-days", "2", "-out", name + ".crt", "-extfile", name + ".ext"},
            dir);
    };
    // The CA must exist before the first issue() call, which signs with ca.crt and ca.key.
    run("openssl",
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt",
         "-days", "2", "-subj", "/CN=Quillmere Test CA"},
        dir);
    issue("localhost", "localhost");
    // Signed by the same CA but for another host, so a client connecting to localhost can object
    // to the name alone.
    issue("other", "other.example");
}

} // namespace

TestCertificates makeCertificates(const QString& dir)
{
    // Made once per process and copied: three RSA keys are most of a mail test's start, and a
    // suite's tests run in one process.
    static QTemporaryDir made;
    // The comma expression gives the void call a value, so that it can initialise a static and run
    // once. If it throws, the static stays unset and the next call tries again.
    static const bool issued = (issueCertificates(made.path()), true);
    (void)issued;
    QDir().mkpath(dir);
    for (const char* name :
         {"ca.crt", "ca.key", "localhost.crt", "localhost.key", "other.crt", "other.key"}) {
        const QString to = dir + "/" + name;
        // QFile::copy does not overwrite, so a copy left from an earlier call has to go first.
        QFile::remove(to);
        if (!QFile::copy(made.filePath(name), to))
            throw std::runtime_error(("cannot copy " + to).toStdString());
    }
    // The values follow the field order of TestCertificates; ca.key is copied but has no field
    // there.
    return {dir + "/ca.crt", dir + "/localhost.crt", dir + "/localhost.key", dir + "/other.crt",
            dir + "/other.key"};
}

// Binds to port 0 and asks the system which number it chose. The socket never listens or connects,
// so closing it leaves the port free for a server at once.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(s);
        throw std::runtime_error("no free port");
    }
    ::close(s);
    return ntohs(a.sin_port);
}

// Tries up to 600 times with 50 ms between, about 30 seconds. Given a server process, it gives up
// as soon as that has ended; with null only the count limits it. A successful try is a real
// connection closed at once, so the server sees a client that says nothing.
bool waitForPort(int port, const QProcess* server)
{
    for (int i = 0; i < 600 && (!server || server->state() != QProcess::NotRunning); ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        if (ok)
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Lays out the mailbox, password file and configuration under dir before starting the server.
// Handing the Maildir to nobody takes root rights, and run() throws without them.
Dovecot::Dovecot(const QString& dir, const TestCertificates& certs, int pop3Port, int pop3sPort,
                 bool useWrongCert)
    : dir_(dir)
{
    QDir().mkpath(dir + "/run");
    QDir().mkpath(dir + "/Maildir/new");
    QDir().mkpath(dir + "/Maildir/cur");
    QDir().mkpath(dir + "/Maildir/tmp");
    // Dovecot's mail process runs as nobody: it must reach the mailbox through the test folder.
    QFile::setPermissions(QFileInfo(dir).absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ExeOther | QFileDevice::ExeGroup);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                   QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                   QFileDevice::ExeGroup);
    // Dovecot reads mail as an ordinary user, never as root.
    run("chown", {"-R", "nobody:nogroup", dir + "/Maildir"}, dir);
    writeText(dir + "/passwd", QByteArray(kUser) + ":{PLAIN}" + kPassword + "::::::\n");
    // The wrong pair is valid for other.example, so that a test can see a client's host name check
    // fail.
    const QString cert = useWrongCert ? certs.wrongCertFile : certs.certFile;
    const QString key = useWrongCert ? certs.wrongKeyFile : certs.keyFile;
    // The first arg() fills %1 to %3 in one pass; each later one takes the lowest number left, so
    // pop3Port becomes %4 and pop3sPort %5. The %f has no digit and stays for Dovecot to read.
    const QByteArray conf =
        QStringLiteral(
            "base_dir = %1/run\n"
            "state_dir = %1/run\n"
            "log_path = %1/dovecot.log\n"
            "protocols = pop3\n"
            "listen = 127.0.0.1\n"
            "ssl = yes\n"
            "ssl_cert = <%2\n"
            "ssl_key = <%3\n"
            "disable_plaintext_auth = yes\n"
            "auth_mechanisms = plain\n"
            "first_valid_uid = 0\n"
            "mail_location = maildir:%1/Maildir:INDEX=MEMORY\n"
            "pop3_uidl_format = %f\n"
            "passdb {\n  driver = passwd-file\n  args = %1/passwd\n}\n"
            "userdb {\n  driver = static\n  args = uid=nobody gid=nogroup home=%1/Maildir\n}\n"
            "service pop3-login {\n  chroot =\n"
            "  inet_listener pop3 {\n    port = %4\n  }\n"
            "  inet_listener pop3s {\n    port = %5\n    ssl = yes\n  }\n}\n"
            "service stats {\n  unix_listener stats-reader {\n    mode = 0666\n  }\n"
            "  unix_listener stats-writer {\n    mode = 0666\n  }\n}\n")
            .arg(dir, cert, key)
            .arg(pop3Port)
            .arg(pop3sPort)
            .toUtf8();
    writeText(dir + "/dovecot.conf", conf);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithTest(process_);
    // With -F Dovecot stays in the foreground, so process_ is the server itself: its state shows
    // whether it runs, and terminate() reaches it.
    process_.start("/usr/sbin/dovecot", {"-F", "-c", dir + "/dovecot.conf"});
    if (!process_.waitForStarted() || !waitForPort(pop3Port, &process_) ||
        !waitForPort(pop3sPort, &process_))
        throw std::runtime_error("dovecot did not start");
}

Dovecot::~Dovecot()
{
    // Asking first lets Dovecot stop its own child processes. The last wait collects the process
    // after a kill.
    process_.terminate();
    if (!process_.waitForFinished(30000))
        process_.kill();
    process_.waitForFinished(5000);
}

// Each undelivered message needs its own order, because the file name is built from nothing else
// and QFile::rename does not replace an existing file. Order 3 gives "1000003.M3P1.test".
void Dovecot::deliver(const QByteArray& message, int order)
{
    // Maildir sorts new mail by its file name's leading time stamp.
    const QString name = QStringLiteral("%1.M%2P1.test").arg(1000000 + order).arg(order);
    // Written in tmp, handed to nobody and only then moved to new, so the server never meets a
    // message that is half written or that it may not read.
    writeText(dir_ + "/Maildir/tmp/" + name, message);
    run("chown", {"nobody:nogroup", dir_ + "/Maildir/tmp/" + name}, dir_);
    QFile::rename(dir_ + "/Maildir/tmp/" + name, dir_ + "/Maildir/new/" + name);
}

SmtpSink::SmtpSink(const QString& dir, const TestCertificates& certs, int port, const QString& mode,
                   const QString& user, const QString& password)
    : dir_(dir)
{
    QDir().mkpath(dir);
    endWithTest(process_);
    process_.start("/usr/bin/python3",
                   {sourceDir() + "/smtp_sink.py", "--port", QString::number(port), "--out", dir,
                    "--cert", certs.certFile, "--key", certs.keyFile, "--mode", mode, "--user",
                    user, "--password", password});
    waitReady(process_, "smtp_sink.py");
}

SmtpSink::~SmtpSink()
{
    // Closing its standard input is how the script is asked to end; it is killed if it still runs
    // after 30 seconds.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(30000))
        process_.kill();
}

// A log that does not exist yet reads as empty, so a test can ask before anything has happened.
QByteArray SmtpSink::events() const
{
    QFile f(dir_ + "/events.log");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Number 1 reads msg1.eml; a message that has not arrived gives an empty result and no error.
QByteArray SmtpSink::message(int n) const
{
    QFile f(QStringLiteral("%1/msg%2.eml").arg(dir_).arg(n));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray SmtpSink::envelope(int n) const
{
    QFile f(QStringLiteral("%1/msg%2.json").arg(dir_).arg(n));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes no certificates, as it offers no TLS. Port and record file are passed by position, and the
// constructor returns only after READY, so a client can connect straight away.
Pop3Recorder::Pop3Recorder(int port, const QString& record)
{
    endWithTest(process_);
    process_.start("/usr/bin/python3",
                   {sourceDir() + "/pop3_recorder.py", QString::number(port), record});
    waitReady(process_, "pop3_recorder.py");
}

Pop3Recorder::~Pop3Recorder()
{
    process_.closeWriteChannel();
    if (!process_.waitForFinished(30000))
        process_.kill();
}

} // namespace qmtest
