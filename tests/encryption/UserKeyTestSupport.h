#pragma once

// Helpers of the user-key tests: a secret store in memory (the credential-store edge) and the
// real `openssl enc -d` reading one of our files with a hex key.

#include "encryption/AESObj.h"
#include "platform/keychain/SecretStore.h"
#include "support/TestSupport.h"

#include <QMap>
#include <gtest/gtest.h>

namespace user_key_test {

// A map by attributes (which have no order of their own to be keys of a QMap).
template <typename T> class ByAttributes {
public:
    T& operator[](const platform::keychain::Attributes& a) { return map_[keyOf(a)]; }
    T value(const platform::keychain::Attributes& a) const { return map_.value(keyOf(a)); }
    bool contains(const platform::keychain::Attributes& a) const { return map_.contains(keyOf(a)); }
    bool remove(const platform::keychain::Attributes& a) { return map_.remove(keyOf(a)) > 0; }
    bool isEmpty() const { return map_.isEmpty(); }
    bool operator==(const ByAttributes&) const = default;

private:
    static QString keyOf(const platform::keychain::Attributes& a)
    {
        QStringList parts;
        for (auto it = a.cbegin(); it != a.cend(); ++it)
            parts << it.key() + QChar(0x1f) + it.value();
        return parts.join(QChar(0x1e));
    }
    QMap<QString, T> map_;
};

// Keeps secrets in a map; counts stores; fails on demand like an unreachable keyring.
class MemoryStore final : public platform::keychain::SecretStore {
public:
    std::optional<QByteArray> lookup(const platform::keychain::Attributes& attributes) override
    {
        if (failLookup)
            throw platform::keychain::KeychainError("The keyring is locked.");
        return secrets.contains(attributes) ? std::optional(secrets.value(attributes))
                                            : std::nullopt;
    }
    void store(const QString& label, const platform::keychain::Attributes& attributes,
               const QByteArray& secret) override
    {
        if (failStore)
            throw platform::keychain::KeychainError("The keyring is read-only.");
        ++stores;
        labels[attributes] = label;
        secrets[attributes] = secret;
    }
    bool remove(const platform::keychain::Attributes& attributes) override
    {
        return secrets.remove(attributes);
    }
    QString where() const override { return QStringLiteral("the memory store"); }

    ByAttributes<QByteArray> secrets;
    ByAttributes<QString> labels;
    int stores = 0;
    bool failLookup = false;
    bool failStore = false;
};

// The bytes of a key as the cipher takes it: one per character, all below 256.
inline QByteArray keyBytes(const QString& key)
{
    QByteArray bytes;
    for (QChar c : key) {
        EXPECT_LT(c.unicode(), 256);
        bytes.append(static_cast<char>(c.unicode()));
    }
    return bytes;
}

// Encrypts plain with key into a ".enc" file of dir and has `openssl enc -d` decrypt it with
// hexKey and the file's first 16 bytes as IV; what openssl wrote, or "(openssl failed)".
inline QByteArray encryptThenOpensslDecrypt(const QString& key, const QByteArray& hexKey,
                                            const QByteArray& plain, const qmtest::DataFolder& dir)
{
    encryption::TAESEncryption cipher;
    cipher.setKey(key);
    cipher.EncryptFileW(dir.write("plain", plain), dir.file("plain.enc"));
    const QByteArray enc = qmtest::readAll(dir.file("plain.enc"));
    dir.write("body", enc.mid(16));
    QByteArray out;
    const int code =
        qmtest::runProgram("openssl",
                           {"enc", "-d", "-aes-128-cbc", "-K", QString::fromLatin1(hexKey), "-iv",
                            QString::fromLatin1(enc.left(16).toHex()), "-in", dir.file("body"),
                            "-out", dir.file("byopenssl")},
                           &out);
    if (code != 0) {
        ADD_FAILURE() << "openssl: " << out.constData();
        return "(openssl failed)";
    }
    return qmtest::readAll(dir.file("byopenssl"));
}

} // namespace user_key_test
