/*
 * Picks from the mounted volumes those a user would open as drives. driveRoots gathers the mount
 * points of valid, ready volumes and the user's name; drivesAmong filters and orders them without
 * asking the system anything.
 */
#include "platform/ui/Drives.h"

#include <QDir>
#include <QStorageInfo>

#include <pwd.h>
#include <unistd.h>

namespace platform::ui {

namespace {

QString currentUserName()
{
    if (const passwd* pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

bool isBelow(const QString& path, const QString& folder)
{
    // The slash keeps "/media2/x" out of "/media", and the size check asks for a name after it.
    return path.startsWith(folder + QLatin1Char('/')) && path.size() > folder.size() + 1;
}

} // namespace

QStringList drivesAmong(const QStringList& mountPoints, const QString& userName)
{
    QStringList drives;
    for (const QString& raw : mountPoints) {
        const QString path = QDir::cleanPath(raw);
        const bool removable =
            isBelow(path, QStringLiteral("/media")) || isBelow(path, QStringLiteral("/mnt")) ||
            (!userName.isEmpty() && isBelow(path, QStringLiteral("/run/media/") + userName));
        if (removable && !drives.contains(path))
            drives << path;
    }
    drives.sort();
    // Added after the sort so that it leads; "/" is below none of the folders above, so it cannot
    // appear twice.
    drives.prepend(QStringLiteral("/"));
    return drives;
}

QStringList driveRoots()
{
    QStringList mounts;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            mounts << volume.rootPath();
    }
    return drivesAmong(mounts, currentUserName());
}

} // namespace platform::ui
