/*
 * Makes hidden temporary names beside a destination, recognises such names later, and deletes what
 * earlier runs left under them. The name alone links making and cleaning, so temporaryPathFor and
 * the patterns in isTemporaryName must change together. While a MadeNamesKept lives, new names
 * also go into one process-wide set, which removeStaleTemporaries consults to spare them.
 * TemporaryFolder uses the same names for a folder that is either moved to its destination or
 * deleted with the object.
 */
#include "platform/os/Temporaries.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/Log.h"
#include "platform/os/RandomSource.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform::os {

namespace {

// Normally twelve lowercase hex digits. The fallback joins the process id and the low 16 bits of
// the time: 0x1234 and 0xabcd give "1234abcd". Both forms fit the [0-9a-f]+ in the name patterns.
QString randomHex()
{
    unsigned char bytes[6] = {};
    if (!randomBytes(bytes, sizeof bytes)) // a clash is caught by O_EXCL or mkdir anyway
        return QString::number(quint64(::getpid()) << 16 | quint64(::time(nullptr) & 0xffff), 16);
    return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(bytes), sizeof bytes).toHex());
}

QString systemReason(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

bool unlinkPath(const QString& path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

// A folder and everything in it; links inside are removed, never followed.
bool removeTree(const QString& path)
{
    QDir dir(path);
    bool ok = true;
    // The removal stands to the left of && so that it still runs after an earlier entry has
    // failed.
    for (const QFileInfo& e :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        ok = (e.isDir() && !e.isSymLink() ? removeTree(e.filePath()) : unlinkPath(e.filePath())) &&
             ok;
    return ::rmdir(QFile::encodeName(path).constData()) == 0 && ok;
}

bool isEmptyFolder(const QString& path)
{
    return QDir(path)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .isEmpty();
}

// Removes temporaries whole and descends into the other folders, but not through links. The names
// kept for MadeNamesKept are not consulted here.
void sweep(const QString& folder, QStringList& failed)
{
    const QDir dir(folder);
    for (const QFileInfo& e :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const bool folderEntry = e.isDir() && !e.isSymLink();
        if (isTemporaryName(e.fileName())) {
            if (!(folderEntry ? removeTree(e.filePath()) : unlinkPath(e.filePath())))
                failed << e.filePath();
            continue;
        }
        // A folder that was empty from the start is kept; only one that the sweep itself emptied
        // is removed below.
        if (!folderEntry || isEmptyFolder(e.filePath()))
            continue;
        sweep(e.filePath(), failed);
        // A folder left empty held only temporaries, e.g. a package whose unpacking was cut off.
        if (isEmptyFolder(e.filePath()))
            ::rmdir(QFile::encodeName(e.filePath()).constData());
    }
}

// The temporary names given out while a MadeNamesKept lives, and how many live.
struct MadeNames {
    std::mutex mutex;
    std::set<QString> names;
    // Keepers may overlap; the names are cleared when the last one goes.
    int keepers = 0;
};

MadeNames& made()
{
    static MadeNames m;
    return m;
}

} // namespace

QString temporaryPathFor(const QString& destination)
{
    const QFileInfo dest(destination);
    const QString base = dest.fileName().left(200); // room for the suffix within NAME_MAX
    const QString name =
        QStringLiteral(".") + base + QLatin1Char('.') + randomHex() + QStringLiteral(".tmp");
    {
        MadeNames& m = made();
        const std::lock_guard hold(m.mutex);
        // With no keeper alive nothing is stored, so the set does not grow over a long run.
        if (m.keepers > 0)
            m.names.insert(name);
    }
    return dest.absolutePath() + QLatin1Char('/') + name;
}

MadeNamesKept::MadeNamesKept()
{
    MadeNames& m = made();
    const std::lock_guard hold(m.mutex);
    ++m.keepers;
}

MadeNamesKept::~MadeNamesKept()
{
    MadeNames& m = made();
    const std::lock_guard hold(m.mutex);
    if (--m.keepers == 0)
        m.names.clear();
}

// Matches by prefix, so ".a.1f.tmp-journal" counts as made here when ".a.1f.tmp" was.
bool isMadeByThisProcess(const QString& fileName)
{
    MadeNames& m = made();
    const std::lock_guard hold(m.mutex);
    // The greatest name made that sorts at or before fileName is the only one it can extend.
    auto it = m.names.upper_bound(fileName);
    // The begin() test must come first: it covers an empty set and a name sorting before all
    // others, where --it would be invalid.
    return it != m.names.begin() && fileName.startsWith(*--it);
}

bool isAtomicFileTemporary(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9a-f]+\\.tmp(-journal)?$"));
    return pattern.match(fileName).hasMatch();
}

// Accepts whatever isAtomicFileTemporary does, plus a suffix of a dot and six letters or digits,
// as in ".a.1f.tmp.Ab12Cd", and the forms in older, such as ".show-Ab12Cd".
bool isTemporaryName(const QString& fileName)
{
    static const QRegularExpression rule(
        QStringLiteral("^\\..+\\.[0-9a-f]+\\.tmp(-journal|\\.[0-9A-Za-z]{6})?$"));
    static const QRegularExpression older(
        QStringLiteral("^\\.((unpack|received|show)-[0-9A-Za-z]{6}|.+\\.restore\\.tmp)$"));
    return rule.match(fileName).hasMatch() || older.match(fileName).hasMatch();
}

QStringList removeStaleTemporaries(const QString& folder)
{
    // Only dot-names can be temporaries, and the names are read as the system gives them: in a
    // folder of many thousand files (a data folder that is also the start folder) the others
    // cost one look at their first byte, before the window shows.
    QStringList found;
    if (DIR* dir = ::opendir(QFile::encodeName(folder).constData())) {
        const QDir in(folder);
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                continue;
            const QString name = QFile::decodeName(entry->d_name);
            if (isTemporaryName(name) && !isMadeByThisProcess(name))
                found << in.filePath(name);
        }
        ::closedir(dir);
    }
    QStringList failed;
    // Deleting starts only after the folder was read to its end, so the listing does not change
    // under readdir.
    for (const QString& path : found) {
        const QFileInfo e(path);
        if (!(e.isDir() && !e.isSymLink() ? removeTree(path) : unlinkPath(path)))
            failed << path;
    }
    return failed;
}

