#pragma once

// Opening the three slide-show tables on a full path. Each opener:
//  1. binds the table to the path; a table already open keeps its rows;
//  2. otherwise loads the file when there is one, else creates the table empty in memory (the
//     file is written at the next save or close);
//  3. sets the index: "Name" for headers, "Name;Path" for slides and sounds;
//  4. with at least one visible row, makes the last row in that order current and puts it in
//     edit state (an edit that changes nothing leaves the data as it was).
// Slides and sounds go through the encrypted-table rule first (a ".enc" beside the file); the
// header file is never encrypted.

#include "encryption/EncryptedTableFiles.h"
#include "platform/table/ClientDataSet.h"

#include <QString>
#include <QStringList>

namespace catalogue {

// A header file that cannot be loaded throws; the table then stays closed.
void openShowHeaderTable(platform::TClientDataSet& t, const QString& path);

// Returns texts for the user: the encrypted-table notices, and for a plain file that cannot be
// loaded, where it was kept before the table started empty (it is never saved over). A ".enc"
// that cannot be opened throws; the table then stays closed and both files are as they were.
QStringList openSlideTable(platform::TClientDataSet& t, const QString& path,
                           encryption::EncryptedTableFiles& files, bool encryptionOn);
QStringList openSoundTable(platform::TClientDataSet& t, const QString& path,
                           encryption::EncryptedTableFiles& files, bool encryptionOn);

} // namespace catalogue
