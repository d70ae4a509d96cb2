// POP3 and SMTP against real servers on loopback: Dovecot and an aiosmtpd sink, with a test CA.

#include "MailServers.h"

#include "platform/mail/MailError.h"
#include "platform/mail/MailMessage.h"
#include "platform/mail/Pop3Session.h"
#include "platform/mail/SmtpSender.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace platform::mail;
using qmtest::Dovecot;

namespace {

// Makes a message whose sender, subject and body all carry n, so a test can tell which one it got
// back. The first arg call fills all three %1 places; the second writes the minute with two
// digits. The remainder keeps the time valid: 3 gives 10:03:00 and 61 gives 10:01:00.
QByteArray numbered(int n)
{
    return QStringLiteral(
               "From: sender%1@example.org\r\nTo: ana@example.org\r\nSubject: message %1\r\n"
               "Date: Tue, 01 Dec 2026 10:%2:00 +0000\r\n\r\nbody %1\r\n")
        .arg(n)
        .arg(n % 60, 2, 10, QChar('0'))
        .toUtf8();
}

// Prepares certificates and two free ports, but no server: each test starts its own, since some
// need another certificate or a server that lacks STLS.
class Pop3Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        certs = qmtest::makeCertificates(dir.file("certs"));
        pop3Port = qmtest::freePort();
        pop3sPort = qmtest::freePort();
    }
    ServerSettings settings(int port) const
    {
        ServerSettings s;
        // The certificate is checked against this name, so it has to be the one the good test
        // certificate was made for.
        s.host = "localhost";
        s.port = port;
        s.user = Dovecot::kUser;
        s.password = Dovecot::kPassword;
        s.caFile = certs.caFile;
        return s;
    }
    // Servers are locals of the test bodies, so they are destroyed before the fixture and its
    // folder, in which they keep their files.
    qmtest::DataFolder dir;
    qmtest::TestCertificates certs;
    int pop3Port = 0, pop3sPort = 0;
};

TEST_F(Pop3Test, StlsSessionListsHeadersRetrievesAndCounts)
{
    Dovecot server(dir.file("dovecot"), certs, pop3Port, pop3sPort);
    for (int i = 1; i <= 3; ++i)
        server.deliver(numbered(i), i);
    // The constructor connects, switches to TLS and logs in, and throws when one of these fails.
    // There is no separate call to open a session.
    Pop3Session pop(settings(pop3Port));
    EXPECT_EQ(pop.stat(), 3);
    const QMap<int, QByteArray> uids = pop.uidl();
    EXPECT_EQ(uids.size(), 3);
    // Asking for one message's id must agree with the full listing, because deletion relies on
    // comparing the two.
    EXPECT_EQ(pop.uidlOf(2), uids.value(2));
    const QByteArray head = pop.top(2);
    EXPECT_TRUE(head.contains("Subject: message 2"));
    // TOP fetches the headers alone, so a listing can show subjects without downloading bodies.
    EXPECT_FALSE(head.contains("body 2"));
    EXPECT_EQ(parseMessage(pop.retr(3)).plainBody.trimmed(), "body 3");
    pop.noop();
}

TEST_F(Pop3Test, DeleteThenReceiveAgainFindsItGone)
{
    Dovecot server(dir.file("dovecot"), certs, pop3Port, pop3sPort);
    for (int i = 1; i <= 3; ++i)
        server.deliver(numbered(i), i);
    QByteArray gone;
    {
        Pop3Session pop(settings(pop3Port));
        gone = pop.uidl().value(2);
        // The id goes along with the number so that the session can tell whether the number still
        // names the same message.
        pop.dele(2, gone);
        // In POP3, DELE only marks a message; the server removes it when the session ends with
        // QUIT.
        pop.quit();
    }
    Pop3Session again(settings(pop3Port));
    EXPECT_EQ(again.stat(), 2);
    EXPECT_FALSE(again.uidl().values().contains(gone));
    // Numbers close up after a deletion: the former message 3 is now number 2, while its id stays
    // the same.
    EXPECT_TRUE(again.top(2).contains("Subject: message 3"));
}

TEST_F(Pop3Test, ARenumberedMailboxRefusesTheDelete)
{
    Dovecot server(dir.file("dovecot"), certs, pop3Port, pop3sPort);
    for (int i = 1; i <= 3; ++i)
        server.deliver(numbered(i), i);
    QMap<int, QByteArray> listed;
    {
        Pop3Session first(settings(pop3Port));
        listed = first.uidl();
    }
    {
        // Another client removes message 1: the listing's message 2 is now number 1, and number 2
        // names the listing's message 3.
        Pop3Session other(settings(pop3Port));
        // No quit() is called here, so the test relies on the destructor ending the session in a
        // way that carries out the deletion.
        other.dele(1, listed.value(1));
    }
    Pop3Session later(settings(pop3Port));
    // Number 2 exists, but it now has the id of the listing's message 3. The mismatch has to raise
    // an error instead of deleting the wrong message.
    EXPECT_THROW(later.dele(2, listed.value(2)), MailError);
    // Ending properly makes the server carry out any deletion marked by mistake, which the count
    // below would then show as 1 instead of 2.
    later.quit();
    Pop3Session check(settings(pop3Port));
    EXPECT_EQ(check.stat(), 2) << "nothing more was deleted";
}

