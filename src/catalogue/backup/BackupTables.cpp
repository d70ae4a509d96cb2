#include "catalogue/backup/BackupTables.h"

#include "encryption/EncryptedTableFiles.h"
#include "platform/os/Error.h"
#include "platform/table/TableFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace catalogue {

namespace {

QString question(const QString& path)
{
    return "File: " + path + " AlreadyExists. Do you want to Replace the File ?";
}

// Proves the copy a table file with the live table's fields before anything is closed.
void checkCopy(const BackupTable& t, const QString& source)
{
    platform::TClientDataSet scratch;
    scratch.SetFieldDefs(t.table->FieldDefs());
    scratch.SetReadOnly(true);
    scratch.SetFileName(source);
    try {
        scratch.Open();
    } catch (const std::exception& e) {
        throw platform::Error(
            QStringLiteral("The backup copy \"%1\" cannot be restored: %2 Nothing "
                           "of it was restored.")
                .arg(source, QString::fromUtf8(e.what()))
                .toStdString());
    }
}

// Writes the copy beside the live file under a temporary name, ready to be renamed over it.
QString stageCopy(const BackupTable& t, const QString& source)
{
    const QFileInfo live(t.liveFile);
    const QString staged = live.absolutePath() + "/." + live.fileName() + ".restore.tmp";
    QFile::remove(staged);
    platform::TClientDataSet scratch;
    scratch.SetFieldDefs(t.table->FieldDefs());
    scratch.SetReadOnly(true);
    scratch.SetFileName(source);
    scratch.Open();
    scratch.SaveToFile(staged);
    scratch.Close();
    // With an encrypted copy beside the live file, the restored file descends from it: it is
    // loaded at the next start instead of being taken for a conflict, and exit encrypts it.
    const QString enc = encryption::EncryptedTableFiles::encryptedPathOf(t.liveFile);
    if (QFileInfo::exists(enc))
        platform::SetTableFileMetadata(staged, encryption::EncryptedTableFiles::kFingerprintKey,
                                       encryption::fileFingerprint(enc));
    return staged;
}

} // namespace

QStringList BackupTables(const QString& folder, std::vector<BackupTable>& tables,
                         const AskReplace& ask)
{
    QStringList written;
    for (BackupTable& t : tables) {
        const QString target = folder + "/" + t.backupName;
        if (QFileInfo::exists(target) && !ask(question(folder + "/" + t.questionName)))
            continue;
        if (t.openLive)
            t.openLive();
        if (!t.table->Active())
            continue;
        t.table->SaveToFile(target);
        written << t.backupName;
    }
    return written;
}

RestoreResult RestoreTables(const QString& folder, std::vector<BackupTable>& tables,
                            const AskReplace& ask)
{
    RestoreResult result;
    for (BackupTable& t : tables) {
        const QString source = folder + "/" + t.backupName;
        if (!QFileInfo::exists(source)) {
            result.skipped << t.backupName;
            continue;
        }
        const QFileInfo live(t.liveFile);
        if (live.exists() && !ask(question(live.absolutePath() + "/" + t.backupName))) {
            result.skipped << t.backupName;
            continue;
        }
        checkCopy(t, source);
        const QString staged = stageCopy(t, source);
        t.table->Close();
        if (std::rename(QFile::encodeName(staged).constData(),
                        QFile::encodeName(t.liveFile).constData()) != 0) {
            QFile::remove(staged);
            if (t.reopenAfterRestore)
                t.table->Open();
            throw platform::Error(QStringLiteral("Cannot replace \"%1\" with its backup copy")
                                      .arg(t.liveFile)
                                      .toStdString());
        }
        if (t.reopenAfterRestore)
            t.table->Open();
        result.restored << t.backupName;
    }
    return result;
}

} // namespace catalogue
