#pragma once

// Copies of the catalogue's tables in a backup folder, and restoring them. Copies are plain
// table files.

#include "platform/table/ClientDataSet.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace catalogue {

struct BackupTable {
    platform::TClientDataSet* table = nullptr; // the live table object
    QString liveFile;                          // its file in the data folder
    QString backupName;                        // its name in the backup folder ("MediaD.CDS")
    QString questionName; // the name the backup question shows (usually backupName)
    // Opens the live table before a backup (the slide-show tables, through their decrypting
    // openers); empty when it is always open.
    std::function<void()> openLive;
    bool reopenAfterRestore = true; // false: the owner opens it again when it needs it
};

// Asked with the question's text; true means Yes.
using AskReplace = std::function<bool(const QString& question)>;

// Writes each table's posted rows to folder/backupName, asking before replacing a copy; the
// tables stay bound to their live files. Returns the backup names written. Throws
// platform::Error at the first table that cannot be written (the ones before stay written).
QStringList BackupTables(const QString& folder, std::vector<BackupTable>& tables,
                         const AskReplace& ask);

struct RestoreResult {
    QStringList restored; // backup names
    QStringList skipped;  // backup names without a copy or answered No
};

// Restores each table from folder/backupName: the copy is checked read-only against the live
// layout before anything is closed, written beside the live file and renamed over it, then the
// table is opened again (when reopenAfterRestore). A live file that exists is replaced only
// after a Yes; a missing one is restored without a question. Throws platform::Error naming a
// damaged or foreign copy; that table's live file stays as it was and its table open.
RestoreResult RestoreTables(const QString& folder, std::vector<BackupTable>& tables,
                            const AskReplace& ask);

} // namespace catalogue
