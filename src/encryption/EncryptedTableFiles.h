#pragma once

// The one rule for encrypted catalogue tables, used by every table opener and at exit:
//  - open: with encryption on, "<table>.enc" is decrypted over the plain file only when there
//    is no plain file or the ".enc" is newer (a newer plain file holds saves of this or a
//    crashed run); the decryption replaces the plain file atomically, so a failure leaves both
//    files as they were;
//  - exit: a table is encrypted only when its ".enc" was absent or read successfully in this
//    run, so a ".enc" that could not be read (or was never looked at) is never overwritten;
//    the ".enc" is written atomically before the plain file is deleted.

#include "encryption/AESObj.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace encryption {

class EncryptedTableFiles {
public:
    explicit EncryptedTableFiles(TAESEncryption& cipher);

    // "<plainPath>.enc"
    static QString encryptedPathOf(const QString& plainPath);

    enum class OpenSource {
        Plain,     // load the plain file (it was there and is current)
        Decrypted, // the plain file was just produced from its ".enc"
        Missing,   // neither: create the table empty
    };
    // Call just before opening a table bound to plainPath. Throws what the decryption throws
    // (ECipherError, platform::os::FileError); both files are then as they were.
    OpenSource prepareForOpen(const QString& plainPath, bool encryptionOn);

    struct ExitResult {
        QStringList encrypted; // plain paths now held only as ".enc"
        QStringList leftPlain; // "<plain path>: <reason>" for each table left unencrypted
    };
    // Encrypts each existing table file (empty names and missing files are skipped) into its
    // ".enc" and deletes the plain file. Never throws; the caller closes its tables first and
    // tells the user about leftPlain.
    ExitResult encryptAtExit(const QStringList& plainPaths);

private:
    enum class EncState { ReadOk, Failed };
    bool verifyReadable(const QString& encPath);

    TAESEncryption& cipher_;
    QHash<QString, EncState> seen_; // by ".enc" path, for this run
};

} // namespace encryption
