#pragma once

// Sends one message file through an SMTP server: port 465 TLS from the first byte, any other
// port STARTTLS (required when logging in or with settings.requireTls, used when offered
// otherwise). Blocking: run it off the UI thread.

#include "platform/mail/CurlTransfer.h"

#include <QStringList>

namespace platform::mail {

// Sends the message in messageFile (CRLF lines, as buildMessageFile writes it) from `from` to
// every address of recipients (To and Cc together). settings.password empty: no login.
// Throws MailError.
void sendMessageFile(const ServerSettings& settings, const QString& from,
                     const QStringList& recipients, const QString& messageFile);

} // namespace platform::mail
