/*
 * Uploads a finished message file to an SMTP server over a CurlTransfer made for this one call.
 * The envelope sender and recipients come from the arguments, not from the headers in the file.
 * curl pulls the content through readFile() while perform() blocks, and the session ends when the
 * function returns.
 */
#include "platform/mail/SmtpSender.h"

#include "platform/mail/Addresses.h"
#include "platform/mail/MailError.h"

#include <QFile>

#include <curl/curl.h>

namespace platform::mail {

namespace {

size_t readFile(char* buffer, size_t size, size_t count, void* user)
{
    auto* file = static_cast<QFile*>(user);
    const qint64 n = file->read(buffer, qint64(size * count));
    // A return of 0 at the end of the file tells curl that the message is complete, so a read
    // error needs the separate abort code, or a cut-off message would go out as if whole.
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

struct Recipients {
    curl_slist* list = nullptr;
    ~Recipients() { curl_slist_free_all(list); }
};

} // namespace

void sendMessageFile(const ServerSettings& settings, const QString& from,
                     const QStringList& recipients, const QString& messageFile)
{
    refuseLineBreaks(QStringLiteral("The sender address"), from);
    if (recipients.isEmpty())
        throw MailError(QStringLiteral("The message has no recipient"));
    QFile file(messageFile);
    if (!file.open(QIODevice::ReadOnly))
        throw MailError(QStringLiteral("Cannot read the message file \"%1\": %2")
                            .arg(messageFile, file.errorString()));
    CurlTransfer t;
    t.configure(settings, settings.requireTls);
    CURL* c = t.handle();
    const QString url = QStringLiteral("%1://%2:%3")
                            .arg(isImplicitTlsPort(settings.port) ? "smtps" : "smtp", settings.host)
                            .arg(settings.port);
    curl_easy_setopt(c, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + from + ">").toUtf8().constData());
    // Unlike the string options, this list is not copied by curl, so rcpt must live until
    // perform() has returned.
    Recipients rcpt;
    for (const QString& r : recipients)
        rcpt.list = curl_slist_append(rcpt.list, ("<" + r + ">").toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.list);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &readFile);
    curl_easy_setopt(c, CURLOPT_READDATA, &file);
    t.perform(QStringLiteral("Sending the message"));
}

} // namespace platform::mail
