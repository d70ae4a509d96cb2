// Not a test: decrypts the item table's ".enc" as the openers do and stops halfway, so that a
// test can kill it there. Prints "stalled" when it stops.

#include "catalogue/tables/MediaTables.h"
#include "encryption/EncryptedTableFiles.h"
#include "encryption/UserCatalogueKeyring.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    encryption::TAESEncryption cipher;
    // The user's key, as the program has it: the tag beside the ".enc" is checked with it first.
    const auto keys = encryption::makeUserCatalogueKeyring();
    encryption::EncryptedTableFiles files(cipher, *keys);
    cipher.OnChange = [](encryption::TAESEncryption& c) {
        if (c.Progress() > 0 && c.Progress() < 100) {
            std::fputs("stalled\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        }
    };
    platform::TClientDataSet items;
    catalogue::defineMediaItemTable(items);
    files.prepareForOpen(QString::fromLocal8Bit(argv[1]), true, items.FieldDefs());
    return 0;
}