TEST_F(Pop3Test, CertificateForAnotherNameOrUnknownAuthorityFails)
{
    {
        // The last argument makes the server present the certificate issued for another name. The
        // enclosing block stops this server before the next one takes the same ports.
        Dovecot server(dir.file("wrong"), certs, pop3Port, pop3sPort, true);
        EXPECT_THROW(Pop3Session{settings(pop3Port)}, MailError);
    }
    Dovecot server(dir.file("right"), certs, pop3Port, pop3sPort);
    ServerSettings s = settings(pop3Port);
    s.caFile.clear(); // the system's trust store does not know the test CA
    EXPECT_THROW(Pop3Session{s}, MailError);
}

// The error must help the user, so it names the server, yet it may end up in a dialog or a log, so
// it must not repeat the password.
TEST_F(Pop3Test, WrongPasswordIsAClearErrorWithoutThePassword)
{
    Dovecot server(dir.file("dovecot"), certs, pop3Port, pop3sPort);
    ServerSettings s = settings(pop3Port);
    s.password = "wrong-guess-XYZ";
    try {
        Pop3Session pop(s);
        FAIL() << "login accepted";
    } catch (const MailError& e) {
        EXPECT_TRUE(QString(e.what()).contains("localhost")) << e.what();
        EXPECT_FALSE(QString(e.what()).contains("wrong-guess-XYZ"));
    }
}

// The recorder plays a POP3 server that offers no STLS and writes down what the client sends. The
// session has to give up before any login command, whether USER and PASS or AUTH.
TEST_F(Pop3Test, AServerWithoutStlsNeverSeesThePassword)
{
    const QString record = dir.file("record.txt");
    qmtest::Pop3Recorder recorder(pop3Port, record);
    EXPECT_THROW(Pop3Session{settings(pop3Port)}, MailError);
    const QByteArray seen = qmtest::readAll(record);
    EXPECT_FALSE(seen.contains(Dovecot::kPassword));
    EXPECT_FALSE(seen.contains("PASS"));
    EXPECT_FALSE(seen.contains("AUTH"));
    EXPECT_FALSE(seen.toBase64().contains(QByteArray(Dovecot::kPassword).toBase64()));
}

class SmtpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        certs = qmtest::makeCertificates(dir.file("certs"));
        port = qmtest::freePort();
    }
    // Leaving user and password empty is what "no login" means to the sender. TLS is not affected
    // by this choice.
    ServerSettings settings(bool login) const
    {
        ServerSettings s;
        s.host = "localhost";
        s.port = port;
        if (login) {
            s.user = "ana";
            s.password = "s3cret pass";
        }
        s.caFile = certs.caFile;
        return s;
    }
    // Writes a message file and returns its path. Each call in a test overwrites the same out.eml,
    // so send it before making the next.
    QString message(const QStringList& attachments = {}) const
    {
        OutgoingMessage m;
        m.from = "ana@example.org";
        m.to = {"bo@example.org", "cy@example.org"};
        m.cc = {"di@example.org"};
        m.subject = "test";
        m.body = "hello";
        m.attachments = attachments;
        const QString path = dir.file("out.eml");
        buildMessageFile(m, path);
        return path;
    }
    qmtest::DataFolder dir;
    qmtest::TestCertificates certs;
    int port = 0;
};

TEST_F(SmtpTest, StartTlsLoginReachesEveryRecipientWithTheFileIntact)
{
    qmtest::SmtpSink sink(dir.file("sink"), certs, port, "starttls");
    QByteArray bytes(300000, '\0');
    // The product alone would repeat every 256 bytes. Mixing in the block number makes
    // neighbouring blocks differ, so a lost or swapped block is noticed as well as a changed byte.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 31) ^ (i >> 8));
    const QString file = dir.write("photo.jpg", bytes);
    // The recipients are passed apart from the message: the SMTP envelope comes from this list,
    // which therefore has to include the Cc address too.
    sendMessageFile(settings(true), "ana@example.org",
                    {"bo@example.org", "cy@example.org", "di@example.org"}, message({file}));
    const QJsonObject env = QJsonDocument::fromJson(sink.envelope(1)).object();
    EXPECT_EQ(env["from"].toString(), "ana@example.org");
    EXPECT_EQ(env["to"].toArray().toVariantList(),
              (QVariantList{"bo@example.org", "cy@example.org", "di@example.org"}));
    EXPECT_TRUE(env["tls"].toBool());
    EXPECT_TRUE(sink.events().contains("AUTH")) << sink.events().constData();
    const ParsedMessage got = parseMessage(sink.message(1));
    ASSERT_EQ(got.parts.size(), 2);
    const QString saved = dir.write("received.jpg", got.parts[1].data);
    // cmp exits with 0 only when both files are the same byte for byte.
    EXPECT_EQ(qmtest::runProgram("cmp", {file, saved}), 0);
}

