#pragma once

// Every table of the data folder, owned in one place for every window: the lists and their
// items, the options, the slide shows, the copy tables of transfers and packages, and the mail
// tables; with the cipher and the user's key that encrypted tables open and close with. The
// start code owns it; a window holds a reference to the tables it uses, named as it names them.

#include "catalogue/copies/CopyTables.h"
#include "platform/table/ClientDataSet.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace encryption {
class CatalogueKeyring;
class EncryptedTableFiles;
class TAESEncryption;
} // namespace encryption

namespace catalogue {

class Catalogue {
public:
    // keyring: where the keys of encrypted tables come from (the user's own by default).
    explicit Catalogue(std::unique_ptr<encryption::CatalogueKeyring> keyring = nullptr);
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    platform::TClientDataSet ClientDataSet1; // items "MediaD.cds"
    platform::TClientDataSet ClientDataSet2; // list headers "MediaH.cds"
    platform::TClientDataSet ClientDataSet3; // options "Options.cds"
    platform::TClientDataSet ClientDataSet4; // mail accounts "EMailCfg.cds"
    platform::TClientDataSet ClientDataSet5; // contacts "EMailAddr.cds"
    platform::TClientDataSet Groups;         // "Groups.cds" (the group window's ClientDataSet1)
    // The slide-show builder's three tables (its ClientDataSet6, ClientDataSet2, ClientDataSet3).
    platform::TClientDataSet ShowHeaders; // "SlideShow/SlideShowsHDR.cds"
    platform::TClientDataSet Slides;      // "SlideShow/SlideShows.cds"
    platform::TClientDataSet Sounds;      // "SlideShow/SlideShowsAUD.cds"
    // Windows that work on a table object of their own over a file: the item window's (its
    // ClientDataSet1 over "MediaD.cds"), the album and list header window's (its ClientDataSet2
    // over "MediaH.cds") and the print window's read-only one over "MediaD.cds".
    platform::TClientDataSet ItemWindowItems;
    platform::TClientDataSet HeaderWindowHeaders;
    platform::TClientDataSet PrintItems;
    // Copy tables of transfers and packages: every use binds one to a full path first.
    copies::CopyTables copies;

    // Opens each slide-show table not open yet, under the data folder's root, through its opener
    // (slides and sounds decrypted first); returns the notices for the user. A table that cannot
    // be opened stays closed, its notice given, and the others still open.
    QStringList openShowTables(const QString& rootPath, bool encryptionOn);

    // Writes and closes the item and header windows' own tables, so their posted changes reach
    // the files before the main tables close; returns what could not be written.
    QStringList closeWindowTables();

    encryption::TAESEncryption& AESEncryption1() { return *cipher_; }
    encryption::CatalogueKeyring& Keyring() { return *keyring_; }
    // The encrypted-table rule: what opens a table decrypts it first, and the exit encrypts.
    encryption::EncryptedTableFiles& EncryptedFiles() { return *encryptedFiles_; }

private:
    std::unique_ptr<encryption::TAESEncryption> cipher_;
    std::unique_ptr<encryption::CatalogueKeyring> keyring_;
    std::unique_ptr<encryption::EncryptedTableFiles> encryptedFiles_;
};

} // namespace catalogue
