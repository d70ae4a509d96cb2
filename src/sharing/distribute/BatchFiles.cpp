#include "sharing/distribute/BatchFiles.h"

#include "platform/os/Error.h"
#include "platform/os/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

QString pictureHeaderError(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        return QStringLiteral("not a file");
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (reader.format().isEmpty())
        return QStringLiteral("not a picture");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QStringLiteral("not a readable %1 picture")
            .arg(QString::fromLatin1(reader.format()));
    return {};
}

QString copyDestination(const QString& boxText)
{
    const QString folder = boxText.trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw platform::Error(
            QStringLiteral("The files can only be copied into an existing folder: \"%1\" is not "
                           "one. Type a folder into the box or double-click it to choose one.")
                .arg(folder)
                .toStdString());
    return QDir::cleanPath(folder);
}

namespace {

// Same file on disk (device and inode), following links.
bool sameFile(const QString& a, const QString& b)
{
    struct stat sa {
    }, sb{};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

CopyResult copyPictures(const QStringList& paths, const QString& folder,
                        const std::function<void(int)>& before)
{
    CopyResult r;
    QSet<QString> written;
    // The headers are read on every core while the copies go one by one.
    const QStringList headerErrors = QtConcurrent::blockingMapped(paths, pictureHeaderError);
    for (int i = 0; i < paths.size(); ++i) {
        const QString& source = paths[i];
        if (before)
            before(i);
        const auto skip = [&](const QString& why) {
            r.skipped << source + QStringLiteral(": ") + why;
        };
        if (const QString& e = headerErrors[i]; !e.isEmpty()) {
            skip(e);
            continue;
        }
        const QString name = QFileInfo(source).fileName();
        const QString target = folder + QLatin1Char('/') + name;
        if (written.contains(target)) {
            skip(QStringLiteral("a file of this name was already copied in this run"));
            continue;
        }
        if (sameFile(source, target)) {
            skip(QStringLiteral("it is already in that folder"));
            continue;
        }
        if (QFileInfo(target).isDir()) {
            skip(QStringLiteral("a folder of that name is in the way"));
            continue;
        }
        if (const QString e = platform::os::copyFileBytes(source, target); !e.isEmpty()) {
            skip(e);
            continue;
        }
        written.insert(target);
        ++r.copied;
    }
    return r;
}

DeleteResult deleteFiles(const QStringList& paths)
{
    DeleteResult r;
    for (const QString& path : paths) {
        const auto skip = [&](const QString& why) {
            r.skipped << path + QStringLiteral(": ") + why;
        };
        if (!QDir::isAbsolutePath(path)) {
            skip(QStringLiteral("not a full path"));
            continue;
        }
        struct stat st {};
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
