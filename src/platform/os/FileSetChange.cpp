/*
 * Saves copies of a set of files, records them on disk, and later either drops the copies or
 * renames them back over the files. The record decides: while it exists the change counts as
 * unfinished, and once it is gone the copies are mere leftovers. So each copy is synced before the
 * record is written, and the record goes before the copies on a commit but after the files are
 * back on a roll-back. putBack serves both the roll-back of a living object and the one at a later
 * start, which reads the paths from the record.
 */
#include "platform/os/FileSetChange.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Log.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::os {

namespace {

QByteArray nameOf(const QString& path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void failOn(const QString& what, const QString& path, const QString& reason)
{
    throw FileError(fileErrorText(what, path, reason).toStdString());
}

// On disk before the record that names it.
QString syncFile(const QString& path)
{
    const int fd = ::open(nameOf(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return reason;
    }
    ::close(fd);
    return {};
}

// A table file's journal belongs to the changed file: left beside the copy put back, SQLite
// would roll the copy "back" with pages of the changed file.
bool putBack(const QString& file, const QString& copy)
{
    ::unlink(nameOf(file + QStringLiteral("-journal")).constData());
    // The file did not exist before the change, so putting it back means removing it; one already
    // absent counts as done.
    if (copy.isEmpty())
        return ::unlink(nameOf(file).constData()) == 0 || errno == ENOENT;
    if (::rename(nameOf(copy).constData(), nameOf(file).constData()) == 0)
        return true;
    // Already put back by an earlier, interrupted roll-back.
    return errno == ENOENT && QFileInfo::exists(file);
}

// One line of the record, with paths relative to its folder: the file, a tab, then the copy, or
// nothing after the tab for a file that was missing.
QString encodeLine(const QDir& dir, const QString& file, const QString& copy)
{
    return dir.relativeFilePath(file) + QLatin1Char('\t') +
           (copy.isEmpty() ? QString() : dir.relativeFilePath(copy));
}

} // namespace

FileSetChange::FileSetChange(const QString& recordFolder, const QStringList& files)
{
    const QDir dir(recordFolder);
    const QString record = dir.filePath(QLatin1String(kChangeRecordName));
    if (QFileInfo::exists(record))
        failOn("Cannot create", record, QStringLiteral("Another change is not finished."));
    QStringList lines;
    try {
        for (const QString& file : files) {
            QString copy;
            if (QFileInfo(file).isFile()) {
                copy = temporaryPathFor(file);
                QString error = copyFileBytes(file, copy);
                if (error.isEmpty())
                    error = syncFile(copy);
                // Noted before the error is checked, so the handler below also removes a copy
                // whose sync failed.
                saved_.emplace_back(file, copy);
                if (!error.isEmpty())
                    failOn("Cannot copy", file, error);
            } else {
                saved_.emplace_back(file, QString());
            }
            lines << encodeLine(dir, file, copy);
        }
        writeFileAtomically(record, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the copies must be
        // removed here.
        for (const auto& [file, copy] : saved_)
            if (!copy.isEmpty())
                ::unlink(nameOf(copy).constData());
        saved_.clear();
        throw;
    }
    // Set last: a non-empty record_ marks a change that is still open.
    record_ = record;
}

FileSetChange::~FileSetChange()
{
    if (!record_.isEmpty())
        for (const QString& path : rollBack())
            qCWarning(lcOs) << "cannot put back" << path;
}

void FileSetChange::commit()
{
    if (record_.isEmpty())
        return;
    // This removal is the commit itself. If it fails, record_ stays set and the destructor still
    // rolls back.
    if (::unlink(nameOf(record_).constData()) != 0 && errno != ENOENT)
        failOn("Cannot remove", record_, QString::fromLocal8Bit(std::strerror(errno)));
    record_.clear();
    for (const auto& [file, copy] : saved_)
        if (!copy.isEmpty())
            ::unlink(nameOf(copy).constData());
    saved_.clear();
}

QStringList FileSetChange::rollBack()
{
    QStringList failed;
    for (const auto& [file, copy] : saved_)
        if (!putBack(file, copy))
            failed << file;
    // After a failure the record and saved_ stay, so a later call can try again; files already put
    // back pass putBack a second time.
    if (failed.isEmpty() && !record_.isEmpty()) {
        ::unlink(nameOf(record_).constData());
        record_.clear();
        saved_.clear();
    }
    return failed;
}

QStringList rollBackInterruptedChange(const QString& folder)
{
    const QDir dir(folder);
    const QString record = dir.filePath(QLatin1String(kChangeRecordName));
    QFile in(record);
    if (!in.exists())
        return {};
    if (!in.open(QIODevice::ReadOnly))
        failOn("Cannot read", record, in.errorString());
    QStringList restored;
    for (const QString& line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // Skips the empty piece after the last newline, where indexOf gives -1.
        if (tab <= 0)
            continue;
        const QString file = dir.absoluteFilePath(line.left(tab));
        const QString copy = line.mid(tab + 1);
        if (!putBack(file, copy.isEmpty() ? QString() : dir.absoluteFilePath(copy)))
            failOn("Cannot put back", file, QString::fromLocal8Bit(std::strerror(errno)));
        restored << file;
    }
    in.close();
    ::unlink(nameOf(record).constData());
    return restored;
}

} // namespace platform::os
