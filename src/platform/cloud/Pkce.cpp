/*
 * Makes the random verifier and state of a sign-in and derives the challenge sent ahead of the
 * verifier.
 */
#include "platform/cloud/Pkce.h"

#include "platform/os/Error.h"
#include "platform/os/RandomSource.h"

#include <QCryptographicHash>

namespace platform::cloud {

namespace {

QByteArray randomText(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    if (!platform::os::randomBytes(raw.data(), static_cast<std::size_t>(raw.size())))
        throw platform::Error("The system's random source failed; cannot sign in.");
    // The URL-safe alphabet without padding lets the text stand in a query unescaped; 24 bytes
    // give 32 characters.
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

QByteArray makeVerifier()
{
    return randomText(32);
}

QByteArray challengeFor(const QByteArray& verifier)
{
    // The service repeats this calculation on the verifier and compares.
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray makeState()
{
    return randomText(24);
}

} // namespace platform::cloud
