#include "catalogue/DataFolderSafety.h"

#include "catalogue/state/SharedState.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/FileSetChange.h"
#include "platform/os/Temporaries.h"

#include <QDir>

#include <exception>
#include <memory>

namespace catalogue {

namespace {

void warnNotRemoved(const QStringList& failed)
{
    for (const QString& path : failed)
        qWarning("cannot remove the temporary %s", qPrintable(path));
}

// All but the temporaries in root itself; false when an interrupted change could not be undone
// (then nothing else is touched).
bool removeLeftoversBelow(const QString& root)
{
    try {
        // First: the copies a change left aside are temporaries until they are put back.
        const QStringList back = platform::os::rollBackInterruptedChange(root);
        if (!back.isEmpty())
            qInfo("an interrupted change was undone: %s",
                  qPrintable(back.join(QStringLiteral(", "))));
    } catch (const platform::Error& e) {
        qWarning("%s", e.what());
        return false;
    }
    QStringList failed;
    for (const QString& folder : workingFolders())
        failed << platform::os::removeStaleTemporariesBelow(QDir(root).filePath(folder));
    warnNotRemoved(failed);
    return true;
}

} // namespace

void removeCrashLeftovers(const QString& root)
{
    if (removeLeftoversBelow(root))
        warnNotRemoved(platform::os::removeStaleTemporaries(root));
}

QString claimDataFolder(platform::os::FolderLock& lock, const QString& root,
                        std::jthread* rootSweep)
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
    if (!removeLeftoversBelow(root))
        return {};
    if (!rootSweep) {
        warnNotRemoved(platform::os::removeStaleTemporaries(root));
        return {};
    }
    // Made before the thread: every temporary of this run is passed over until the sweep ends.
    *rootSweep = std::jthread([root, kept = std::make_shared<platform::os::MadeNamesKept>()] {
        try {
            warnNotRemoved(platform::os::removeStaleTemporaries(root));
        } catch (const std::exception& e) {
            qWarning("the data folder's temporaries were not all looked at: %s", e.what());
        }
    });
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
