#include "catalogue/DataFolderSafety.h"

#include "platform/os/AtomicFile.h"

#include <QDir>

#include <exception>

namespace catalogue {

QString claimDataFolder(platform::os::FolderLock& lock, const QString& root)
{
    bool locked = false;
    try {
        locked = lock.tryLock(root);
    } catch (const platform::os::FileError& e) {
        return QStringLiteral("The data folder \"%1\" cannot be locked for this copy of "
                              "Quillmere (%2). This copy ends without changing anything.")
            .arg(root, QString::fromUtf8(e.what()));
    }
    if (!locked)
        return QStringLiteral("Another copy of Quillmere is already using the data folder "
                              "\"%1\". This copy ends without changing anything.")
            .arg(root);
    platform::os::removeStaleTemporaries(root);
    platform::os::removeStaleTemporaries(QDir(root).filePath(QStringLiteral("SlideShow")));
    return {};
}

encryption::EncryptedTableFiles::ExitResult
closeAndEncrypt(encryption::EncryptedTableFiles& files,
                const std::vector<platform::TClientDataSet*>& tables)
{
    QStringList closed, notClosed;
    for (platform::TClientDataSet* t : tables) {
        const QString path = t->FileName();
        try {
            if (t->Active())
                t->Close();
            closed << path;
        } catch (const std::exception& e) {
            // Its file lacks the table's last changes; an encrypted copy would hide that.
            notClosed << path + QStringLiteral(": it could not be closed (") +
                             QString::fromUtf8(e.what()) + QLatin1Char(')');
        }
    }
    auto result = files.encryptAtExit(closed);
    result.leftPlain = notClosed + result.leftPlain;
    return result;
}

} // namespace catalogue
