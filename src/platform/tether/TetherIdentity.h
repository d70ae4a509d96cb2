#pragma once

// This copy's TLS identity: a self-signed certificate and its key, made once and kept in a
// folder (the key readable by its owner only).

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace platform::tether::detail {

struct Identity {
    QSslCertificate certificate;
    QSslKey key;
    QByteArray fingerprint; // SHA-256 of the certificate
};

// Loads the identity kept in folder, or makes and keeps a new one when there is none (or it
// cannot be read). Throws TetherError when it can neither load nor keep one.
Identity loadOrCreateIdentity(const QString& folder);

} // namespace platform::tether::detail
