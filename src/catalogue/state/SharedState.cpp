/*
 * Builds the program's paths from the data folder, creates the folders and icons kept there, and
 * records which disk file is current. setStartPaths has to run before the folder and icon
 * functions, which compose their targets from ROOTPATH, FILE_DELIM and BMP_PATH. Those functions
 * report failure by throwing FileError. selectDiskFile sets only the current file and classifyFile
 * only the kind flags, so a caller that needs both calls both.
 */
#include "catalogue/state/SharedState.h"

#include "catalogue/tables/Paths.h"
#include "platform/os/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

namespace catalogue {

const QStringList& workingFolders()
{
    static const QStringList names = {"EMailAttm",   "Temp",        "SlideShow",
                                      "DownldFiles", "ExportFiles", "ImportFiles"};
    return names;
}

void setStartPaths(PathState& p, const QString& root, const QString& stylesFolder,
                   const QString& iconsFolder)
{
    p.ROOTPATH = root;
    p.FILE_DELIM = QStringLiteral("/");
    p.FILE_DELIM2 = QLatin1Char('/');
    // Reads ROOTPATH and FILE_DELIM through p, so both must be set first. A root of "/data" gives
    // "/data/ImportFiles/": built folders end in a delimiter, ROOTPATH itself gets none.
    const auto under = [&](const char* name) {
        return p.ROOTPATH + p.FILE_DELIM + QLatin1String(name) + p.FILE_DELIM;
    };
    p.IMPORT_FOLDER = under("ImportFiles");
    p.EXPORT_FOLDER = under("ExportFiles");
    p.WKDWNLD_PATH = under("DownldFiles");
    p.SAVETOTRAN_FOLDER = p.IMPORT_FOLDER;
    p.STRTFLDRPATH = p.ROOTPATH;
    p.STYLE_PATH = stylesFolder + p.FILE_DELIM;
    p.BMP_PATH = iconsFolder + p.FILE_DELIM;
    p.STARTPATH = startPathFor(p.ROOTPATH, p.FILE_DELIM2);
    p.SETFOLDER = p.FILE_DELIM;
}

namespace {

void makeWorkingFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return;
    // exists() follows links and is false for a dangling one, hence the separate isSymLink test.
    // mkdir makes a single level, so the parent folder must already exist.
    if (info.exists() || info.isSymLink() || !QDir().mkdir(path))
        throw platform::os::FileError(
            QStringLiteral("Cannot create the working folder \"%1\": %2")
                .arg(path, info.exists() || info.isSymLink()
                               ? QStringLiteral("a file of that name is in the way.")
                               : QStringLiteral("the folder could not be made."))
                .toStdString());
}

} // namespace

void createWorkingFolders(const PathState& p)
{
    for (const QString& name : workingFolders())
        makeWorkingFolder(p.ROOTPATH + p.FILE_DELIM + name);
}

const QStringList& dataIcons()
{
    static const QStringList names = {"Photos.png", "SlideShow.png", "Music.png"};
    return names;
}

QString dataIconPath(const PathState& p, const QString& name)
{
    return p.ROOTPATH + p.FILE_DELIM + QStringLiteral("Bmps") + p.FILE_DELIM + name;
}

void placeDataIcons(const PathState& p)
{
    makeWorkingFolder(p.ROOTPATH + p.FILE_DELIM + QStringLiteral("Bmps"));
    for (const QString& name : dataIcons()) {
        const QString target = dataIconPath(p, name);
        const QFileInfo info(target);
        if (info.exists() || info.isSymLink())
            continue; // the user's own icon stays
        const QString shipped = p.BMP_PATH + name;
        QFile in(shipped);
        if (!in.open(QIODevice::ReadOnly))
            throw platform::os::FileError(platform::os::fileErrorText(QStringLiteral("Cannot read"),
                                                                      shipped, in.errorString())
                                              .toStdString());
        platform::os::AtomicFile out(target);
        out.open();
        // Comparing with the source's size catches a short read as well as a short write, and
        // either one throws before commit is reached.
        if (out.device().write(in.readAll()) != in.size())
            throw platform::os::FileError(
                platform::os::fileErrorText(QStringLiteral("Cannot write"), target,
                                            out.device().errorString())
                    .toStdString());
        out.commit();
    }
}

void selectDiskFile(SharedState& s, const QString& path)
{
    CurrentFile& c = s.current;
    c.CURRFILE_PATH = path;
    const int cut = InStrRev(path, s.paths.FILE_DELIM2);
    c.CURRFILE_NAME = cut < 0 ? path : path.mid(cut);
    // Clears the origin left by an earlier file that came from an album or slide show.
    c.FRMALBUM_FLG = false;
    c.FRMSLS_FLG = false;
}

void classifyFile(SharedState& s, const QString& path)
{
    // Replaces the whole set of flags, so none of the previous file's kinds remain.
    s.kinds = classifyExtension(upperExtension(path).trimmed());
}

} // namespace catalogue
