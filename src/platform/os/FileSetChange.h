#pragma once

// Several files changed as one, across a crash: before the change each file is copied aside
// (a temporary by the rule of Temporaries.h, beside it) and a record naming the copies is
// written. commit() removes the record, then the copies. A run killed before the commit leaves
// the record, and rollBackInterruptedChange() at the next start puts every copy back, so the
// files hold the whole change or none of it.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace platform::os {

// The record's name in its folder; it is not a temporary, so the start's sweep keeps it.
inline constexpr const char* kChangeRecordName = ".quillmere-undo";

class FileSetChange {
public:
    // Copies each of files (a missing file is recorded as missing) and writes the record in
    // recordFolder. Throws FileError, leaving nothing behind. One change per folder at a time.
    FileSetChange(const QString& recordFolder, const QStringList& files);
    // Without a commit, puts the files back as they were.
    ~FileSetChange();
    FileSetChange(const FileSetChange&) = delete;
    FileSetChange& operator=(const FileSetChange&) = delete;

    // The change is complete: the files stay as they are now.
    void commit();
    // Puts the files back as they were before the change, now. Returns the paths that could
    // not be put back.
    QStringList rollBack();

private:
    QString record_;
    std::vector<std::pair<QString, QString>> saved_; // file, its copy (empty: it was missing)
};

// Puts back the files of a change recorded in folder that a killed run did not commit, then
// removes the record. Returns the files put back; throws FileError when one cannot be (the
// record then stays for the next try).
QStringList rollBackInterruptedChange(const QString& folder);

} // namespace platform::os
