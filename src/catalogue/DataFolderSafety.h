#pragma once

// What keeps a data folder safe across runs: one running copy per folder, no temporary files
// of a killed run left behind, and tables closed before their files are encrypted at exit.

#include "encryption/EncryptedTableFiles.h"
#include "platform/os/FolderLock.h"
#include "platform/table/ClientDataSet.h"

#include <QString>

#include <vector>

namespace catalogue {

// Takes lock on root; then, under it, removes the temporary files a killed run left in root
// and its "SlideShow" folder (decryption candidates and unfinished writes, which may hold
// plain text). Returns the message for the user when another copy holds the folder or no lock
// can be made there (nothing is written then), else an empty text.
QString claimDataFolder(platform::os::FolderLock& lock, const QString& root);

// Closes each table (writing its pending changes), then encrypts the files of those that
// closed. A table that fails to close keeps its file unencrypted, named in leftPlain.
encryption::EncryptedTableFiles::ExitResult
closeAndEncrypt(encryption::EncryptedTableFiles& files,
                const std::vector<platform::TClientDataSet*>& tables);

} // namespace catalogue
