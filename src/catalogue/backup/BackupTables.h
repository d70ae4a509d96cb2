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
    // Opens the live table, decrypting it first (the slide-show tables' openers): before a
    // backup when it is closed, before a restore when it is closed and held encrypted. Empty
    // when it is always open.
    std::function<void()> openLive;
    // false: a table closed before the restore stays closed (its owner opens it when it needs
    // it); one that was open is always open again afterwards.
    bool reopenAfterRestore = true;
};

// Asked with the question's text; true means Yes.
using AskReplace = std::function<bool(const QString& question)>;

// Writes each table's posted rows to folder/backupName, asking before replacing a copy; a row
// another window is still typing stays pending there and is not copied, and the tables stay
// bound to their live files. Returns the backup names written. Throws platform::Error at the
// first table that cannot be written (the ones before stay written).
QStringList BackupTables(const QString& folder, std::vector<BackupTable>& tables,
                         const AskReplace& ask);

struct RestoreResult {
    QStringList restored; // backup names
    QStringList skipped;  // backup names without a copy or answered No
};

// Restores each table from folder/backupName: the copy is checked read-only against the live
// layout before anything is closed, written beside the live file and renamed over it, then the
// table is opened again (when it was open, or reopenAfterRestore). A live table, a plain file or
// an encrypted one, is replaced only after a Yes, an encrypted one after its opener proved it; a
// missing one is restored without a question. Throws platform::Error naming a damaged or
// foreign copy, or the opener's error; that table's live files stay as they were.
RestoreResult RestoreTables(const QString& folder, std::vector<BackupTable>& tables,
                            const AskReplace& ask);

} // namespace catalogue
