/*
 * Decides whether a batch run may start, and unlinks listed files one by one; an entry that fails
 * goes to skipped and the loop carries on.
 */
#include "sharing/distribute/BatchFiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace sharing::distribute {

Readiness batchReady(int entries, const QString& destination)
{
    if (entries <= 0)
        return Readiness::EmptyList;
    if (destination.trimmed().isEmpty())
        return Readiness::BlankDestination;
    return Readiness::Ready;
}

DeleteResult deleteFiles(const QStringList& paths)
{
    DeleteResult r;
    for (const QString& path : paths) {
        const auto skip = [&](const QString& why) {
            r.skipped << path + QStringLiteral(": ") + why;
        };
        // A relative path would be resolved against the process's current folder, which could hold
        // another file of that name.
        if (!QDir::isAbsolutePath(path)) {
            skip(QStringLiteral("not a full path"));
            continue;
        }
        struct stat st {};
        // lstat describes a link itself where stat would follow it, so a link to a folder or to
        // nothing still passes the type check below.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            skip(QStringLiteral("missing"));
            continue;
        }
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            skip(QStringLiteral("not a file"));
            continue;
        }
        if (::unlink(QFile::encodeName(path).constData()) != 0) {
            skip(QString::fromLocal8Bit(std::strerror(errno)));
            continue;
        }
        ++r.deleted;
    }
    return r;
}

} // namespace sharing::distribute
