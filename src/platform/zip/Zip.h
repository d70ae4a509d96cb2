#pragma once

// Zip archives whose entries are bare file names (no folders): written with deflate, and read
// back from outside with every entry checked before any file is touched.

#include "platform/os/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform::zip {

// Every failure of an archive: a file that cannot be read or written, a damaged archive, or an
// entry refused by the reader's rules. The message names the archive and the entry.
class ZipError : public platform::Error {
public:
    using platform::Error::Error;
};

// True for a name that can only mean a file directly in a folder and shows as what it is: no
// platform::os::nameFault (which, unlike a bare name there, allows ".." inside a name).
bool isBareName(const QString& name);

// Writes a new archive. Nothing reaches the destination before commit(), which replaces any
// file of that name at once; destroying the writer without a commit leaves it as it was.
class ZipWriter {
public:
    explicit ZipWriter(const QString& destination);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds the file at sourcePath, compressed with deflate, under entryName (the source's own
    // file name when empty). Throws when the source is not a readable file, the name is not a
    // file name of this machine (os::nameFault with fromOutside false) or the archive already
    // holds it. The file is read at commit().
    void addFile(const QString& sourcePath, const QString& entryName = QString());
    // Adds bytes under entryName, compressed with deflate; same name rules.
    void addBytes(const QString& entryName, const QByteArray& bytes);
    // Adds the file at sourcePath as folder + "/" + entryName, both file names: for archives
    // whose pages link into one folder beside them.
    void addFileInFolder(const QString& folder, const QString& sourcePath,
                         const QString& entryName);
    // The entry names added so far, in order.
    const QStringList& names() const;
    // Writes the archive (to a temporary file first) and puts it in place. Throws on failure,
    // leaving the destination as it was.
    void commit();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// What a reader accepts from an archive from outside.
struct ReadLimits {
    int maxEntries = 1000;
    qint64 maxEntryBytes = qint64(1) << 30; // per entry, counted as it is unpacked
    qint64 maxTotalBytes = qint64(2) << 30; // all entries together
    // When set, only names it accepts may be in the archive (others refuse the whole archive).
    std::function<bool(const QString&)> allowed;
};

// The entry names of an archive, in order, after checking every entry's name, kind and
// announced size against limits (the bytes themselves are not read). Throws ZipError.
QStringList checkedEntryNames(const QString& archive, const ReadLimits& limits = {});

// Unpacks every entry of an archive from outside directly into folder, all or none: each
// entry must have a bare name (see isBareName) that the limits allow, appear once, be a plain
// file (no links, folders or encryption) and stay within the caps by the bytes really
// unpacked, not only by what the archive announces. Everything is unpacked beside the folder's
// files first; only when every entry is complete are they put in place, replacing files of the
// same names. Returns the names written, in archive order. On any refusal or failure, throws
// ZipError and the folder is as it was.
QStringList extractAll(const QString& archive, const QString& folder,
                       const ReadLimits& limits = {});

} // namespace platform::zip
