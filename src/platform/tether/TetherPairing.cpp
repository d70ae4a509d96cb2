/*
 * Derives a key from the shared password and computes the answers that prove knowledge of it. Two
 * sides get matching results only when they derive the same key and pass the same nonces and
 * fingerprints, client's before server's, whichever side is computing.
 */
#include "platform/tether/TetherPairing.h"

#include "platform/os/RandomSource.h"

#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>

#include <stdexcept>

namespace platform::tether::detail {

QByteArray derivePairingKey(const QString& password)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(),
                                              QByteArrayLiteral("quillmere-tether-pairing-1"),
                                              200000, 32);
}

QByteArray randomNonce()
{
    QByteArray nonce(kNonceBytes, Qt::Uninitialized);
    // The buffer starts uninitialised, so a failed fill throws rather than return its contents as
    // a nonce.
    if (!platform::os::randomBytes(nonce.data(), size_t(nonce.size())))
        throw std::runtime_error("the kernel's random source failed");
    return nonce;
}

QByteArray pairingAnswer(const QByteArray& key, char role, const QByteArray& clientNonce,
                         const QByteArray& serverNonce, const QByteArray& clientFingerprint,
                         const QByteArray& serverFingerprint)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key);
    // The role byte makes the 'C' and 'S' answers differ over otherwise equal input.
    mac.addData(QByteArray(1, role));
    mac.addData(clientNonce);
    mac.addData(serverNonce);
    mac.addData(clientFingerprint);
    mac.addData(serverFingerprint);
    return mac.result();
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // The loop carries on after a mismatch, so its time does not tell where the arrays differ.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace platform::tether::detail
