#pragma once

#include <QString>
#include <QStringList>

namespace encryption {

// The old build-time key of the catalogue's encrypted table files (the CMake cache variable
// QM_CIPHER_KEY). Files written with it still open; they are written with the user's own key
// at the next exit. Never show, log or store it.
QString CatalogueKey();

// Where the keys of the encrypted table files come from. Never show, log or store a key.
class CatalogueKeyring {
public:
    virtual ~CatalogueKeyring() = default;
    // Keys to try, in order, when decrypting: the user's own key (when there is one), then the
    // old build key. Never makes a key.
    virtual QStringList decryptionKeys() = 0;
    // The key to encrypt with: the user's own, made and stored at its first use. Throws
    // std::runtime_error with a clear message when no key can be made or stored.
    virtual QString encryptionKey() = 0;
};

// Only the old build key, for both directions.
class BuildKeyring final : public CatalogueKeyring {
public:
    QStringList decryptionKeys() override { return {CatalogueKey()}; }
    QString encryptionKey() override { return CatalogueKey(); }
};

} // namespace encryption
