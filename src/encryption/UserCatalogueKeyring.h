#pragma once

#include "encryption/CatalogueKey.h"
#include "platform/keychain/SecretStore.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace encryption {

// The user's own catalogue key: 16 random bytes, made at the first encryption and kept in a
// secret store as 32 hexadecimal digits, so the user can take it out of the store and open a
// ".enc" file with `openssl enc -d -aes-128-cbc -K <key> -iv <its first 16 bytes>`. The keys
// it hands out are 16 characters whose codes are the key's bytes, the AES key as it stands.
class UserCatalogueKeyring final : public CatalogueKeyring {
public:
    // Fills buffer with count random bytes; false when the source fails.
    using Random = std::function<bool(void* buffer, std::size_t count)>;

    // store keeps the key; earlier, when given, is a store an older session may have put a key
    // in (the key files of a session without a Secret Service): it is only read, to decrypt.
    explicit UserCatalogueKeyring(std::unique_ptr<platform::keychain::SecretStore> store,
                                  std::unique_ptr<platform::keychain::SecretStore> earlier = {},
                                  Random random = {});

    // The user's key, the earlier store's key (when there is one and it differs), then the old
    // build key. Throws std::runtime_error when a store cannot be read or holds something
    // that is not a key: "no key" would be a guess.
    QStringList decryptionKeys() override;
    QString encryptionKey() override;

    // Where the key lives and the label keyring managers show.
    static const platform::keychain::Attributes& keyAttributes();
    static QString keyLabel();

private:
    std::unique_ptr<platform::keychain::SecretStore> store_;
    std::unique_ptr<platform::keychain::SecretStore> earlier_;
    Random random_;
};

// The keyring the program uses: the Secret Service when one is reachable, else a key file in
// the user's config folder, chosen at the first use of a key; in both, old build-key files
// still open. Never throws.
std::unique_ptr<CatalogueKeyring> makeUserCatalogueKeyring();

} // namespace encryption
