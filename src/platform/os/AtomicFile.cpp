/*
 * Replaces a file by writing a temporary one and renaming it over the destination. The order is
 * open, write to the device, commit; commit puts the data on disk before the rename and syncs the
 * folder after it. Until the rename succeeds, a failure or the destructor ends in discard, which
 * removes the temporary file. Large writes are pushed towards the disk in steps along the way.
 */
#include "platform/os/AtomicFile.h"

#include "platform/os/Log.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform::os {

// Counts the bytes accepted and starts writeback once 8 MiB have gathered since the last time.
// With writes of 3 MiB the third reaches 9 MiB, so bytes 0 to 9 MiB are handed over and counting
// goes on from there.
qint64 WritebackFile::writeData(const char* data, qint64 len)
{
    const qint64 n = QFile::writeData(data, len);
    if (n > 0) {
        written_ += n;
        if (written_ - flushedUpTo_ >= kWritebackStep && handle() >= 0) {
            // Not a sync: only starts the writeback of what is written so far.
            ::sync_file_range(handle(), flushedUpTo_, written_ - flushedUpTo_,
                              SYNC_FILE_RANGE_WRITE);
            flushedUpTo_ = written_;
        }
    }
    return n;
}

namespace {

QString systemReason(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// Writing through a link replaces the file it points to and keeps the link.
QString resolvedDestination(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    // Empty when the link's target does not exist; the target's path is then used as it stands, so
    // the file is created where the link points.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// The process umask, read without changing it (umask() would, for every thread).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The value is octal: "0022" is read as 022. If the line cannot be found or read,
                // that same common value is the fallback.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return 022;
}

// Makes the rename itself last through a crash, as the new name is stored in the folder. Failures
// are only logged, because the destination has already been replaced by then.
void syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcOs) << "cannot open folder" << folder << "to sync it:" << systemReason(errno);
        return;
    }
    if (::fsync(fd) != 0) // best effort: the rename itself is already atomic
        qCWarning(lcOs) << "cannot sync folder" << folder << ":" << systemReason(errno);
    ::close(fd);
}

} // namespace

QString fileErrorText(const QString& what, const QString& path, const QString& reason)
{
    // The three-argument form fills all places in one pass, so a "%1" inside a path is left alone.
    return QStringLiteral("%1 file \"%2\". %3").arg(what, path, reason);
}

AtomicFile::AtomicFile(const QString& destination) : destination_(resolvedDestination(destination))
{
}

AtomicFile::AtomicFile(const QString& destination, mode_t mode)
    : destination_(resolvedDestination(destination)), mode_(mode & 07777)
{
}

AtomicFile::~AtomicFile()
{
    discard();
}

void AtomicFile::open()
{
    const QFileInfo dest(destination_);
    if (dest.isDir())
        throw FileError(
            fileErrorText("Cannot create", destination_, systemReason(EISDIR)).toStdString());

    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = temporaryPathFor(destination_);
        // O_EXCL makes the call fail if the name exists, so another file is never opened or
        // truncated; the loop then asks for another name. The umask can take bits from the mode
        // given here, which is why it is set again below: 0664 under umask 022 would start as
        // 0644.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode_ ? *mode_ : 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            throw FileError(
                fileErrorText("Cannot create", destination_, systemReason(errno)).toStdString());

        // Exactly the mode asked for, or the owner's only until the commit, whatever the umask.
        if (::fchmod(fd, mode_ ? *mode_ : 0600) != 0)
            qCWarning(lcOs) << "cannot set the permissions of" << path << ":"
                            << systemReason(errno);
        tempPath_ = path;
        // From here temp_ owns the descriptor and closes it. If it refuses, the descriptor and the
        // file must be cleaned up by hand.
        if (!temp_.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            tempPath_.clear();
            throw FileError(
                fileErrorText("Cannot create", destination_, temp_.errorString()).toStdString());
        }
        return;
    }
    throw FileError(
        fileErrorText("Cannot create", destination_, systemReason(EEXIST)).toStdString());
}

void AtomicFile::commit()
{
    if (!temp_.isOpen())
        throw FileError(
            fileErrorText("Cannot write", destination_, "The file is not open.").toStdString());
    // flush() moves Qt's buffer to the kernel and fsync() moves that to the disk. Both must come
    // before the rename, or a crash could leave the destination's name on incomplete data.
    if (!temp_.flush() || ::fsync(temp_.handle()) != 0) {
        const QString reason =
            temp_.error() != QFileDevice::NoError ? temp_.errorString() : systemReason(errno);
        discard();
        throw FileError(fileErrorText("Cannot write", destination_, reason).toStdString());
    }
    // Done on the still open descriptor, before the new file becomes visible under its name. An
    // old 0640 stays 0640; with no old file and umask 022 the result is 0666 & ~022 = 0644.
    if (!mode_) {
        struct stat old {};
        const bool hadFile = ::stat(QFile::encodeName(destination_).constData(), &old) == 0;
        // The replacement keeps the file's permissions; a new file gets the umask's.
        ::fchmod(temp_.handle(), hadFile ? old.st_mode & 07777 : 0666 & ~currentUmask());
    }
    temp_.close();
    if (::rename(QFile::encodeName(tempPath_).constData(),
                 QFile::encodeName(destination_).constData()) != 0) {
        // Saved first, since the calls in discard() can change errno.
        const int error = errno;
        discard();
        throw FileError(
            fileErrorText("Cannot create", destination_, systemReason(error)).toStdString());
    }
    // The temporary name is gone now, so the flag keeps discard() from trying to unlink it.
    committed_ = true;
    syncFolder(QFileInfo(destination_).absolutePath());
}

// May be called repeatedly: a failed commit calls it and the destructor does so again, finding the
// path empty. A temporary file that has already vanished is no cause for a warning.
void AtomicFile::discard()
{
    if (temp_.isOpen())
        temp_.close();
    if (!committed_ && !tempPath_.isEmpty() &&
        ::unlink(QFile::encodeName(tempPath_).constData()) != 0 && errno != ENOENT)
        qCWarning(lcOs) << "cannot remove temporary file" << tempPath_ << ":"
                        << systemReason(errno);
    tempPath_.clear();
}

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    // If anything below throws, this object's destructor removes the temporary file. Empty bytes
    // pass the check as 0 == 0 and leave an empty file.
    AtomicFile file(path);
    file.open();
    if (file.device().write(bytes) != bytes.size())
        throw FileError(
            fileErrorText("Cannot write", file.destination(), file.device().errorString())
                .toStdString());
    file.commit();
}

} // namespace platform::os
