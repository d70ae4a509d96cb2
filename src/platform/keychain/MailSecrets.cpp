/*
 * Files mail passwords under the program name, account and protocol, in a store opened at the
 * first call and then kept. store adds server and user as further attributes; the Secret Service
 * matches items that hold at least the attributes asked for, so the shorter key from keyOf still
 * finds them. That match can cover several items, so removals repeat until the store reports
 * nothing left.
 */
#include "platform/keychain/MailSecrets.h"

#include "platform/keychain/LibsecretStore.h"

namespace platform::keychain {

namespace {

Attributes keyOf(const QString& account, const QString& protocol)
{
    return {{"application", "quillmere"}, {"account", account}, {"protocol", protocol}};
}

const QStringList& protocols()
{
    static const QStringList p{"pop3", "smtp"};
    return p;
}

} // namespace

MailSecrets::MailSecrets(std::function<std::unique_ptr<SecretStore>()> open)
    : open_(open ? std::move(open)
                 : std::function<std::unique_ptr<SecretStore>()>(&connectSecretService))
{
}

MailSecrets::~MailSecrets() = default;

SecretStore& MailSecrets::opened()
{
    if (!store_)
        store_ = open_();
    return *store_;
}

std::optional<QByteArray> MailSecrets::lookup(const QString& account, const QString& protocol)
{
    return opened().lookup(keyOf(account, protocol));
}

void MailSecrets::store(const MailEntry& entry, const QByteArray& password)
{
    SecretStore& s = opened();
    // Lookups find an item by account and protocol alone: keep one item per pair.
    while (s.remove(keyOf(entry.account, entry.protocol))) {
    }
    Attributes full = keyOf(entry.account, entry.protocol);
    full.insert("server", entry.server);
    full.insert("user", entry.user);
    s.store(QStringLiteral("Quillmere mail %1 (%2)").arg(entry.account, entry.protocol.toUpper()),
            full, password);
}

bool MailSecrets::remove(const QString& account)
{
    bool any = false;
    for (const QString& p : protocols())
        while (opened().remove(keyOf(account, p)))
            any = true;
    return any;
}

void MailSecrets::rename(const QString& from, const QString& to)
{
    // Without this, the loop below would delete the password just stored under the same key.
    if (from == to)
        return;
    for (const QString& p : protocols()) {
        std::optional<QByteArray> secret = lookup(from, p);
        if (!secret)
            continue;
        // Stored under the new account before the old item goes, so a failed store leaves the old
        // one in place.
        store({to, p, {}, {}}, *secret);
        wipe(*secret);
        while (opened().remove(keyOf(from, p))) {
        }
    }
}

} // namespace platform::keychain
