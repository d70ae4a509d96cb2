#include "sharing/distribute/BatchFiles.h"

#include "platform/os/Error.h"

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

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The bytes of source into a new temporary file beside target (in the kernel where it can),
// then renamed over target: a reader never sees half a file.
QString copyOne(const QString& source, const QString& target)
{
    const QFileInfo t(target);
    const QByteArray temp =
        QFile::encodeName(t.absolutePath() + QStringLiteral("/.") + t.fileName() +
                          QStringLiteral(".%1.tmp").arg(::getpid()));
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errnoText();
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        const QString e = errnoText();
        ::close(in);
        return e;
    }
    ::unlink(temp.constData());
    const int out =
        ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        const QString e = errnoText();
        ::close(in);
        return e;
    }
    QString error;
    off_t left = st.st_size;
    while (left > 0 && error.isEmpty()) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL)) {
            char buf[1 << 16];
            n = ::read(in, buf, sizeof buf);
            if (n > 0 && ::write(out, buf, size_t(n)) != n)
                n = -1;
        }
        if (n < 0)
            error = errnoText();
        else if (n == 0)
            break; // the source got shorter while copied
        else
            left -= n;
    }
    ::close(in);
    if (::close(out) != 0 && error.isEmpty())
        error = errnoText();
    if (error.isEmpty() && ::rename(temp.constData(), QFile::encodeName(target).constData()) != 0)
        error = errnoText();
    if (!error.isEmpty())
        ::unlink(temp.constData());
    return error;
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
        if (const QString e = copyOne(source, target); !e.isEmpty()) {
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
