#include "platform/keychain/SecretStore.h"

#include <QByteArrayView>

namespace platform::keychain {

void checkAttributes(const Attributes& attributes)
{
    // Without attributes a lookup would match every secret of the user.
    if (attributes.isEmpty())
        throw KeychainError("A secret needs at least one attribute to be found by.");
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        if (it.key().isEmpty())
            throw KeychainError("A secret's attribute names cannot be empty.");
}

void checkSecret(const QByteArray& secret)
{
    if (secret.isEmpty())
        throw KeychainError("An empty secret cannot be stored.");
    if (secret.contains('\0'))
        throw KeychainError("A secret cannot hold NUL bytes.");
    if (!QByteArrayView(secret).isValidUtf8())
        throw KeychainError("A secret must be UTF-8 text.");
}

void wipe(QByteArray& secret)
{
    // A shared array is still in use elsewhere; data() would only wipe a fresh copy of it.
    if (!secret.isEmpty() && secret.isDetached()) {
        volatile char* p = secret.data();
        for (qsizetype i = 0; i < secret.size(); ++i)
            p[i] = 0;
    }
    secret.clear();
}

} // namespace platform::keychain