TEST_F(SmtpTest, LoginTypeNoneSendsNoAuthButStillUsesStartTls)
{
    qmtest::SmtpSink sink(dir.file("sink"), certs, port, "starttls");
    // TLS is used because the server offers it, not because a password needs hiding.
    sendMessageFile(settings(false), "ana@example.org", {"bo@example.org"}, message());
    EXPECT_FALSE(sink.events().contains("AUTH"));
    EXPECT_TRUE(QJsonDocument::fromJson(sink.envelope(1)).object()["tls"].toBool());
}

// With a login set, a server without STARTTLS is refused outright, even though requireTls is not
// set. Both the password and the message stay here.
TEST_F(SmtpTest, NoStartTlsOfferedMeansNoLoginAndNoMessage)
{
    qmtest::SmtpSink sink(dir.file("sink"), certs, port, "plain");
    EXPECT_THROW(sendMessageFile(settings(true), "ana@example.org", {"bo@example.org"}, message()),
                 MailError);
    EXPECT_FALSE(sink.events().contains("AUTH"));
    EXPECT_TRUE(sink.envelope(1).isEmpty());
}

// Without a login, a message that must go over TLS stays here when the server offers none; one
// that need not still goes.
TEST_F(SmtpTest, RequiredTlsWithoutLoginSendsNothingInTheClear)
{
    qmtest::SmtpSink sink(dir.file("sink"), certs, port, "plain");
    ServerSettings s = settings(false);
    // The only difference from the second attempt below, where the flag keeps its default and the
    // same server gets the message.
    s.requireTls = true;
    try {
        sendMessageFile(s, "ana@example.org", {"bo@example.org"}, message());
        ADD_FAILURE() << "the message was sent";
    } catch (const MailError& e) {
        EXPECT_TRUE(QString(e.what()).contains("no encrypted connection")) << e.what();
    }
    EXPECT_TRUE(sink.envelope(1).isEmpty());
    // The refused attempt left nothing behind, so this message is the first the sink stores and is
    // found under number 1.
    sendMessageFile(settings(false), "ana@example.org", {"bo@example.org"}, message());
    EXPECT_FALSE(sink.envelope(1).isEmpty());
}

TEST_F(SmtpTest, CertificateForAnotherNameFails)
{
    qmtest::TestCertificates wrong = certs;
    // Only the server's certificate and key are exchanged. The client still gets the same CA file
    // and still connects to localhost.
    wrong.certFile = certs.wrongCertFile;
    wrong.keyFile = certs.wrongKeyFile;
    qmtest::SmtpSink sink(dir.file("sink"), wrong, port, "starttls");
    EXPECT_THROW(sendMessageFile(settings(true), "ana@example.org", {"bo@example.org"}, message()),
                 MailError);
    // The certificate has to be checked before the login, or the password would already have gone
    // to the wrong server.
    EXPECT_FALSE(sink.events().contains("AUTH"));
}

// 995 and 465 speak TLS from the first byte. Run by CTest in a network namespace of its own.
TEST(WellKnownPorts, Pop3On995AndSmtpOn465UseImplicitTls)
{
    // Ports below 1024 normally need privileges and may be taken by real services, so a plain run
    // of the test program skips this test.
    if (qEnvironmentVariable("QM_WELL_KNOWN_PORTS") != "1")
        GTEST_SKIP() << "runs in its own network namespace (qm_mail_server_test.WellKnownTlsPorts)";
    qmtest::DataFolder dir;
    const auto certs = qmtest::makeCertificates(dir.file("certs"));
    {
        Dovecot server(dir.file("dovecot"), certs, 110, 995);
        server.deliver(numbered(1), 1);
        // The two empty braces leave the remaining fields at their empty values; the timeout is
        // then set by name.
        ServerSettings s{"localhost", 995, Dovecot::kUser, Dovecot::kPassword, certs.caFile,
                         {},          {}};
        s.timeout = std::chrono::seconds(30);
        Pop3Session pop(s);
        EXPECT_EQ(pop.stat(), 1);
    }
    qmtest::SmtpSink sink(dir.file("sink"), certs, 465, "implicit");
    OutgoingMessage m{"ana@example.org", {}, {"bo@example.org"}, {}, "s", "b", {}, {}};
    buildMessageFile(m, dir.file("m.eml"));
    ServerSettings s{"localhost", 465, "ana", "s3cret pass", certs.caFile, {}, {}};
    s.timeout = std::chrono::seconds(30);
    sendMessageFile(s, "ana@example.org", {"bo@example.org"}, dir.file("m.eml"));
    EXPECT_TRUE(QJsonDocument::fromJson(sink.envelope(1)).object()["tls"].toBool());
}

} // namespace
