// The mail panel in the running program against Dovecot and an SMTP sink on loopback: receive,
// show, save, delete, compose modes and what goes out.

#include "AppFixture.h"
#include "MailServers.h"
#include "ScopedEnv.h"

#include "app/OptionsTab.h"
#include "platform/mail/MailMessage.h"
#include "sharing/EMailAddr.h"
#include "sharing/MailPanel.h"
#include "sharing/ShareTab.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <chrono>

namespace {

// Each test drives the real panel by clicking its buttons and setting its boxes, then checks
// widgets, saved files, the program's mail state and what the SMTP sink took in. The builders at
// the top make raw messages, which go into Dovecot's mailbox and come back through the panel's own
// receive. Transfers run on a thread and end with the mailIdle signal, so a test has to wait for
// that signal before it looks at results. The fixture starts both servers first and the program
// last, and takes them down in the reverse order.
QByteArray withTwoFiles(int n)
{
    // Two multiparts are nested: the outer one, boundary "o", holds the text and the two files,
    // and the inner one, boundary "i", holds the plain and HTML forms of the same text. One arg()
    // call fills every %1, so message 2 has "message 2", "plain 2" and "html 2", which tells the
    // tests which form they are looking at.
    return QStringLiteral(
               "From: Sender %1 <sender%1@example.org>\r\nTo: ana@example.org\r\n"
               "Reply-To: replies@example.org\r\nSubject: message %1\r\n"
               "Date: Tue, 01 Dec 2026 10:20:30 +0000\r\nMIME-Version: 1.0\r\n"
               "Content-Type: multipart/mixed; boundary=\"o\"\r\n\r\n"
               "--o\r\nContent-Type: multipart/alternative; boundary=\"i\"\r\n\r\n"
               "--i\r\nContent-Type: text/plain\r\n\r\nplain %1\r\n"
               "--i\r\nContent-Type: text/html\r\n\r\n<p>html "
               "%1</p><script>document.title='RAN'</script>\r\n--i--\r\n"
               "--o\r\nContent-Type: application/octet-stream\r\n"
               "Content-Disposition: attachment; filename=\"first.txt\"\r\n\r\nFIRST\r\n"
               "--o\r\nContent-Type: application/octet-stream\r\n"
               "Content-Disposition: attachment; filename=\"second.txt\"\r\n\r\nSECOND\r\n"
               "--o--\r\n")
        .arg(n)
        .toUtf8();
}

// A message whose files are given as (header name, bytes); the name goes out as the sender
// wrote it (an RFC 2231 name may carry any character).
QByteArray withFiles(const QString& subject, const QList<std::pair<QByteArray, QByteArray>>& files)
{
    QByteArray m =
        "From: Sender <sender@example.org>\r\nTo: ana@example.org\r\nSubject: " + subject.toUtf8() +
        "\r\nDate: Tue, 01 Dec 2026 10:20:30 +0000\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"o\"\r\n\r\n"
        "--o\r\nContent-Type: text/plain\r\n\r\nsee the files\r\n";
    // Each name is the whole parameter, for example filename="photo.jpg", and is pasted in without
    // quoting or checks. That lets a test send names that a mail library would not write.
    for (const auto& [name, bytes] : files)
        m += "--o\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; " +
             name + "\r\n\r\n" + bytes + "\r\n";
    // The closing boundary is added after the loop, so an empty file list still gives a
    // well-formed message with just its text part.
    return m + "--o--\r\n";
}

// An HTML message that tries, in every way a page can, to run a script (which would write
// "RAN" into the page) and to load something from the image server at port.
QByteArray activeHtml(int port)
{
    const QString server = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // The message brings its own wide-open policy. A browser enforces all the policies a page has,
    // so this one cannot loosen a stricter one placed before it. The base address turns
    // relative.png into a request to the server, and the data:,x image cannot be decoded, which
    // fires its onerror handler.
    return QStringLiteral(
               "From: Sender <sender@example.org>\r\nTo: ana@example.org\r\n"
               "Subject: active page\r\nDate: Tue, 01 Dec 2026 10:20:30 +0000\r\n"
               "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
               "<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src *; "
               "script-src * 'unsafe-inline'\">\r\n<base href=\"%1/\">\r\n"
               "<meta http-equiv=\"refresh\" content=\"0; url=%1/refresh\">\r\n"
               "<link rel=\"stylesheet\" href=\"%1/style.css\"></head><body>\r\n"
               "<p>visible text</p>\r\n<img src=\"%1/pixel.png\">\r\n<img src=\"relative.png\">\r\n"
               "<img src=\"data:,x\" onerror=\"document.body.append('RAN-handler')\">\r\n"
               "<div style=\"background: url(%1/background.png)\">styled</div>\r\n"
               "<iframe src=\"%1/frame.html\"></iframe>\r\n"
               "<script>document.body.append('RAN-script')</script>\r\n"
               "<script src=\"%1/script.js\"></script>\r\n</body></html>\r\n")
        .arg(server)
        .toUtf8();
}

// A web server on loopback that notes each request and answers 404.
class ImageServer : public QObject {
public:
    ImageServer()
    {
        // No port is given, so the system picks a free one. port() is right as soon as the
        // constructor returns, which matters because the messages have the port written into them.
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, hence the loop.
            while (QTcpSocket* s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // Just the first line is kept, such as "GET /pixel.png HTTP/1.1", so a failing
                    // check can print what was asked for.
                    requests << s->readAll().split('\n').value(0).trimmed();
                    s->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                    // disconnectFromHost() still sends what has been written before it closes; the
                    // socket then deletes itself through the disconnected signal.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    int port() const { return server.serverPort(); }
    QTcpServer server;
    QList<QByteArray> requests;
};

// Opens page in headless Chromium (the event loop runs meanwhile, so the image server answers);
// the page's text and, for each image, whether it loaded.
QJsonObject openInChromium(const QString& page)
{
    QProcess p;
    // Error output is merged in so that the failure message below shows why the script stopped.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The spy is attached before the start so that an early finish is not missed. Its wait() keeps
    // the event loop turning, which waitForFinished() would not do.
    QSignalSpy done(&p, &QProcess::finished);
    p.start("/usr/bin/python3",
            {qEnvironmentVariable("QM_SOURCE_DIR") + "/tests/sharing/distribute/chromium_check.py",
             page});
    // A time-out of two minutes and a non-zero exit code are treated alike: a failure is recorded
    // and an empty object returned, in which every lookup gives an empty text or list.
    if (!done.wait(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "chromium_check.py: " << p.readAll().toStdString();
        return {};
    }
    // The result is the last line of output, so browser chatter before it does no harm. Trimming
    // first matters: a trailing line feed would make the last element empty.
    return QJsonDocument::fromJson(p.readAll().trimmed().split('\n').last()).object();
}

// Threads the mail panel runs its transfers on that are still alive (Qt names a thread that has
// no object name after its class).
int mailThreads()
{
    int n = 0;
    // Linux lists each thread of the process as a directory here, with its name in comm. A thread
    // that ends between the listing and the open is simply not counted.
    const QDir tasks("/proc/self/task");
    for (const QString& t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(t + "/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "QThread")
            ++n;
    }
    return n;
}

QByteArray largeMessage()
{
    // The 41,943,040 characters are cut into lines by replacing each run of 76 with 74 characters
    // plus CR LF. Both are 76 bytes long, so the size stays the same: 551,882 lines and 8
    // characters left over.
    return "From: a@example.org\r\nTo: ana@example.org\r\nSubject: large\r\n"
           "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\n" +
           QByteArray(40 << 20, 'x').replace(QByteArray(76, 'x'), QByteArray(74, 'x') + "\r\n");
}

// Fixture with a POP server, an SMTP sink and the program set up with an account on both.
// Certificates and ports are made once per test, so the program can be stopped and started again
// against the same servers.
class MailPanelTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The certificates come first because both servers are built with them, and the panel is
        // later pointed at the CA file of the same set.
        certs = qmtest::makeCertificates(data.file("servers/certs"));
        popPort = qmtest::freePort();
        smtpPort = qmtest::freePort();
        dovecot = std::make_unique<qmtest::Dovecot>(data.file("dovecot"), certs, popPort,
                                                    qmtest::freePort());
        sink = std::make_unique<qmtest::SmtpSink>(data.file("servers/sink"), certs, smtpPort,
                                                  "starttls");
        startWithAccount();
    }
    // Kept apart from SetUp() so that a test that has stopped the program can start it again. The
    // panel pointer and the account are set anew each time, since they belong to the program that
    // was just started.
    void startWithAccount()
    {
        start();
        mail = Vimbrel1->Share().Mail;
        mail->TestCaFile = certs.caFile;
        auto& m = Vimbrel1->state.mail;
        m.EM_POPSERVER = m.EM_SMTPSERVER = "localhost";
        m.EM_POPPORT = popPort;
        m.EM_SMTPPORT = smtpPort;
        m.EM_POPACCOUNT = qmtest::Dovecot::kUser;
        m.EM_POPPASSWORD = qmtest::Dovecot::kPassword;
        m.EM_SMTPACCOUNT = "ana";
        m.EM_SMTPPASSWORD = "s3cret pass";
        m.EM_SMTPTYPE = 1;
        m.FROM_EMAIL = "ana@example.org";
    }
    void TearDown() override
    {
        // A test may already have closed the program itself. Otherwise it is stopped before the
        // servers, so that no transfer is left talking to a server that is going away.
        if (windows)
            stop();
        sink.reset();
        dovecot.reset();
        AppFixture::TearDown();
    }
    // Clicks a button and waits until the panel's mail work is done.
    void clickAndWait(QPushButton* b)
    {
        QSignalSpy idle(mail, &sharing::MailPanel::mailIdle);
        b->click();
        ASSERT_TRUE(idle.wait(60000));
    }
    // Returns once the list is filled and the first message is on display, which takes two
    // mailIdle signals. Each test that calls it has put at least one message in the mailbox
    // beforehand.
    void receive()
    {
        QSignalSpy idle(mail, &sharing::MailPanel::mailIdle);
        mail->EMRecvBtn->click();
        // The receive, then showing the first row.
        while (idle.count() < 2)
            ASSERT_TRUE(idle.wait(60000)) << dialogs.script.notices().join("|").toStdString();
    }
    // The names are in row order, so comparing with a QStringList checks the order of the files as
    // well.
    QStringList listEntries() const
    {
        QStringList out;
        for (int i = 0; i < mail->ListBox6->count(); ++i)
            out << mail->ListBox6->item(i)->text();
        return out;
    }

    qmtest::TestCertificates certs;
    int popPort = 0, smtpPort = 0;
    std::unique_ptr<qmtest::Dovecot> dovecot;
    std::unique_ptr<qmtest::SmtpSink> sink;
    // Not owned here; it is good from startWithAccount() until stop(), and has to be fetched again
    // after a restart.
    sharing::MailPanel* mail = nullptr;
};

TEST_F(MailPanelTest, ReceiveListsTheNewestAndShowsTheFirstWithItsFiles)
{
    for (int i = 1; i <= 4; ++i)
        dovecot->deliver(withTwoFiles(i), i);
    // With four messages and a limit of three, message 1 is left out and rows 0 to 2 hold messages
    // 2, 3 and 4: the newest ones, oldest first.
    Vimbrel1->state.options.NUMEMAIL_READ = 3;
    receive();
    ASSERT_EQ(mail->StringGrid4->rowCount(), 3);
    EXPECT_EQ(mail->StringGrid4->item(0, 2)->text(), "message 2");
    EXPECT_EQ(mail->StringGrid4->item(2, 2)->text(), "message 4");
    EXPECT_EQ(mail->Edit17->text(), "message 2");
    // The plain alternative is the text; the HTML one is what View opens.
    EXPECT_EQ(mail->Memo4->toPlainText(), "plain 2");
    EXPECT_EQ(listEntries(), (QStringList{"first.txt", "second.txt"}));
    EXPECT_EQ(mail->Label4->text(), "01 Dec 2026 10:20:30");
    EXPECT_TRUE(mail->SaveAttBtn->isEnabled());

    // Saving the second writes only it.
    mail->ListBox6->setCurrentRow(1);
    mail->SaveAttBtn->click();
    EXPECT_EQ(qmtest::readAll(file("EMailAttm/second.txt")), "SECOND");
    EXPECT_FALSE(exists("EMailAttm/first.txt"));

    // The page: the policy first, the message's script kept out of action by it.
    mail->WriteMailText(file("a.htm"));
    const QByteArray page = qmtest::readAll(file("a.htm"));
    // Position alone does not prove the policy is there, because indexOf() gives -1 for a missing
    // text; the next check settles that.
    EXPECT_TRUE(page.indexOf("Content-Security-Policy") < page.indexOf("html 2"));
    EXPECT_TRUE(page.contains("default-src 'none'"));
    // The page holds private mail, so neither the group nor other users may read the file.
    EXPECT_EQ(QFileInfo(file("a.htm")).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST_F(MailPanelTest, AnHtmlMessageRunsNoScriptAndLoadsNothingInABrowser)
{
    if (qmtest::runProgram("chromedriver", {"--version"}) != 0)
        FAIL() << "chromedriver is missing (scripts/install-deps.sh installs it)";
    // The server has to be listening before the message is built, because its port is part of each
    // address in it.
    ImageServer images;
    dovecot->deliver(activeHtml(images.port()), 1);
    receive();
    ASSERT_EQ(mail->Edit17->text(), "active page");
    const QString page = Vimbrel1->state.paths.ROOTPATH + "/a.htm";
    mail->WriteMailText(page);

    const QJsonObject shown = openInChromium(page);
    const QString text = shown["text"].toString();
    // Shown as a page, not as its source.
    EXPECT_TRUE(text.contains("visible text")) << text.toStdString();
    EXPECT_FALSE(text.contains("<p>")) << text.toStdString();
    EXPECT_FALSE(text.contains("RAN")) << text.toStdString();
    for (const auto& loaded : shown["images"].toArray())
        EXPECT_FALSE(loaded.toBool());
    // One check covers every way of loading, since the refresh, style sheet, images, background,
    // frame and script all point at this server.
    EXPECT_TRUE(images.requests.isEmpty()) << images.requests.join(", ").toStdString();

    // The same body as the sender wrote it (less its refresh, which would leave the page) does
    // run and load: the check above can see both.
    const QByteArray sentAs = activeHtml(images.port());
    // The page starts after the blank line that ends the headers; adding 4 skips its CR LF CR LF.
    QString body = QString::fromUtf8(sentAs.mid(sentAs.indexOf("\r\n\r\n") + 4));
    body.remove(QRegularExpression("<meta http-equiv=\"refresh\"[^>]*>"));
    const QString raw = data.write("raw.htm", body.toUtf8());
    const QJsonObject rawShown = openInChromium(raw);
    EXPECT_TRUE(rawShown["text"].toString().contains("RAN-script"));
    // The list was still empty at the check above, so whatever is in it now was asked for by the
    // raw page.
    EXPECT_FALSE(images.requests.isEmpty());
}

// An HTML message is shown and quoted as the text it reads as; View still opens it as its page.
TEST_F(MailPanelTest, AnHtmlMessageIsShownAndRepliedToAsText)
{
    ImageServer images;
    dovecot->deliver(activeHtml(images.port()), 1);
    receive();
    const QString shown = mail->Memo4->toPlainText();
    EXPECT_TRUE(shown.contains("visible text")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("styled")) << shown.toStdString();
    for (const char* source : {"<", "RAN", "document.body", "http://"})
        EXPECT_FALSE(shown.contains(source)) << source << " in " << shown.toStdString();

    mail->WriteMailText(file("a.htm"));
    const QByteArray page = qmtest::readAll(file("a.htm"));
    EXPECT_TRUE(page.contains("<p>visible text</p>")) << "the page view is the message's page";
    EXPECT_TRUE(page.indexOf("default-src 'none'") < page.indexOf("<p>visible text</p>"));

    mail->EMReplyBtn->click();
    EXPECT_EQ(mail->Memo4->toPlainText(), shown);
    clickAndWait(mail->EMSendBtn);
    const auto sent = platform::mail::parseMessage(sink->message(1));
    // The text may arrive as the plain body or as the first part. value(0) gives an empty part if
    // there is none, so the checks below fail instead of the program crashing.
    const QString body = sent.plainBody.isEmpty() ? sent.parts.value(0).text : sent.plainBody;
    EXPECT_TRUE(body.contains("visible text")) << body.toStdString();
    EXPECT_FALSE(body.contains("<script")) << body.toStdString();
    EXPECT_FALSE(body.contains("<p>")) << body.toStdString();
}

// Files of one name, from one message or from an earlier one, are all kept; a name that would
// show as another one, or as nothing, is refused and its file is kept under a made-up name.
TEST_F(MailPanelTest, AttachmentsOfOneNameAreAllKeptAndDisguisedNamesRefused)
{
    dovecot->deliver(withFiles("earlier", {{"filename=\"photo.jpg\"", "EARLIER"}}), 1);
    // The third name holds U+202E, written as %E2%80%AE, which turns the reading direction:
    // "bidi-", the mark and "gnp.exe" would show as "bidi-exe.png". The fourth name is three
    // blanks.
    dovecot->deliver(withFiles("later", {{"filename=\"photo.jpg\"", "ONE"},
                                         {"filename=\"photo.jpg\"", "TWO"},
                                         {"filename*=UTF-8''bidi-%E2%80%AEgnp.exe", "BIDI"},
                                         {"filename=\"   \"", "BLANK"}}),
                     2);
    receive();
    ASSERT_EQ(mail->Edit17->text(), "earlier");
    mail->ListBox6->setCurrentRow(0);
    mail->SaveAttBtn->click();

    // Selecting a row starts showing its message; the text and file list are those of the new row
    // only after mailIdle.
    mail->StringGrid4->selectRow(1);
    QSignalSpy idle(mail, &sharing::MailPanel::mailIdle);
    ASSERT_TRUE(idle.wait(60000));
    ASSERT_EQ(mail->Edit17->text(), "later");
    // A refused name is replaced by one made from the file's place in the message, counted from 1,
    // so the third file becomes attachment-3.bin. The two equal names stay equal in the list and
    // are told apart only on saving.
    EXPECT_EQ(listEntries(),
              (QStringList{"photo.jpg", "photo.jpg", "attachment-3.bin", "attachment-4.bin"}));
    const QString status = Vimbrel1->Status();
    EXPECT_TRUE(status.contains("U+202E")) << status.toStdString();
    EXPECT_TRUE(status.contains("blanks")) << status.toStdString();
    for (int row = 0; row < 4; ++row) {
        mail->ListBox6->setCurrentRow(row);
        mail->SaveAttBtn->click();
    }
    // The earlier message's photo.jpg is already in the folder, so the two from this message
    // become (2) and (3). The whole folder is compared, hidden files too, so a stray or
    // overwritten file shows up.
    const QMap<QString, QByteArray> expected{{"photo.jpg", "EARLIER"},
                                             {"photo (2).jpg", "ONE"},
                                             {"photo (3).jpg", "TWO"},
                                             {"attachment-3.bin", "BIDI"},
                                             {"attachment-4.bin", "BLANK"}};
    QMap<QString, QByteArray> saved;
    for (const QString& name : QDir(file("EMailAttm")).entryList(QDir::Files | QDir::Hidden))
        saved[name] = qmtest::readAll(file("EMailAttm/" + name));
    EXPECT_EQ(saved, expected);
    // Two more files were saved after this one, so the status text has to keep the earlier names
    // as well.
    EXPECT_TRUE(Vimbrel1->Status().contains("photo (3).jpg")) << "the user learns the name";
}

// An account set up as secure sends nothing in the clear, even without a login and with a
// server that offers no STARTTLS; the user is told. Other accounts still send to such a server.
TEST_F(MailPanelTest, ASecureAccountSendsNothingWithoutTls)
{
    const int plainPort = qmtest::freePort();
    qmtest::SmtpSink plain(data.file("servers/plain"), certs, plainPort, "plain");
    struct Case {
        int popPort;
        bool sent;
    };
    int messages = 0;
    // The POP port is the only setting that differs between the two cases: with 995 the account
    // counts as secure and sending is refused, with 110 the mail goes out.
    for (const Case c : {Case{995, false}, Case{110, true}}) {
        SCOPED_TRACE(c.popPort);
        auto& m = Vimbrel1->state.mail;
        m.EM_SMTPPORT = plainPort;
        m.EM_SMTPTYPE = 0;
        m.EM_POPPORT = c.popPort;
        // The button does different things by mode. Starting from "R", the first click opens a new
        // message (mode "N") and the second one sends it.
        m.EMAIL_MODE = "R";
        dialogs.script.calls.clear();
        mail->EMSendBtn->click();
        mail->Edit18->setText("bo@example.org");
        mail->Edit17->setText("private");
        mail->Memo4->setPlainText("not for the wire");
        clickAndWait(mail->EMSendBtn);
        if (c.sent) {
            ++messages;
            EXPECT_EQ(m.EMAIL_MODE, "S");
            EXPECT_TRUE(dialogs.script.notices().isEmpty());
        } else {
            EXPECT_EQ(m.EMAIL_MODE, "N") << "Send can be pressed again";
            ASSERT_EQ(dialogs.script.notices().size(), 1);
            EXPECT_TRUE(dialogs.script.notices().front().contains("no encrypted connection"))
                << dialogs.script.notices().front().toStdString();
        }
        // messages counts what should have arrived so far, and envelopes are numbered from 1.
        // After the refused case it is 0, so envelope 1 must be empty; after the second it is 1,
        // so envelope 1 is filled and envelope 2 empty.
        EXPECT_TRUE(plain.envelope(messages + 1).isEmpty()) << "nothing went out in the clear";
        EXPECT_EQ(plain.envelope(messages).isEmpty(), messages == 0);
    }
}

TEST_F(MailPanelTest, DeleteThenReceiveAgainAndTheMessageIsGone)
{
    for (int i = 1; i <= 3; ++i)
        dovecot->deliver(withTwoFiles(i), i);
    receive();
    mail->StringGrid4->selectRow(1);
    QSignalSpy idle(mail, &sharing::MailPanel::mailIdle);
    ASSERT_TRUE(idle.wait(60000)); // shows message 2
    clickAndWait(mail->DellMsgBtn);
    // A fresh receive shows that the message is gone from the server and not just from the grid.
    // Message 3 then moves up from row 2 to row 1.
    receive();
    ASSERT_EQ(mail->StringGrid4->rowCount(), 2);
    EXPECT_EQ(mail->StringGrid4->item(1, 2)->text(), "message 3");
}

TEST_F(MailPanelTest, NewSendsToEveryAddressWithOnlyTheFilesLeftInTheList)
{
    dovecot->deliver(withTwoFiles(1), 1);
    receive();
    const QString keep = data.write("keep.bin", QByteArray(5000, 'k'));
    const QString removed = data.write("removed.bin", "gone");
    // New drops the viewed message's files and starts with the From box set.
    mail->EMSendBtn->click();
    EXPECT_EQ(mail->EMSendBtn->text(), "Send");
    EXPECT_EQ(mail->Label4->text(), " - Compose New - ");
    EXPECT_TRUE(listEntries().isEmpty());
    EXPECT_EQ(mail->Edit19->text(), "ana@example.org");
    // Each click on Attach takes the next entry as the answer to its file dialog, so row 0 is
    // keep.bin and row 1, deleted below, is removed.bin.
    dialogs.script.files = {{keep}, {removed}};
    mail->AttachBtn->click();
    mail->AttachBtn->click();
    mail->ListBox6->setCurrentRow(1);
    mail->DellAttBtn->click();
    mail->Edit18->setText("bo@example.org; Cy <cy@example.org>");
    mail->Edit16->setText("di@example.org");
    mail->Edit17->setText("hello");
    mail->Memo4->setPlainText("body text");
    clickAndWait(mail->EMSendBtn);
    EXPECT_EQ(mail->Label4->text(), " - New Message Sent - ");
    EXPECT_EQ(Vimbrel1->state.mail.EMAIL_MODE, "S");

    // The envelope holds the bare addresses from both boxes: two from the semicolon list, with the
    // display name "Cy" stripped, and one from Edit16.
    const QJsonObject env = QJsonDocument::fromJson(sink->envelope(1)).object();
    EXPECT_EQ(env["to"].toArray().toVariantList(),
              (QVariantList{"bo@example.org", "cy@example.org", "di@example.org"}));
    const auto sent = platform::mail::parseMessage(sink->message(1));
    // The first part is the text and the second is the one file left; comparing all 5000 bytes
    // shows that encoding for transport did not change it.
    ASSERT_EQ(sent.parts.size(), 2);
    EXPECT_EQ(sent.parts[1].fileName, "keep.bin");
    EXPECT_EQ(sent.parts[1].data, QByteArray(5000, 'k'));
    EXPECT_TRUE(sent.replyToAddresses.contains("ana@example.org"));

    // After a send, the same button only leads back to receive mode, and its caption returns to
    // "New".
    mail->EMSendBtn->click();
    EXPECT_EQ(mail->EMSendBtn->text(), "New");
    EXPECT_EQ(mail->Label4->text(), " - Receive Mode - ");
}

TEST_F(MailPanelTest, ReplyGoesToReplyToForwardStartsEmptyAndCarriesTheFiles)
{
    dovecot->deliver(withTwoFiles(1), 1);
    receive();
    mail->EMReplyBtn->click();
    EXPECT_EQ(mail->Edit18->text(), "replies@example.org");
    EXPECT_EQ(mail->Label4->text(), " - Compose Reply - ");
    EXPECT_TRUE(listEntries().isEmpty());
    clickAndWait(mail->EMSendBtn);
    EXPECT_EQ(mail->Label4->text(), " - Reply Message Sent - ");
    // A sent reply ends in mode "R", whereas a new message ends in "S".
    EXPECT_EQ(Vimbrel1->state.mail.EMAIL_MODE, "R");

    // Receiving again brings the original message and its files back into the panel, since the
    // reply had emptied the file list.
    receive();
    mail->EMFrwdBtn->click();
    EXPECT_EQ(mail->Edit18->text(), "");
    EXPECT_EQ(mail->Label4->text(), " - Forward Message - ");
    EXPECT_EQ(listEntries(), (QStringList{"first.txt", "second.txt"}));
    mail->Edit18->setText("fw@example.org");
    clickAndWait(mail->EMSendBtn);
    // The reply was the sink's first message, so the forward is the second. Only parts of kind
    // File are compared, which leaves the text out.
    const auto sent = platform::mail::parseMessage(sink->message(2));
    QStringList names;
    for (const auto& p : sent.parts)
        if (p.kind == platform::mail::MailPart::File)
            names << p.fileName;
    EXPECT_EQ(names, (QStringList{"first.txt", "second.txt"}));
}

TEST_F(MailPanelTest, LineBreaksInAddressesOrSubjectAreRefusedAndNothingIsSent)
{
    mail->EMSendBtn->click();
    mail->Edit18->setText("bo@example.org");
    // If this went into the header as it stands, the part after the line feed would become a Bcc
    // line of its own.
    mail->Edit17->setText(QString("hello") + QChar('\n') + "Bcc: x@example.org");
    // No waiting here: the refusal comes within the click, before any transfer starts, and the
    // mode stays "N" so that the subject can be corrected.
    mail->EMSendBtn->click();
    EXPECT_EQ(Vimbrel1->state.mail.EMAIL_MODE, "N");
    ASSERT_FALSE(dialogs.script.notices().isEmpty());
    EXPECT_TRUE(dialogs.script.notices().back().contains("line break"));
    EXPECT_TRUE(sink->envelope(1).isEmpty());
}

TEST_F(MailPanelTest, AutoFillAndThePackageHandOver)
{
    auto& o = Vimbrel1->Options();
    // Two boxes with gaps between them are filled, to show that empty ones are skipped and leave
    // no stray semicolons.
    o.ToEdits[2]->setText("c@example.org");
    o.ToEdits[4]->setText("e@example.org");
    Vimbrel1->state.mail.AUTOFILLEM_FLG = true;
    const QString zip = data.write("Package.zip", "PK");
    mail->startMessageWithAttachment(zip);
    EXPECT_EQ(Vimbrel1->state.mail.EMAIL_MODE, "N");
    EXPECT_EQ(mail->Edit18->text(), "c@example.org;e@example.org");
    EXPECT_EQ(listEntries(), QStringList{zip});

    Vimbrel1->state.mail.AUTOFILLEM_FLG = false;
    // Set back by hand so that the next click starts a new message instead of sending the one just
    // prepared.
    Vimbrel1->state.mail.EMAIL_MODE = "R";
    mail->EMSendBtn->click();
    EXPECT_EQ(mail->Edit18->text(), "");
    EXPECT_EQ(mail->Edit19->text(), "ana@example.org");
    EXPECT_EQ(listEntries(), QStringList{zip}) << "New keeps added files and packages";
}

TEST_F(MailPanelTest, ContactsSelectJoinsTheToBox)
{
    struct Case {
        QString to, result;
    };
    // A semicolon goes in only when the box already has some text: "a" gets one, while an empty
    // box and one with just blanks do not. The blanks themselves are left in place.
    for (const Case& c :
         {Case{"", "z@example.org"}, Case{"a", "a;z@example.org"}, Case{"  ", "  z@example.org"}}) {
        mail->Edit18->setText(c.to);
        EMailAddr1->show();
        EMailAddr1->Edit2->setText("z@example.org");
        EMailAddr1->SelectBtn->click();
        EXPECT_EQ(mail->Edit18->text(), c.result);
        EXPECT_EQ(Vimbrel1->state.mail.SELECT_EMAILADDR, "z@example.org");
    }
}

// Closing the program while a transfer runs: the program's windows go (as at the end of the
// program) with the mail thread stopped, nothing of the message left in the temporary folder,
// and without waiting out the server's 30-second time-out.
TEST_F(MailPanelTest, ClosingDuringATransferEndsItCleanly)
{
    struct Case {
        const char* what;
        bool send;
        bool silentServer; // accepts the connection and never answers
    };
    const Case cases[] = {{"receive from a silent server", false, true},
                          {"send to a silent server", true, true},
                          {"receive of a large message", false, false}};
    const QString tmp = data.file("tmp");
    QDir().mkpath(tmp);
    // Temporary files now go to a folder that starts out empty, so anything found there after
    // closing was left behind by the program.
    const qmtest::ScopedEnv tmpdir("TMPDIR", QFile::encodeName(tmp));
    // Threads of the same name may exist already, so the check after closing compares with this
    // number and not with zero.
    const int before = mailThreads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp() has started the program for the first case; stop() ends it in each round, so the
        // later cases need a new one.
        if (!windows)
            startWithAccount();
        QTcpServer silent;
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        auto& m = Vimbrel1->state.mail;
        // The conditional yields the setting itself, not a copy, so the assignment redirects
        // either the SMTP or the POP port to the silent server.
        if (c.silentServer)
            (c.send ? m.EM_SMTPPORT : m.EM_POPPORT) = silent.serverPort();
        if (c.send) {
            mail->EMSendBtn->click();
            dialogs.script.files = {{data.write("big.bin", QByteArray(4 << 20, 'b'))}};
            mail->AttachBtn->click();
            mail->Edit18->setText("bo@example.org");
            mail->EMSendBtn->click();
        } else if (c.silentServer) {
            mail->EMRecvBtn->click();
        } else {
            dovecot->deliver(largeMessage(), 1);
            clickAndWait(mail->EMRecvBtn); // the listing; the message itself comes next
        }
        // The close has to hit a transfer that is under way. With the silent server that means its
        // connection has arrived; with the large message it is enough that the panel is busy
        // fetching it.
        if (c.silentServer)
            QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 20000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(mail->busy(), 20000);
        ASSERT_TRUE(mail->busy());

        const auto closing = std::chrono::steady_clock::now();
        stop();
        // The limit is half of the server's 30-second time-out, so a close that waited for it
        // would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(15));
        EXPECT_EQ(mailThreads(), before);
        EXPECT_TRUE(QDir(tmp).isEmpty()) << QDir(tmp).entryList().join(", ").toStdString();
    }
}

} // namespace
