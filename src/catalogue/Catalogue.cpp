/*
 * Sets up the key, cipher and encrypted-file service that the catalogue's tables share, and opens
 * or closes groups of tables so that one failure does not stop the rest. Errors are collected as
 * texts for the caller instead of being thrown.
 */
#include "catalogue/Catalogue.h"

#include "catalogue/tables/ShowOpeners.h"
#include "catalogue/tables/ShowTables.h"
#include "encryption/AESObj.h"
#include "encryption/CatalogueKey.h"
#include "encryption/EncryptedTableFiles.h"
#include "encryption/UserCatalogueKeyring.h"

namespace catalogue {

Catalogue::Catalogue(std::unique_ptr<encryption::CatalogueKeyring> keyring)
    : cipher_(std::make_unique<encryption::TAESEncryption>()),
      keyring_(keyring ? std::move(keyring) : encryption::makeUserCatalogueKeyring())
{
    cipher_->setKey(encryption::CatalogueKey());
    // Made last, because it is given both the cipher, with its key already set, and the keyring.
    encryptedFiles_ = std::make_unique<encryption::EncryptedTableFiles>(*cipher_, *keyring_);
}

// Defined here because the unique_ptr members need the complete encryption types, which the header
// only declares.
Catalogue::~Catalogue() = default;

QStringList Catalogue::closeWindowTables()
{
    QStringList failures;
    for (platform::TClientDataSet* t : {&HeaderWindowHeaders, &ItemWindowItems, &PrintItems}) {
        try {
            if (t->Active())
                t->Close();
        } catch (const std::exception& e) {
            failures << QString::fromUtf8(e.what());
        }
    }
    return failures;
}

QStringList Catalogue::openShowTables(const QString& rootPath, bool encryptionOn)
{
    const auto path = [&rootPath](const char* name) {
        return showFilePath(rootPath, QLatin1String(name));
    };
    QStringList notices;
    // A table already open is skipped, so calling this again opens only those still closed.
    const auto attempt = [&notices](platform::TClientDataSet& t, const auto& open) {
        if (t.Active())
            return;
        try {
            notices << open();
        } catch (const std::exception& e) {
            notices << QString::fromUtf8(e.what());
        }
    };
    // The header opener takes no encryption setting and gives no notices; the empty list only fits
    // it to attempt.
    attempt(ShowHeaders, [&] {
        openShowHeaderTable(ShowHeaders, path(kShowHeaderFile));
        return QStringList();
    });
    attempt(Slides, [&] {
        return openSlideTable(Slides, path(kSlideFile), *encryptedFiles_, encryptionOn);
    });
    attempt(Sounds, [&] {
        return openSoundTable(Sounds, path(kSoundFile), *encryptedFiles_, encryptionOn);
    });
    return notices;
}

} // namespace catalogue
