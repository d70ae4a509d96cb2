/*
 * Sends each password request to the keyring store and falls back to a hash in memory once that
 * store cannot be opened. The opening function turns its failure into NoService, guarded notes it
 * in sessionOnly_ and throws it on, and the calling method swallows it and uses session_. From
 * then on the flag stays set, so the store is not tried again. Other keychain errors pass through
 * to the caller.
 */
#include "sharing/mail/AccountPasswords.h"

#include "platform/keychain/LibsecretStore.h"

namespace sharing::mail {

using platform::keychain::KeychainError;
using platform::keychain::SecretStore;

namespace {

// Marks a failure to reach the service at all, as opposed to one of a reachable store.
struct NoService : KeychainError {
    using KeychainError::KeychainError;
};

QString key(const QString& account, const QString& protocol)
{
    // The line break keeps the two parts apart, as in "Home\npop3".
    return account + u'\n' + protocol;
}

} // namespace

AccountPasswords::AccountPasswords(std::function<std::unique_ptr<SecretStore>()> open)
    : secrets_([open]() -> std::unique_ptr<SecretStore> {
          try {
              return open ? open() : platform::keychain::connectSecretService();
          } catch (const KeychainError& e) {
              // Only errors from opening get this type; a locked or failing store that did open
              // keeps its plain KeychainError.
              throw NoService(e.what());
          }
      })
{
}

template <typename F> auto AccountPasswords::guarded(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const NoService&) {
        // Set before tellUser runs, so persistent() already answers false inside the callback.
        sessionOnly_ = true;
        if (tellUser)
            tellUser(QStringLiteral("No Secret Service (keyring) is running: mail passwords are "
                                    "kept only until the program ends."));
        throw;
    }
}

QString AccountPasswords::lookup(const QString& account, const QString& protocol)
{
    if (!sessionOnly_) {
        try {
            const auto found = guarded([&] { return secrets_.lookup(account, protocol); });
            // A reachable store has the last word: a missing entry gives an empty text and
            // session_ is not searched.
            return found ? QString::fromUtf8(*found) : QString();
        } catch (const NoService&) {
        }
    }
    return session_.value(key(account, protocol));
}

void AccountPasswords::store(const platform::keychain::MailEntry& entry, const QString& password)
{
    if (!sessionOnly_) {
        try {
            guarded([&] { secrets_.store(entry, password.toUtf8()); });
            return;
        } catch (const NoService&) {
        }
    }
    // Reached when the store was already known to be missing and also when this very call found it
    // out, so the password is not lost for the run.
    session_.insert(key(entry.account, entry.protocol), password);
}

void AccountPasswords::removeAccount(const QString& account)
{
    session_.remove(key(account, "pop3"));
    session_.remove(key(account, "smtp"));
    if (!sessionOnly_) {
        try {
            guarded([&] { secrets_.remove(account); });
        } catch (const NoService&) {
        }
    }
}

void AccountPasswords::renameAccount(const QString& from, const QString& to)
{
    // take removes the old entry before insert adds the new one, so a password is held under one
    // name only.
    for (const char* p : {"pop3", "smtp"})
        if (session_.contains(key(from, p)))
            session_.insert(key(to, p), session_.take(key(from, p)));
    if (!sessionOnly_) {
        try {
            guarded([&] { secrets_.rename(from, to); });
        } catch (const NoService&) {
        }
    }
}

} // namespace sharing::mail
