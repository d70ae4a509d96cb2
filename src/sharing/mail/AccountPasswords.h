#pragma once

// The passwords of the mail accounts: in the Secret Service, or for this run only when there is
// none (the user is told once). Never in the account file.

#include "platform/keychain/MailSecrets.h"

#include <QHash>
#include <QString>

#include <functional>

namespace sharing::mail {

class AccountPasswords {
public:
    // open: the Secret Service by default; a test's store otherwise.
    explicit AccountPasswords(
        std::function<std::unique_ptr<platform::keychain::SecretStore>()> open = {});

    // The stored password, empty when none. Throws KeychainError when the store is there but
    // cannot be read (a locked keyring, for one).
    QString lookup(const QString& account, const QString& protocol);
    void store(const platform::keychain::MailEntry& entry, const QString& password);
    void removeAccount(const QString& account);
    void renameAccount(const QString& from, const QString& to);
    // False once the Secret Service was found missing: passwords are kept for the run only.
    bool persistent() const { return !sessionOnly_; }
    // Told once, when the Secret Service turns out to be missing.
    std::function<void(const QString&)> tellUser;

private:
    template <typename F> auto guarded(F&& f) -> decltype(f());
    platform::keychain::MailSecrets secrets_;
    bool sessionOnly_ = false;
    QHash<QString, QString> session_; // "account\nprotocol" -> password
};

} // namespace sharing::mail
