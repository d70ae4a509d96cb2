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
