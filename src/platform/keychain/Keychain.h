#pragma once

#include "platform/keychain/SecretStore.h"

#include <memory>

namespace platform::keychain {

// The user's secret store: the Secret Service when one is reachable, else key files in
// userConfigFolder(). Decided at each call; the log says which and why.
std::unique_ptr<SecretStore> openSecretStore();

// openSecretStore() at the first use, so a run that needs no secret never contacts the Secret
// Service (nor has it start a keyring daemon or ask for a password).
class DeferredSecretStore final : public SecretStore {
public:
    std::optional<QByteArray> lookup(const Attributes& attributes) override;
    void store(const QString& label, const Attributes& attributes,
               const QByteArray& secret) override;
    bool remove(const Attributes& attributes) override;
    QString where() const override;

private:
    SecretStore& opened() const;
    mutable std::unique_ptr<SecretStore> store_;
};

} // namespace platform::keychain
