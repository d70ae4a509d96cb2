#pragma once

// Atomic replacement of a file: the new content goes to a temporary file in the destination's
// folder, is flushed to disk and then renamed over the destination, so readers (and a crash)
// see either the old file or the complete new one, never a part of it.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include "platform/os/Error.h"
#include "platform/os/Temporaries.h"

#include <optional>
#include <sys/types.h>

namespace platform::os {

// A file that could not be opened, created, written or replaced. The message names the path
// and the system's reason, e.g. `Cannot create file "/data/a.cds". Is a directory`.
class FileError : public platform::Error {
public:
    using platform::Error::Error;
};

// Builds the message `<what> file "<path>". <reason>` used by every FileError.
QString fileErrorText(const QString& what, const QString& path, const QString& reason);

// Writes a file atomically. Usage: AtomicFile f(path); f.open(); write to f.device();
// f.commit(). Destroying it without a commit removes the temporary file and leaves the
// destination as it was. A destination that is a symbolic link has its target replaced.
// Every failure throws FileError; the destination is unchanged unless commit() returned.
// A file that asks the kernel to start writing its data to disk as it goes, so the sync at
// commit finds little left to do and a large file's write overlaps the work that produces it.
class WritebackFile : public QFile {
public:
    static constexpr qint64 kWritebackStep = 8 << 20;

protected:
    qint64 writeData(const char* data, qint64 len) override;

private:
    qint64 written_ = 0;
    qint64 flushedUpTo_ = 0;
};

class AtomicFile {
public:
    // The temporary file is readable by its owner only while it is written; the new file then
    // gets the old file's permissions, or the umask's when there was none.
    explicit AtomicFile(const QString& destination);
    // With a mode, the new file has exactly that mode from its creation on, whatever the umask
    // and the old file's mode: a secret is never readable by others, not even while written.
    AtomicFile(const QString& destination, mode_t mode);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file. Fails when the destination is a folder or its folder cannot
    // take a new file.
    void open();
    // The temporary file, open for writing (and reading) after open().
    QFile& device() { return temp_; }
    // The temporary file's path while it exists (for checks before the commit).
    QString temporaryPath() const { return tempPath_; }
    // The path that commit() replaces (the link target for a symbolic link).
    const QString& destination() const { return destination_; }
    // Flushes and syncs the temporary file, then renames it over the destination.
    void commit();
    // Drops the temporary file; the destination stays as it was.
    void discard();

private:
    QString destination_;
    QString tempPath_;
    WritebackFile temp_;
    bool committed_ = false;
    std::optional<mode_t> mode_;
};

// Replaces path with bytes through an AtomicFile. Throws FileError.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace platform::os
