/*
 * Refuses texts that hold line breaks or NUL and reduces address lists to bare addresses.
 * parseAddressList makes that check first, then has GMime parse each ";" part on its own. One bad
 * part fails the whole list.
 */
#include "platform/mail/Addresses.h"

#include "platform/mail/GMimeSupport.h"
#include "platform/mail/MailError.h"

namespace platform::mail {

using namespace detail;

void refuseLineBreaks(const QString& what, const QString& text)
{
    if (text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0)))
        throw MailError(
            QStringLiteral("%1 holds a line break or a NUL character; remove it and try again")
                .arg(what));
}

QStringList parseAddressList(const QString& what, const QString& text)
{
    refuseLineBreaks(what, text);
    initGMime();
    QStringList out;
    for (const QString& entry : text.split(u';')) {
        const QString trimmed = entry.trimmed();
        if (trimmed.isEmpty())
            continue;
        GPtr<InternetAddressList> list(
            internet_address_list_parse(nullptr, trimmed.toUtf8().constData()));
        const int n = list ? internet_address_list_length(list.get()) : 0;
        // Each part must be a single mailbox: two addresses joined by a comma give n = 2, so a
        // stays null and the part is refused, as is a group.
        InternetAddress* a = n == 1 ? internet_address_list_get_address(list.get(), 0) : nullptr;
        const char* addr = a && INTERNET_ADDRESS_IS_MAILBOX(a)
                               ? internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a))
                               : nullptr;
        if (!addr || !QByteArray(addr).contains('@'))
            throw MailError(QStringLiteral("%1: \"%2\" is not a mail address").arg(what, trimmed));
        // addr points into list, which is released at the end of this pass, so the text is copied.
        out << QString::fromUtf8(addr);
    }
    return out;
}

} // namespace platform::mail
