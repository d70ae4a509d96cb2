#include "catalogue/backup/BackupTables.h"

#include "encryption/EncryptedTableFiles.h"
#include "platform/os/Error.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Temporaries.h"
#include "platform/table/TableFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <exception>

namespace catalogue {

namespace {

QString question(const QString& path)
{
    return "File: " + path + " AlreadyExists. Do you want to Replace the File ?";
}

// The live file holds exactly the table's posted rows when none was posted since its last load
// or save (a row still being typed is not posted): its bytes are then the copy.
bool liveFileIsCurrent(const BackupTable& t)
{
    return !t.table->Modified() && QFileInfo(t.table->FileName()) == QFileInfo(t.liveFile) &&
           QFileInfo(t.liveFile).isFile();
}

// A table held encrypted is a live table too: ".enc" beside its file.
QString encryptedCopyOf(const BackupTable& t)
{
    return encryption::EncryptedTableFiles::encryptedPathOf(t.liveFile);
}

bool liveExists(const BackupTable& t)
{
    return QFileInfo::exists(t.liveFile) || QFileInfo::exists(encryptedCopyOf(t));
}

// Copies source beside the live file under a temporary name and proves that copy a table file
// with the live table's fields before anything is closed; the proved copy is renamed over the
// live file afterwards, so what was checked is what is restored.
QString stageCopy(const BackupTable& t, const QString& source)
{
    const QString staged = platform::os::temporaryPathFor(t.liveFile);
    const auto refuse = [&](const QString& reason) {
        QFile::remove(staged);
        throw platform::Error(QStringLiteral("The backup copy \"%1\" cannot be restored: %2 "
                                             "Nothing of it was restored.")
                                  .arg(source, QString(reason).replace(staged, source))
                                  .toStdString());
    };
    if (const QString error = platform::os::copyFileBytes(source, staged); !error.isEmpty())
        refuse(error);
    try {
        platform::CheckTableFile(staged, t.table->FieldDefs());
        // With an encrypted copy beside the live file, the restored file descends from it: it
        // is loaded at the next start instead of being taken for a conflict, and exit encrypts
        // it. Without one, a mark the copy carries from elsewhere is dropped. Written only when
        // it differs: the write makes SQLite flush the whole fresh copy to the disk.
        const QString key = encryption::EncryptedTableFiles::kFingerprintKey;
        const QString enc = encryption::EncryptedTableFiles::encryptedPathOf(t.liveFile);
        const QString mark = QFileInfo::exists(enc) ? encryption::fileFingerprint(enc) : QString();
        if (platform::TableFileMetadata(staged, key) != mark)
            platform::SetTableFileMetadata(staged, key, mark);
    } catch (const std::exception& e) {
        refuse(QString::fromUtf8(e.what()));
    }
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
        // An open table is used as it stands: opening it again would end another window's
        // edit and move its cursor.
        if (t.openLive && !t.table->Active())
            t.openLive();
        if (!t.table->Active())
            continue;
        if (liveFileIsCurrent(t)) {
            if (const QString e = platform::os::copyFileBytes(t.liveFile, target); !e.isEmpty())
                throw platform::Error(QStringLiteral("Cannot write the backup copy \"%1\": %2")
                                          .arg(target, e)
                                          .toStdString());
        } else {
            t.table->SavePostedCopy(target);
        }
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
        if (liveExists(t) && !ask(question(live.absolutePath() + "/" + t.backupName))) {
            result.skipped << t.backupName;
            continue;
        }
        const bool reopen = t.reopenAfterRestore || t.table->Active();
        // The encrypted copy is proved before it is replaced, so that exit encrypts the
        // restored file over it.
        if (t.openLive && !t.table->Active() && QFileInfo::exists(encryptedCopyOf(t)))
            t.openLive();
        const QString staged = stageCopy(t, source);
        t.table->Close();
        if (std::rename(QFile::encodeName(staged).constData(),
                        QFile::encodeName(t.liveFile).constData()) != 0) {
            QFile::remove(staged);
            if (reopen)
                t.table->Open();
            throw platform::Error(QStringLiteral("Cannot replace \"%1\" with its backup copy")
                                      .arg(t.liveFile)
                                      .toStdString());
        }
        if (reopen)
            t.table->Open();
        result.restored << t.backupName;
    }
    return result;
}

} // namespace catalogue
