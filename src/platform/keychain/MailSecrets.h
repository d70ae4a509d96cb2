#pragma once

// Passwords of mail accounts in the Secret Service: one item per account and protocol, also
// carrying the server and user name so a keyring manager shows what it is for. There is no
// file fallback: without a Secret Service a mail password is not kept at all.

#include "platform/keychain/SecretStore.h"

#include <functional>
#include <memory>

namespace platform::keychain {

struct MailEntry {
    QString account;
    QString protocol; // "pop3" or "smtp"
    QString server;
    QString user;
};

class MailSecrets {
public:
    // open: the store to use (connectSecretService, or a test's); called at the first use.
    explicit MailSecrets(std::function<std::unique_ptr<SecretStore>()> open = {});
    ~MailSecrets();

    // The password of this account and protocol, nullopt when none is stored. Throws
    // KeychainError when the store cannot be reached or read.
    std::optional<QByteArray> lookup(const QString& account, const QString& protocol);
    // Replaces the account's password for entry.protocol (an older item under another server or
    // user goes too). Throws KeychainError.
    void store(const MailEntry& entry, const QByteArray& password);
    // Removes both passwords of the account; true when one was there. Throws KeychainError.
    bool remove(const QString& account);
    // Moves both passwords of account `from` to account `to`. Throws KeychainError.
    void rename(const QString& from, const QString& to);

private:
    SecretStore& opened();
    std::function<std::unique_ptr<SecretStore>()> open_;
    std::unique_ptr<SecretStore> store_;
};

} // namespace platform::keychain
