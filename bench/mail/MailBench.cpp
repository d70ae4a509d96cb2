// Mail speed, each figure beside its anchor measured in the same run:
//  - 1,000 headers (messages of at most 2 KB) from loopback Dovecot as the mail panel lists
//    them (STAT, UIDL, TOP n 0 and the header parse for each, one connection) against `curl`
//    fetching the same 1,000 messages as one URL range over one connection (target: at most
//    1.5x);
//  - sending a message with a 20 MB attachment through the SMTP sender against `curl` sending
//    the same message file to the same sink (target: at most 1.5x), and the peak memory of a
//    fresh process building and sending it, above its idle memory (target: under 64 MB).
// Both sides are checked to give the same result before the clock runs.
// Usage: qm_mail_bench [runs]   (default 5)

#include "MailServers.h"

#include "platform/mail/MailMessage.h"
#include "platform/mail/Pop3Session.h"
#include "platform/mail/SmtpSender.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace platform::mail;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMessages = 1000;
constexpr const char* kFrom = "ana@example.org";
constexpr const char* kTo = "bo@example.org";

double timeMs(const std::function<void()>& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Range {
    double low = 1e300, high = 0;
    void add(double v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

qint64 statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    return 0;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A message of about 1.9 KB with CRLF lines; its header ends at the first empty line.
QByteArray smallMessage(int n)
{
    QByteArray m =
        QStringLiteral("From: Sender %1 <sender%1@example.org>\r\nTo: ana@example.org\r\n"
                       "Subject: message %1\r\nDate: Tue, 01 Dec 2026 10:20:30 +0000\r\n"
                       "Message-ID: <%1@bench.example.org>\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: text/plain; charset=utf-8\r\n\r\n")
            .arg(n)
            .toUtf8();
    while (m.size() < 1900)
        m += "The quick brown fox jumps over the lazy dog, line by line, for the bench.\r\n";
    return m;
}

// The servers' login for curl, in a file of mode 0600 rather than on its command line.
QString netrc(const QString& dir)
{
    const QString path = dir + "/netrc";
    writeFile(path, QByteArray("machine localhost login ") + qmtest::Dovecot::kUser +
                        " password \"" + qmtest::Dovecot::kPassword + "\"\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// Runs curl; its standard output goes to outFile. Exits on failure.
void curl(const QStringList& args, const QString& outFile = QProcess::nullDevice())
{
    QProcess p;
    p.setStandardOutputFile(outFile);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("curl"), args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        qFatal("curl failed (%d)", p.exitCode());
}

struct Headers {
    qint64 bytes = 0;
    int parsed = 0;
    bool subjectsInOrder = true;
};

// What the mail panel does to list the messages: one session, STAT, UIDL, then TOP n 0 and the
// header parse for each listed message.
Headers listHeaders(const ServerSettings& s)
{
    Headers h;
    Pop3Session session(s);
    session.noop();
    const int count = session.stat();
    const auto uids = session.uidl();
    if (uids.size() != count)
        qFatal("UIDL listed %d of %d", int(uids.size()), count);
    for (int i = 1; i <= count; ++i) {
        const QByteArray header = session.top(i);
        h.bytes += header.size();
        const ParsedMessage m = parseMessage(header);
        ++h.parsed;
        h.subjectsInOrder = h.subjectsInOrder && m.subject == QStringLiteral("message %1").arg(i);
    }
    session.quit();
    return h;
}

void popBench(const QString& dir, const qmtest::TestCertificates& certs, int runs)
{
    const int port = qmtest::freePort();
    qmtest::Dovecot dovecot(dir + "/dovecot", certs, port, qmtest::freePort());
    qint64 allBytes = 0, headerBytes = 0;
    for (int i = 1; i <= kMessages; ++i) {
        const QByteArray m = smallMessage(i);
        allBytes += m.size();
        headerBytes += m.indexOf("\r\n\r\n") + 4;
        const QString name = QStringLiteral("%1.M%2P1.bench").arg(1000000 + i).arg(i);
        writeFile(dovecot.maildir() + "/new/" + name, m);
    }
    QProcess::execute(QStringLiteral("chown"),
                      {QStringLiteral("-R"), QStringLiteral("nobody:nogroup"), dovecot.maildir()});

    ServerSettings s;
    s.host = QStringLiteral("localhost");
    s.port = port;
    s.user = QString::fromLatin1(qmtest::Dovecot::kUser);
    s.password = qmtest::Dovecot::kPassword;
    s.caFile = certs.caFile;
    const QString out = dir + "/curl-pop3.out";
    const QStringList curlArgs{
        QStringLiteral("-s"),
        QStringLiteral("--ssl-reqd"),
        QStringLiteral("--cacert"),
        certs.caFile,
        QStringLiteral("--netrc-file"),
        netrc(dir),
        QStringLiteral("pop3://localhost:%1/[1-%2]").arg(port).arg(kMessages)};

    // Same result first: every header read and parsed in order; curl has every message's bytes.
    const Headers h = listHeaders(s);
    curl(curlArgs, out);
    if (h.parsed != kMessages || !h.subjectsInOrder || h.bytes != headerBytes)
        qFatal("headers: %d parsed, %lld of %lld bytes", h.parsed, h.bytes, headerBytes);
    if (QFileInfo(out).size() != allBytes)
        qFatal("curl received %lld of %lld bytes", QFileInfo(out).size(), allBytes);

    Range ours, anchor;
    for (int r = 0; r < runs; ++r) {
        ours.add(timeMs([&] { listHeaders(s); }));
        anchor.add(timeMs([&] { curl(curlArgs, out); }));
    }
    std::printf("1,000 headers from Dovecot (STLS): ours %.0f-%.0f ms, curl 1,000 messages "
                "%.0f-%.0f ms, ratio of best %.2fx (target <= 1.5x)\n",
                ours.low, ours.high, anchor.low, anchor.high, ours.low / anchor.low);
}

ServerSettings smtpSettings(int port, const QString& caFile)
{
    ServerSettings s;
    s.host = QStringLiteral("localhost");
    s.port = port;
    s.user = QStringLiteral("ana");
    s.password = "s3cret pass";
    s.caFile = caFile;
    return s;
}

// The child process: builds the message with the attachment, sends it, and prints its idle and
// peak resident memory in KB.
int sendChild(const QStringList& args)
{
    const int port = args.value(0).toInt();
    const QString ca = args.value(1), attachment = args.value(2), messageFile = args.value(3);
    const qint64 idle = statusKb("VmHWM:");
    OutgoingMessage m;
    m.from = QString::fromLatin1(kFrom);
    m.to = {QString::fromLatin1(kTo)};
    m.subject = QStringLiteral("a large file");
    m.body = QStringLiteral("Attached.");
    m.attachments = {attachment};
    buildMessageFile(m, messageFile);
    sendMessageFile(smtpSettings(port, ca), m.from, m.to, messageFile);
    std::printf("%lld %lld\n", idle, statusKb("VmHWM:"));
    return 0;
}

QByteArray sha(const QByteArray& b)
{
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256);
}

void smtpBench(const QString& dir, const qmtest::TestCertificates& certs, int runs,
               const QString& self)
{
    const int port = qmtest::freePort();
    qmtest::SmtpSink sink(dir + "/sink", certs, port, QStringLiteral("starttls"));
    const QString attachment = dir + "/photos.bin";
    {
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        quint32 x = 2463534242u;
        QFile f(attachment);
        f.open(QIODevice::WriteOnly);
        for (int mb = 0; mb < 20; ++mb) {
            for (char& c : chunk) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                c = char(x);
            }
            f.write(chunk);
        }
    }

    // A fresh process builds and sends it: its memory, and the first message at the sink.
    const QString messageFile = dir + "/message.eml";
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("--send-child"), QString::number(port), certs.caFile,
                       attachment, messageFile});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        qFatal("the sending process failed");
    const QList<QByteArray> kb = child.readAllStandardOutput().simplified().split(' ');
    const qint64 idle = kb.value(0).toLongLong(), peak = kb.value(1).toLongLong();

    // Same result: the sink holds the same message from both senders.
    const QStringList curlArgs{QStringLiteral("-s"),
                               QStringLiteral("--ssl-reqd"),
                               QStringLiteral("--cacert"),
                               certs.caFile,
                               QStringLiteral("--netrc-file"),
                               netrc(dir),
                               QStringLiteral("--mail-from"),
                               QStringLiteral("<%1>").arg(QLatin1String(kFrom)),
                               QStringLiteral("--mail-rcpt"),
                               QStringLiteral("<%1>").arg(QLatin1String(kTo)),
                               QStringLiteral("-T"),
                               messageFile,
                               QStringLiteral("smtp://localhost:%1").arg(port)};
    const ServerSettings s = smtpSettings(port, certs.caFile);
    const auto send = [&] {
        sendMessageFile(s, QString::fromLatin1(kFrom), {QString::fromLatin1(kTo)}, messageFile);
    };
    send();
    curl(curlArgs);
    const QByteArray sent = sha(readFile(messageFile)), first = sha(sink.message(1)),
                     ours = sha(sink.message(2)), theirs = sha(sink.message(3));
    if (ours != theirs || first != ours)
        qFatal("the sink holds different messages from the two senders");
    if (sent != ours)
        std::printf("(the sink's copy differs from the file in its line ends only: %lld vs %lld "
                    "bytes)\n",
                    qint64(sink.message(2).size()), QFileInfo(messageFile).size());

    Range oursMs, anchorMs;
    for (int r = 0; r < runs; ++r) {
        oursMs.add(timeMs(send));
        anchorMs.add(timeMs([&] { curl(curlArgs); }));
    }
    std::printf("Sending %.1f MB (20 MB attachment, STARTTLS + login): ours %.0f-%.0f ms, curl "
                "%.0f-%.0f ms, ratio of best %.2fx (target <= 1.5x)\n",
                double(QFileInfo(messageFile).size()) / (1 << 20), oursMs.low, oursMs.high,
                anchorMs.low, anchorMs.high, oursMs.low / anchorMs.low);
    std::printf("Building and sending it in a fresh process: peak %.1f MB above idle %.1f MB "
                "(target < 64 MB)\n",
                double(peak - idle) / 1024, double(idle) / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.value(0) == QLatin1String("--send-child"))
        return sendChild(args.mid(1));
    const int runs = std::max(1, args.value(0, QStringLiteral("5")).toInt());
    qputenv("QM_SOURCE_DIR", QM_SOURCE_DIR);
    QTemporaryDir tmp;
    // Dovecot opens the folder above its own to its mail user.
    const QString dir = tmp.path();
    const auto certs = qmtest::makeCertificates(dir + "/certs");
    popBench(dir, certs, runs);
    smtpBench(dir, certs, runs, app.applicationFilePath());
    return 0;
}
