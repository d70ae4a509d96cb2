#pragma once

// One naming rule for every temporary file or folder the program makes: ".<name>.<hex>.tmp"
// in the folder of what it becomes, <name> being that file's or folder's name and <hex> random
// hexadecimal digits. SQLite adds "-journal" to a temporary table file and libzip writes its
// archive through "<temporary>.XXXXXX"; both count as temporaries too. A killed run's
// temporaries are recognised by that name alone and removed at the next start.

#include <QString>
#include <QStringList>

namespace platform::os {

// A fresh path under the rule beside destination (nothing is created).
QString temporaryPathFor(const QString& destination);

// True for a name under the rule, or of a kind that earlier versions left behind
// (".unpack-XXXXXX", ".received-XXXXXX", ".show-XXXXXX", ".<name>.restore.tmp").
bool isTemporaryName(const QString& fileName);
// The rule for files only, as AtomicFile makes them (kept for the callers that check it).
bool isAtomicFileTemporary(const QString& fileName);

// While one lives, the names temporaryPathFor gives out are remembered, so that a sweep running
// meanwhile (the start's, on a thread of its own) passes over this run's temporaries; when the
// last one ends they are forgotten.
class MadeNamesKept {
public:
    MadeNamesKept();
    ~MadeNamesKept();
    MadeNamesKept(const MadeNamesKept&) = delete;
    MadeNamesKept& operator=(const MadeNamesKept&) = delete;
};

// True for a name temporaryPathFor gave out while a MadeNamesKept lived, or one SQLite or libzip
// made from it: a temporary of this run, never stale.
bool isMadeByThisProcess(const QString& fileName);

// Removes the temporary files and folders a killed run left in folder (not below it), passing
// over those isMadeByThisProcess names. No other process may be at work there; this one may,
// after it made a MadeNamesKept. Returns the paths that could not be removed.
QStringList removeStaleTemporaries(const QString& folder);
// Removes every temporary file and folder in folder and in the folders below it (links are
// not followed), and a sub-folder that held nothing but temporaries. Returns the paths that
// could not be removed.
QStringList removeStaleTemporariesBelow(const QString& folder);

// A new, empty folder under the rule beside destination, mode 0700, removed with everything in
// it unless moveTo() put it in place.
class TemporaryFolder {
public:
    // Throws FileError when the folder cannot be made.
    explicit TemporaryFolder(const QString& destination);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const QString& path() const { return path_; }
    QString filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }
    // Gives the folder mode and renames it to destination, which must not exist. Throws
    // FileError; the folder then stays temporary.
    void moveTo(const QString& destination, unsigned mode = 0755);

private:
    QString path_;
};

} // namespace platform::os
