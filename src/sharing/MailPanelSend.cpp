// The mail panel's compose side: the attachment list and sending.

#include "sharing/MailPanel.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/mail/Addresses.h"
#include "platform/mail/MailError.h"
#include "platform/mail/Pop3Session.h"
#include "platform/mail/SmtpSender.h"
#include "platform/os/AtomicFile.h"
#include "sharing/ShareTab.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace sharing {

using platform::mail::MailPart;

namespace {

} // namespace

// An added file is told from a part of the viewed message by its role: its path sits under
// Qt::UserRole and kViewedPartRole stays unset. outgoingAttachments and dropViewedAttachments both
// rely on that difference.
void MailPanel::AttachBtnClick()
{
    platform::ui::FileDialogRequest req;
    req.filter = QStringLiteral("All Files|*.*");
    const QStringList files = platform::ui::dialogs().openFiles(this, req);
    if (files.isEmpty())
        return;
    auto* item = new QListWidgetItem(files.front(), ListBox6);
    item->setData(Qt::UserRole, files.front());
}

void MailPanel::DellAttBtnClick()
{
    if (ListBox6->count() == 0 || !ListBox6->currentItem())
        return;
    // takeItem hands the entry over to the caller, so it has to be deleted here.
    delete ListBox6->takeItem(ListBox6->currentRow());
}

void MailPanel::dropViewedAttachments()
{
    // Runs from the last row up, because taking a row moves the later ones down and a forward loop
    // would skip the entry after each removal.
    for (int i = ListBox6->count() - 1; i >= 0; --i)
        if (ListBox6->item(i)->data(kViewedPartRole).isValid())
            delete ListBox6->takeItem(i);
}

// The files to send, in list order: added files by their paths; the viewed message's files
// (a forward) written into folder first.
QStringList MailPanel::outgoingAttachments(const QString& folder) const
{
    QStringList out;
    for (int i = 0; i < ListBox6->count(); ++i) {
        const QListWidgetItem* item = ListBox6->item(i);
        if (item->data(kViewedPartRole).isValid()) {
            // The stored number is an index into viewed_.parts, so viewed_ must still be the
            // message that filled the list. showMessage replaces both together.
            const MailPart& p = viewed_.parts.value(item->data(kViewedPartRole).toInt());
            // One subfolder per row keeps equal names apart: two parts named "a.pdf" in rows 0 and
            // 2 become "0/a.pdf" and "2/a.pdf".
            const QString sub = folder + QStringLiteral("/%1").arg(i);
            QDir().mkpath(sub);
            platform::os::writeFileAtomically(sub + "/" + p.fileName, p.data);
            out << sub + "/" + p.fileName;
        } else if (!item->data(Qt::UserRole).toString().isEmpty()) {
            out << item->data(Qt::UserRole).toString();
        }
    }
    return out;
}

// Reads all controls and settings on the calling thread, then hands copies to runOff, whose worker
// builds and sends the message without touching a widget.
void MailPanel::SendSMTPMail()
{
    const auto& m = tab_.state().mail;
    platform::mail::OutgoingMessage msg;
    msg.from = m.FROM_EMAIL;
    msg.replyTo = m.FROM_EMAIL;
    msg.to = platform::mail::parseAddressList(QStringLiteral("To"), Edit18->text());
    msg.cc = platform::mail::parseAddressList(QStringLiteral("Cc"), Edit16->text());
    msg.subject = Edit17->text();
    // A mail header ends at its line break, so these two single-line values are checked before any
    // folder or file is made.
    platform::mail::refuseLineBreaks(QStringLiteral("The subject"), msg.subject);
    platform::mail::refuseLineBreaks(QStringLiteral("The sender address"), msg.from);
    msg.body = Memo4->toPlainText();
    // In the data folder's "Temp", so a killed run's copies are removed at the next start.
    std::shared_ptr<platform::os::TemporaryFolder> work;
    try {
        const QString temp = tab_.state().paths.ROOTPATH + QStringLiteral("/Temp");
        // Held by a shared pointer that the worker's lambda copies, so the folder object outlives
        // this call and lasts until the transfer is done with it.
        work = std::make_shared<platform::os::TemporaryFolder>(
            (QFileInfo(temp).isDir() ? temp : QDir::tempPath()) + QStringLiteral("/message"));
    } catch (const platform::Error&) {
        throw platform::mail::MailError(QStringLiteral("Cannot make a folder for the message"));
    }
    // Done before the worker starts, since it walks ListBox6.
    msg.attachments = outgoingAttachments(work->path());
    msg.date = QDateTime::currentDateTime();

    platform::mail::ServerSettings s;
    s.host = m.EM_SMTPSERVER;
    s.port = m.EM_SMTPPORT;
    s.user = m.EM_SMTPACCOUNT;
    // With any other type the account name is still set, but no password is filled in.
    if (m.EM_SMTPTYPE == 1)
        s.password = m.EM_SMTPPASSWORD.toUtf8();
    s.requireTls = mail::smtpNeedsTls(m.EM_POPPORT, m.EM_SMTPPORT);
    s.caFile = TestCaFile;
    s.stop = stop_;
    // SMTP delivers to the envelope's recipients and not to the headers, so the Cc addresses must
    // be in this list too.
    QStringList recipients = msg.to + msg.cc;
    // Deletions marked on the POP3 server take effect before the message goes out.
    auto pop = std::move(pop_);
    // The session was moved out, so pop_ is now null: selecting a row does nothing and deleting
    // reports a closed connection until the next receive.
    runOff(
        [=, this] {
            // If this throws, the message is neither built nor sent.
            if (pop)
                pop->quit();
            const QString file = work->path() + QStringLiteral("/message.eml");
            platform::mail::buildMessageFile(msg, file);
            platform::mail::sendMessageFile(s, msg.from, recipients, file);
        },
        [this] { setMode(mail::afterSend(tab_.state().mail.REPLYFORWRD_FLG)); });
}

} // namespace sharing
