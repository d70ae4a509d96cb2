/*
 * Reads the user's key from secret stores as hexadecimal text, turns it into the 16-character form
 * handed to callers, and makes a random key when the main store has none. Both key requests go
 * through storedKey, which keeps an absent key apart from one that is unreadable or malformed:
 * absence lets the work go on, the rest throws. No key is cached here, so each request looks in
 * the store again. Only encryptionKey writes, and only to the main store.
 */
#include "encryption/UserCatalogueKeyring.h"

#include "platform/keychain/KeyFileStore.h"
#include "platform/keychain/Keychain.h"
#include "platform/os/RandomSource.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace encryption {

using platform::keychain::KeychainError;
using platform::keychain::SecretStore;

namespace {

constexpr int kKeyBytes = 16;

void wipeBytes(void* data, std::size_t size)
{
    // Through a volatile pointer the writes count as visible effects, so the compiler cannot drop
    // them for a buffer that is not read again.
    volatile auto* p = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// 32 hexadecimal digits (either case) as the 16-character key; anything else is an error that
// names the store, never the text it holds.
QString keyFromHex(QByteArray text, const SecretStore& store)
{
    QByteArray hex = text.trimmed(); // a key file written by hand may end in a newline
    platform::keychain::wipe(text);
    // The digits are checked first because QByteArray::fromHex skips characters that are not
    // hexadecimal and would quietly give a shorter key.
    const bool valid =
        hex.size() == 2 * kKeyBytes && std::all_of(hex.cbegin(), hex.cend(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        });
    if (!valid) {
        platform::keychain::wipe(hex);
        fail(QStringLiteral("The catalogue key in %1 is not 32 hexadecimal digits.")
                 .arg(store.where()));
    }
    QByteArray bytes = QByteArray::fromHex(hex);
    platform::keychain::wipe(hex);
    // Latin-1 maps each byte to the character of the same code, so the digits 41 and ff become
    // U+0041 and U+00FF.
    QString key = QString::fromLatin1(bytes);
    platform::keychain::wipe(bytes);
    return key;
}

std::optional<QString> storedKey(SecretStore& store)
{
    std::optional<QByteArray> hex;
    try {
        hex = store.lookup(UserCatalogueKeyring::keyAttributes());
    } catch (const KeychainError& e) {
        fail(QStringLiteral("Cannot read the catalogue key: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!hex)
        return std::nullopt;
    return keyFromHex(std::move(*hex), store);
}

} // namespace

UserCatalogueKeyring::UserCatalogueKeyring(std::unique_ptr<SecretStore> store,
                                           std::unique_ptr<SecretStore> earlier, Random random)
    : store_(std::move(store)), earlier_(std::move(earlier)), random_(std::move(random))
{
    if (!random_)
        random_ = [](void* buffer, std::size_t count) {
            return platform::os::randomBytes(buffer, count);
        };
}

const platform::keychain::Attributes& UserCatalogueKeyring::keyAttributes()
{
    // Both lookup and storing use these attributes; changing them would leave keys already stored
    // unfound.
    static const platform::keychain::Attributes attributes{{"application", "quillmere"},
                                                           {"key", "catalogue"}};
    return attributes;
}

QString UserCatalogueKeyring::keyLabel()
{
    return QStringLiteral("Quillmere catalogue key");
}

QStringList UserCatalogueKeyring::decryptionKeys()
{
    QStringList keys;
    if (auto key = storedKey(*store_))
        keys << *key;
    if (earlier_)
        if (auto key = storedKey(*earlier_); key && !keys.contains(*key))
            keys << *key;
    // The contains checks keep a key from being tried twice: when both stores hold the same key,
    // it is listed once, ahead of this one.
    if (!keys.contains(CatalogueKey()))
        keys << CatalogueKey();
    return keys;
}

QString UserCatalogueKeyring::encryptionKey()
{
    // A malformed or unreadable entry throws here, so a new key is made only when the lookup found
    // none.
    if (auto key = storedKey(*store_))
        return *key;

    unsigned char bytes[kKeyBytes];
    if (!random_(bytes, sizeof bytes))
        fail(QStringLiteral("Cannot make a catalogue key: the system's random source failed."));
    QByteArray hex = QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex();
    QString key = QString::fromLatin1(reinterpret_cast<const char*>(bytes), sizeof bytes);
    wipeBytes(bytes, sizeof bytes);
    // The key is stored before it is returned, so a failed store throws and nothing gets encrypted
    // with a key that was not kept.
    try {
        store_->store(keyLabel(), keyAttributes(), hex);
    } catch (const KeychainError& e) {
        platform::keychain::wipe(hex);
        fail(QStringLiteral("Cannot keep the new catalogue key: %1")
                 .arg(QString::fromUtf8(e.what())));
    }
    platform::keychain::wipe(hex);
    return key;
}

std::unique_ptr<CatalogueKeyring> makeUserCatalogueKeyring()
{
    // The key file is also read when the Secret Service holds the key: it may hold the key of
    // a session that had no service. Without a service both are the same file, read twice.
    return std::make_unique<UserCatalogueKeyring>(
        std::make_unique<platform::keychain::DeferredSecretStore>(),
        std::make_unique<platform::keychain::KeyFileStore>(platform::keychain::userConfigFolder()));
}

} // namespace encryption