QStringList removeStaleTemporariesBelow(const QString& folder)
{
    QStringList failed;
    if (QFileInfo(folder).isDir())
        sweep(folder, failed);
    return failed;
}

TemporaryFolder::TemporaryFolder(const QString& destination)
{
    // A name already taken is replaced by a fresh one, up to 100 tries; another error ends the
    // loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = temporaryPathFor(destination);
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0) {
            path_ = path;
            return;
        }
        if (errno != EEXIST)
            throw FileError(
                fileErrorText("Cannot create", path, systemReason(errno)).toStdString());
    }
    throw FileError(
        fileErrorText("Cannot create", destination, systemReason(EEXIST)).toStdString());
}

TemporaryFolder::~TemporaryFolder()
{
    if (!path_.isEmpty() && !removeTree(path_))
        qCWarning(lcOs) << "cannot remove temporary folder" << path_;
}

// The mode is set before the rename, so the folder appears at destination with its final
// permissions. On failure it goes back to 0700 and still belongs to this object.
void TemporaryFolder::moveTo(const QString& destination, unsigned mode)
{
    const QByteArray from = QFile::encodeName(path_);
    ::chmod(from.constData(), mode & 07777);
    // RENAME_NOREPLACE makes an existing destination an error, even an empty folder, which a plain
    // rename would replace.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD,
                    QFile::encodeName(destination).constData(), RENAME_NOREPLACE) != 0) {
        // Saved before the chmod below can change errno.
        const int error = errno;
        ::chmod(from.constData(), 0700);
        throw FileError(
            fileErrorText("Cannot create", destination, systemReason(error)).toStdString());
    }
    // With path_ empty the destructor has nothing to delete.
    path_.clear();
}

} // namespace platform::os
