#pragma once

// Address and subject texts typed by the user or read from a message.

#include <QString>
#include <QStringList>

namespace platform::mail {

// Throws MailError naming what (e.g. "To") when text holds a CR, LF or NUL: such a text could
// add header lines or SMTP commands of its own.
void refuseLineBreaks(const QString& what, const QString& text);

// The mailbox addresses (addr-spec) of a ";"-separated list such as
// "Ana <ana@example.org>; bo@example.org", in order; blank entries are skipped. Throws MailError
// for an entry that is not an address or holds a line break.
QStringList parseAddressList(const QString& what, const QString& text);

} // namespace platform::mail
