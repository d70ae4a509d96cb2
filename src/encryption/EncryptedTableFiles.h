#pragma once

// The one rule for encrypted catalogue tables, used by every table opener and at exit:
//  - open: a decrypted ".enc" is only a candidate (a private temporary file) until it is proven
//    a table file of ours with the expected fields; only then does it replace the plain file.
//    A ".enc" with a tag beside it (EncryptedCopyTag.h) is decrypted only with a key whose tag
//    matches; one without (older versions, openssl) opens as before and gets a tag at exit.
//    Each decryption records the ".enc"'s fingerprint inside the plain file, and saves keep it,
//    so a plain file that descends from the ".enc" beside it (this or a crashed run's saves) is
//    loaded as it is; one that does not is a conflict: the ".enc" is opened and the plain file
//    kept under a dated name beside it. A ".enc" that cannot be proven with any key leaves both
//    files as they were and is never overwritten in this run;
//  - exit: a table is encrypted, always with the keyring's encryption key, only when its ".enc"
//    was absent or proven in this run; the ".enc" and its tag are written atomically before the
//    plain file is deleted, and the plain file is marked as held by the new ".enc" first.
// Table files that are symbolic links are refused in both directions.

#include "encryption/AESObj.h"
#include "encryption/CatalogueKey.h"
#include "platform/table/ClientDataSet.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace encryption {

class EncryptedTableFiles {
public:
    EncryptedTableFiles(TAESEncryption& cipher, CatalogueKeyring& keys);

    // "<plainPath>.enc"
    static QString encryptedPathOf(const QString& plainPath);
    // The metadata key of a plain table file that holds the fingerprints (fileFingerprint, joined
    // by spaces) of the ".enc" copies that hold its content: the one it was decrypted from, and
    // during an exit also the one just written.
    static constexpr const char* kFingerprintKey = "encrypted-copy-fingerprint";

    enum class OpenSource {
        Plain,     // load the plain file (it was there and is current)
        Decrypted, // the plain file was just produced from its ".enc"
        Conflict,  // as Decrypted; the plain file found there was kept under another name
        Missing,   // neither: create the table empty
    };
    // Call just before opening a table bound to plainPath whose fields are `expected`. With
    // encryption off the ".enc" is still opened when it is the only copy. Throws a clear
    // std::exception when the ".enc" cannot be proven or a file is a link; both files are then
    // as they were. A conflict adds a notice (takeNotices).
    OpenSource prepareForOpen(const QString& plainPath, bool encryptionOn,
                              const std::vector<platform::TFieldDef>& expected);
    // Texts for the user gathered by the openers since the last call.
    QStringList takeNotices();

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
    void remember(const QString& encPath, EncState state);
    // Decrypts encPath with each key in turn into a candidate, proves it and records the
    // fingerprint in it; beforeCommit runs just before it replaces plainPath. Throws when no
    // key gives a table file of ours.
    void decryptProven(const QString& plainPath, const QString& encPath,
                       const std::vector<platform::TFieldDef>& expected, const QString& fingerprint,
                       const std::function<void()>& beforeCommit);
    // Encrypts plainPath into encPath and writes its tag, both through temporary files renamed
    // into place; marks plainPath as held by the new copy first. Throws on any failure, with
    // encPath and its tag as they were.
    void writeEncryptedCopy(const QString& plainPath, const QString& encPath, const QString& key);
    bool tryKey(const QString& key, const QString& plainPath, const QString& encPath,
                const std::vector<platform::TFieldDef>& expected, const QString& fingerprint,
                const std::function<void()>& beforeCommit, QString* failure);

    TAESEncryption& cipher_;
    CatalogueKeyring& keys_;
    QHash<QString, EncState> seen_; // by ".enc" path, for this run
    QStringList notices_;
};

// A hex fingerprint of one encrypted copy: SHA-256 of its size, first and last 32 bytes (the
// random IV makes each copy's differ). Throws platform::os::FileError.
QString fileFingerprint(const QString& path);

} // namespace encryption
