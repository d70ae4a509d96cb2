/*
 * Holds an flock on a file inside a folder through one open descriptor. tryLock opens and locks
 * the file, and closing fd_ releases it, so fd_ is the whole state. The file itself stays behind
 * after unlock().
 */
#include "platform/os/FolderLock.h"

#include "platform/os/AtomicFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace platform::os {

FolderLock::~FolderLock()
{
    unlock();
}

bool FolderLock::tryLock(const QString& folder)
{
    // A lock held before is given up first, even when the new attempt then fails.
    unlock();
    const QString path = QDir(folder).filePath(QString::fromLatin1(kFileName));
    // O_NOFOLLOW: a link planted in place of the lock file is not followed.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw FileError(
            fileErrorText("Cannot create", path,
                          QString::fromStdString(std::generic_category().message(errno)))
                .toStdString());
    // The lock belongs to this one open of the file, so a second FolderLock fails even within the
    // same process.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void FolderLock::unlock()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace platform::os
