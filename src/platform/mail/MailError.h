#pragma once

#include "platform/os/Error.h"

#include <QString>

namespace platform::mail {

// A mail server that could not be reached, refused the login or a command, a TLS or certificate
// failure, or a message that cannot be read or built. The text names the server and the reason;
// it never holds a password.
class MailError : public platform::Error {
public:
    using platform::Error::Error;
    explicit MailError(const QString& text) : platform::Error(text.toStdString()) {}
};

} // namespace platform::mail
