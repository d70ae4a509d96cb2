/*
 * Picks the Secret Service, or key files when connecting to it throws a KeychainError.
 * DeferredSecretStore sends its calls through opened(), which makes that choice once and keeps the
 * store for later calls. An error from a store already in use reaches the caller and does not
 * switch to the other one.
 */
#include "platform/keychain/Keychain.h"

#include "platform/keychain/KeyFileStore.h"
#include "platform/keychain/LibsecretStore.h"
#include "platform/keychain/Logging.h"

namespace platform::keychain {

std::unique_ptr<SecretStore> openSecretStore()
{
    try {
        return connectSecretService();
    } catch (const KeychainError& e) {
        auto files = std::make_unique<KeyFileStore>(userConfigFolder());
        qCInfo(lcKeychain).noquote() << e.what() << "- secrets are kept in" << files->where();
        return files;
    }
}

} // namespace platform::keychain

namespace platform::keychain {

SecretStore& DeferredSecretStore::opened() const
{
    // where() is const yet may be the first use, so store_ is mutable.
    if (!store_)
        store_ = openSecretStore();
    return *store_;
}

std::optional<QByteArray> DeferredSecretStore::lookup(const Attributes& attributes)
{
    return opened().lookup(attributes);
}

void DeferredSecretStore::store(const QString& label, const Attributes& attributes,
                                const QByteArray& secret)
{
    opened().store(label, attributes, secret);
}

bool DeferredSecretStore::remove(const Attributes& attributes)
{
    return opened().remove(attributes);
}

QString DeferredSecretStore::where() const
{
    return opened().where();
}

} // namespace platform::keychain
