#pragma once

// What keeps a data folder safe across runs: one running copy per folder, no temporary files
// of a killed run left behind, and tables closed before their files are encrypted at exit.

#include "encryption/EncryptedTableFiles.h"
#include "platform/os/FolderLock.h"
#include "platform/table/ClientDataSet.h"

#include <QString>

#include <thread>
#include <vector>

namespace catalogue {

// Removes what a killed run left: first it puts back the files of an unfinished change of
// several tables (platform/os/FileSetChange.h), then it removes every temporary (see
// platform/os/Temporaries.h) in root itself and in its working folders and the folders below
// them: decryption candidates and unfinished writes, which may hold plain text, unfinished
// downloads and attachments, unpacked packages, received streams and shows. Only while the
// folder's lock is held.
void removeCrashLeftovers(const QString& root);

// Takes lock on root; then, under it, removes what a killed run left (removeCrashLeftovers).
// Given rootSweep, the temporaries in root itself are looked for on that thread, while the start
// goes on: a data folder may hold many thousand files, and reading their names would hold up the
// first window; the caller keeps the thread (ending it waits for the sweep) until the lock is
// released. Returns the message for the user when another copy holds the folder or no lock
// can be made there (nothing is written then), else an empty text.
QString claimDataFolder(platform::os::FolderLock& lock, const QString& root,
                        std::jthread* rootSweep = nullptr);

// Closes each table (writing its pending changes), then encrypts the files of those that
// closed. A table that fails to close keeps its file unencrypted, named in leftPlain.
encryption::EncryptedTableFiles::ExitResult
closeAndEncrypt(encryption::EncryptedTableFiles& files,
                const std::vector<platform::TClientDataSet*>& tables);

} // namespace catalogue
