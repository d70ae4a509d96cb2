#include "catalogue/Catalogue.h"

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
    encryptedFiles_ = std::make_unique<encryption::EncryptedTableFiles>(*cipher_, *keyring_);
}

Catalogue::~Catalogue() = default;

} // namespace catalogue
