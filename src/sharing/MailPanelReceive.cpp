// The mail panel's receive side: listing, showing, saving attachments, viewing and deleting.

#include "sharing/MailPanel.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/mail/MailError.h"
#include "platform/mail/Pop3Session.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/BareName.h"
#include "platform/os/OpenExternal.h"
#include "platform/ui/Contrast.h"
#include "sharing/ShareTab.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextDocumentFragment>

namespace sharing {

using platform::mail::MailPart;
using platform::mail::ParsedMessage;
using platform::mail::Pop3Session;

namespace {

QString dateText(const QDateTime& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd MMM yyyy hh:mm:ss")) : QString();
}

// The page "a.htm" shows: plain text escaped in <pre>; an HTML text without its own <meta> and
// <base>, behind a policy that runs no script and loads nothing from elsewhere.
QByteArray mailPage(const QString& text, bool isHtml)
{
    static const QRegularExpression metaOrBase(QStringLiteral("<\\s*/?\\s*(meta|base)\\b[^>]*>"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString body = isHtml
                       ? QString(text).remove(metaOrBase)
                       : QStringLiteral("<pre>") + text.toHtmlEscaped() + QStringLiteral("</pre>");
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                          "'none'; img-src data:; style-src 'unsafe-inline'\">\n</head><body>\n%1\n"
                          "</body></html>\n")
        .arg(body)
        .toUtf8();
}

// An HTML text as the words a reader sees: no tags, no script or style text.
QString htmlAsText(const QString& html)
{
    static const QRegularExpression hidden(
        QStringLiteral("<\\s*(script|style|title)\\b.*?(<\\s*/\\s*\\1\\s*>|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString text = QTextDocumentFragment::fromHtml(QString(html).remove(hidden)).toPlainText();
    text.remove(QChar::ObjectReplacementCharacter); // where images were
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

// What the panel shows of a message and what View opens: its last plain text part (or plain
// body), else its last HTML text as plain text; html is the HTML the page view shows.
struct ShownText {
    QString text, html;
};

ShownText shownText(const ParsedMessage& m)
{
    QString plain, html;
    (m.plainBodyIsHtml ? html : plain) = m.plainBody;
    for (const MailPart& p : m.parts) {
        if (p.kind != MailPart::Text)
            continue;
        (p.subtype == QLatin1String("html") ? html : plain) = p.text;
    }
    return {plain.isEmpty() && !html.isEmpty() ? htmlAsText(html) : plain, html};
}

} // namespace

platform::mail::ServerSettings MailPanel::popSettings() const
{
    const auto& m = tab_.state().mail;
    platform::mail::ServerSettings s;
    s.host = m.EM_POPSERVER;
    s.port = m.EM_POPPORT;
    s.user = m.EM_POPACCOUNT;
    s.password = m.EM_POPPASSWORD.toUtf8();
    s.caFile = TestCaFile;
    s.stop = stop_;
    return s;
}

void MailPanel::EMRecvBtnClick()
{
    tab_.state().mail.REPLYFORWRD_FLG.clear();
    ReceivePOPMail();
}

void MailPanel::ReceivePOPMail()
{
    AttachBtn->setEnabled(false);
    DellAttBtn->setEnabled(false);
    SaveAttBtn->setEnabled(false);
    FMsgCount = 0;
    auto old = std::move(pop_);
    auto session = std::make_shared<std::shared_ptr<Pop3Session>>();
    auto count = std::make_shared<int>(0);
    auto uids = std::make_shared<QMap<int, QByteArray>>();
    auto rows = std::make_shared<QList<HeaderRow>>();
    const auto settings = popSettings();
    const int toRead = tab_.state().options.NUMEMAIL_READ;
    runOff(
        [=, this] {
            if (old)
                old->quit(); // the server now removes the messages marked deleted
            *session = std::make_shared<Pop3Session>(settings);
            (*session)->noop();
            *count = (*session)->stat();
            if (*count < 1)
                return;
            *uids = (*session)->uidl();
            const mail::ListedRange r = mail::listedRange(*count, toRead);
            for (int i = r.first; i < r.first + r.count; ++i) {
                const ParsedMessage h = platform::mail::parseMessage((*session)->top(i));
                rows->append({dateText(h.date), h.from, h.subject});
            }
        },
        [=, this] {
            pop_ = *session;
            FMsgCount = *count;
            if (FMsgCount < 1)
                return;
            uids_ = *uids;
            listed_ = mail::listedRange(FMsgCount, toRead);
            ListPOPMessages(*rows);
        });
}

void MailPanel::ListPOPMessages(const QList<HeaderRow>& rows)
{
    const QSignalBlocker block(StringGrid4);
    StringGrid4->setRowCount(0);
    for (const HeaderRow& r : rows) {
        const int at = StringGrid4->rowCount();
        StringGrid4->insertRow(at);
        StringGrid4->setItem(at, 0, new QTableWidgetItem(r.date));
        StringGrid4->setItem(at, 1, new QTableWidgetItem(r.from));
        StringGrid4->setItem(at, 2, new QTableWidgetItem(r.subject));
    }
    SetMailGridColor();
    if (StringGrid4->rowCount() > 0) {
        StringGrid4->selectRow(0);
        QMetaObject::invokeMethod(
            this, [this] { StringGrid4SelChanged(); }, Qt::QueuedConnection);
    }
}

void MailPanel::StringGrid4SelChanged()
{
    if (StringGrid4->rowCount() == 0 || !pop_ || busy_)
        return;
    SaveAttBtn->setEnabled(false);
    const int i = mail::messageOfRow(listed_, StringGrid4->currentRow());
    auto session = pop_;
    auto message = std::make_shared<ParsedMessage>();
    // A failure closes the connection without a word; the next Receive opens a new one.
    runOff([=, this] { *message = platform::mail::parseMessage(session->retr(i)); },
           [=, this] { showMessage(*message); },
           [=, this] {
               if (pop_ == session)
                   pop_.reset();
           });
}

void MailPanel::showMessage(const ParsedMessage& m)
{
    viewed_ = m;
    const ShownText shown = shownText(m);
    viewedText_ = shown.text;
    viewedHtml_ = shown.html;
    Memo4->setPlainText(shown.text);
    Edit16->setText(m.cc);
    ListBox6->clear();
    QStringList renamed;
    for (int k = 0; k < m.parts.size(); ++k) {
        const MailPart& p = m.parts[k];
        if (p.kind == MailPart::Text)
            continue;
        auto* item = new QListWidgetItem(p.fileName, ListBox6);
        item->setData(kViewedPartRole, k);
        SaveAttBtn->setEnabled(true);
        if (p.nameReplaced)
            renamed << QStringLiteral("%1 (its name was refused: %2)").arg(p.fileName, p.nameFault);
    }
    Edit19->setText(m.from);
    Edit18->setText(m.to);
    Edit17->setText(m.subject);
    Label4->setText(dateText(m.date));
    Label4->setVisible(true);
    if (!renamed.isEmpty())
        tab_.main().SetStatus(QStringLiteral("An attachment's name could not be used as a file "
                                             "name; it is listed as %1")
                                  .arg(renamed.join(QStringLiteral(", "))));
}

void MailPanel::WriteMailText(const QString& path)
{
    platform::os::AtomicFile f(path, 0600);
    f.open();
    // The viewed HTML message as its page while the box still shows it; any other text as text.
    const QString text = Memo4->toPlainText();
    const bool viewedPage = !viewedHtml_.isEmpty() && text == viewedText_;
    f.device().write(viewedPage ? mailPage(viewedHtml_, true) : mailPage(text, false));
    f.commit();
}

void MailPanel::ViewBtnClick()
{
    const QString page = tab_.state().paths.ROOTPATH + QStringLiteral("/a.htm");
    WriteMailText(page);
    QString error;
    if (!platform::os::openExternal(page, &error))
        platform::ui::dialogs().notice(this, error);
}

void MailPanel::SaveAttBtnClick()
{
    QListWidgetItem* item = ListBox6->currentItem();
    if (!item || !item->data(kViewedPartRole).isValid())
        return;
    const MailPart& p = viewed_.parts.value(item->data(kViewedPartRole).toInt());
    if (!platform::os::isBareName(p.fileName))
        return;
    // A file already saved (or a link) keeps its name; this one gets the next free number.
    const QString folder = tab_.state().paths.ROOTPATH + QStringLiteral("/EMailAttm/");
    QString name = p.fileName;
    for (int n = 2; QFileInfo::exists(folder + name) || QFileInfo(folder + name).isSymLink(); ++n)
        name = mail::numberedFileName(p.fileName, n);
    platform::os::writeFileAtomically(folder + name, p.data);
    if (name != p.fileName)
        tab_.main().SetStatus(QStringLiteral("Saved as %1: EMailAttm already holds a file named %2")
                                  .arg(name, p.fileName));
}

void MailPanel::DellMsgBtnClick()
{
    if (StringGrid4->rowCount() == 0)
        return;
    if (!pop_)
        throw platform::mail::MailError(
            QStringLiteral("The connection to the mail server is closed; receive again before "
                           "deleting."));
    const int i = mail::messageOfRow(listed_, StringGrid4->currentRow());
    const QByteArray uid = uids_.value(i);
    auto session = pop_;
    runOff([=, this] { session->dele(i, uid); }, [] {});
}

void MailPanel::SetMailGridColor()
{
    QPalette p = StringGrid4->palette();
    // The table's colour suits the style it was chosen for; on a grid whose base it would not
    // stand out from (white on a light style), a readable ink of the same kind is used.
    const QRgb wanted = mail::SetMailGridColor(tab_.state().options.STYLE_INDEX);
    p.setColor(QPalette::Text,
               QColor::fromRgba(platform::ui::readableInk(p.color(QPalette::Base).rgb(), wanted)));
    StringGrid4->setPalette(p);
}

} // namespace sharing
