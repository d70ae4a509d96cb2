#pragma once

// The pairing proof: each side answers HMAC-SHA256 over both nonces and both certificate
// fingerprints, keyed by PBKDF2 of the shared password, so the password never crosses the
// wire and an answer is bound to these two TLS identities.

#include <QByteArray>
#include <QString>

namespace platform::tether::detail {

inline constexpr int kNonceBytes = 32;
inline constexpr int kMinPasswordLength = 8;

QByteArray derivePairingKey(const QString& password);
QByteArray randomNonce();
// role: 'C' for the side that connected, 'S' for the side that accepted.
QByteArray pairingAnswer(const QByteArray& key, char role, const QByteArray& clientNonce,
                         const QByteArray& serverNonce, const QByteArray& clientFingerprint,
                         const QByteArray& serverFingerprint);
bool sameBytes(const QByteArray& a, const QByteArray& b); // in constant time for equal sizes

} // namespace platform::tether::detail
