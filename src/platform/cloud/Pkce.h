#pragma once

// Proof key for the code exchange (S256): the code a sign-in returns is worth nothing to
// anyone who does not also hold the verifier this program kept.

#include <QByteArray>

namespace platform::cloud {

// 43 characters of base64url from 32 random bytes. Throws platform::Error when the random
// source fails.
QByteArray makeVerifier();
// base64url (no padding) of SHA-256 of the verifier.
QByteArray challengeFor(const QByteArray& verifier);
// An unguessable value tying the browser's return to this sign-in.
QByteArray makeState();

} // namespace platform::cloud
