// Not a test: pictures of the mail panel, the two mail windows and the Backup / Restore page for
// a person to look at, with Dovecot and the SMTP sink on loopback. Run by hand:
//   QM_SOURCE_DIR=<source> QM_SCREENSHOT_DIR=/tmp/shots scripts/with-xvfb.sh ./qm_mail_screenshots

#include "AppFixture.h"
#include "MailServers.h"

#include "app/OptionsTab.h"
#include "sharing/EMailAddr.h"
#include "sharing/EMailSetup.h"
#include "sharing/MailPanel.h"
#include "sharing/ShareTab.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// Fills a mailbox with three sample messages, receives them in the real program and saves pictures
// of the mail panel, the account and contact windows and the Backup / Restore page. It checks
// nothing about the pictures; the assertions only make sure that each wait ended as expected
// before a picture is taken. All steps share one running program, so their order matters: the
// panel needs the mail to have arrived, and each window is filled before it is grabbed.
QByteArray message(int n, const QString& subject, const QString& from)
{
    // The subject and sender go in together, then the number takes the remaining %3, which also
    // serves as the day: 2 gives "02 Dec". The zero is fixed text, so n has to stay between 1 and
    // 9.
    return QStringLiteral("From: %2\r\nTo: ana@example.org\r\nSubject: %1\r\n"
                          "Date: Tue, 0%3 Dec 2026 10:20:30 +0000\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: multipart/mixed; boundary=\"o\"\r\n\r\n"
                          "--o\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                          "Hello Ana,\r\n\r\nhere are the photos from the weekend.\r\n\r\nBo\r\n"
                          "--o\r\nContent-Type: image/jpeg\r\n"
                          "Content-Disposition: attachment; filename=\"beach.jpg\"\r\n"
                          "Content-Transfer-Encoding: base64\r\n\r\n/9j/4AAQ\r\n"
                          "--o\r\nContent-Type: image/jpeg\r\n"
                          "Content-Disposition: attachment; filename=\"harbour.jpg\"\r\n"
                          "Content-Transfer-Encoding: base64\r\n\r\n/9j/4AAQ\r\n--o--\r\n")
        .arg(subject, from)
        .arg(n)
        .toUtf8();
}

class MailScreenshots : public AppFixture {};

TEST_F(MailScreenshots, MailWindows)
{
    // Without the variable the pictures go to a folder under /tmp, which is created if needed.
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR", "/tmp/qm-mail-shots");
    QDir().mkpath(out);
    const auto certs = qmtest::makeCertificates(data.file("certs"));
    const int pop = qmtest::freePort();
    qmtest::Dovecot dovecot(data.file("dovecot"), certs, pop, qmtest::freePort());
    dovecot.deliver(message(1, "Weekend photos", "Bo Berg <bo@example.org>"), 1);
    dovecot.deliver(message(2, "Dinner on Friday?", "Cy Lund <cy@example.org>"), 2);
    dovecot.deliver(message(3, "Holiday album", "Di Moss <di@example.org>"), 3);
    TVimbrel1& m = start();
    m.resize(1400, 900);
    m.show();
    auto* mail = m.Share().Mail;
    mail->TestCaFile = certs.caFile;
    auto& s = m.state.mail;
    s.EM_POPSERVER = "localhost";
    s.EM_POPPORT = pop;
    s.EM_POPACCOUNT = qmtest::Dovecot::kUser;
    s.EM_POPPASSWORD = qmtest::Dovecot::kPassword;
    s.FROM_EMAIL = "ana@example.org";
    m.TabControl1->setCurrentWidget(m.TabItem3);
    QSignalSpy idle(mail, &sharing::MailPanel::mailIdle);
    mail->EMRecvBtn->click();
    // The first signal ends the listing, the second the showing of the first message.
    while (idle.count() < 2)
        ASSERT_TRUE(idle.wait(60000));
    // Shows the third message, so that the picture has a row other than the first selected; the
    // wait lets its text and files appear.
    mail->StringGrid4->selectRow(2);
    ASSERT_TRUE(idle.wait(60000));
    m.grab().save(out + "/mail-panel.png");
    m.resize(1100, 790);
    // The window system may apply a new size later than resize() returns, so the picture waits for
    // the size and then lets pending layout and paint events run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.size() == QSize(1100, 790); }, 5000));
    QCoreApplication::processEvents();
    m.grab().save(out + "/mail-panel-1100x790.png");
    m.resize(1400, 900);

    EMailSet1->show();
    EMailSet1->Email->setText("ana@example.org");
    EMailSet1->AccountName->setText("Home");
    EMailSet1->POPServer->setText("pop.example.org");
    // Setting the text from code moves no keyboard focus, so this is called directly.
    EMailSet1->POPServerExit();
    EMailSet1->grab().save(out + "/email-setup.png");
    EMailSet1->TabControl1->setCurrentIndex(1);
    EMailSet1->grab().save(out + "/email-setup-smtp.png");
    EMailSet1->close();

    EMailAddr1->show();
    EMailAddr1->Edit1->setText("Bo Berg");
    EMailAddr1->Edit2->setText("bo@example.org");
    EMailAddr1->SaveBtn->click();
    // Clears the way for a second contact after the first was saved, so that the picture shows a
    // list with more than one entry.
    EMailAddr1->AddBtn->click();
    EMailAddr1->Edit1->setText("Cy Lund");
    EMailAddr1->Edit2->setText("cy@example.org");
    EMailAddr1->SaveBtn->click();
    EMailAddr1->grab().save(out + "/email-contacts.png");
    EMailAddr1->close();

    // The outer tab is chosen first, then the page inside it, since the grab shows whatever is on
    // top.
    m.TabControl1->setCurrentWidget(m.TabItem5);
    m.Options().TabControl2->setCurrentWidget(m.Options().TabItem8);
    m.grab().save(out + "/backup-restore.png");
}

} // namespace
