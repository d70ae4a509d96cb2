/*
 * Copies a file by filling a temporary beside the target and renaming it into place once the bytes
 * and the close have succeeded. Both functions report a failure as errno text. copyFileBytes opens
 * and closes its descriptors, while copyDescriptorBytes only moves bytes between two that its
 * caller owns.
 */
#include "platform/os/FileCopy.h"

#include "platform/os/Temporaries.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace {

// Call it right after the failing call, since a later close() may change errno.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString copyDescriptorBytes(int in, int out, off_t size)
{
    off_t offset = 0;
    while (offset < size) {
        ssize_t n = ::copy_file_range(in, &offset, out, nullptr, size_t(size - offset), 0);
        // The kernel cannot copy between these two, so one block goes by hand. pread leaves offset
        // alone, hence the addition below: 100000 bytes take rounds of up to 65536, then 34464.
        if (n < 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            char buf[1 << 16];
            n = ::pread(in, buf, sizeof buf, offset);
            if (n > 0 && ::write(out, buf, size_t(n)) != n)
                n = -1;
            if (n > 0)
                offset += n;
        }
        if (n < 0)
            return errnoText();
        if (n == 0)
            break; // the source got shorter while copied
    }
    return {};
}

QString copyFileBytes(const QString& source, const QString& target)
{
    const QByteArray temp = QFile::encodeName(temporaryPathFor(target));
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errnoText();
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        const QString e = errnoText();
        ::close(in);
        return e;
    }
    const int out =
        ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        const QString e = errnoText();
        ::close(in);
        return e;
    }
    QString error = copyDescriptorBytes(in, out, st.st_size);
    ::close(in);
    // close() may report a write error late. It runs in any case, but an earlier error is the one
    // kept.
    if (::close(out) != 0 && error.isEmpty())
        error = errnoText();
    if (error.isEmpty() && ::rename(temp.constData(), QFile::encodeName(target).constData()) != 0)
        error = errnoText();
    if (!error.isEmpty())
        ::unlink(temp.constData());
    return error;
}

} // namespace platform::os
