/*
 * Builds the complete listing of one folder in a single call and does the path and page arithmetic
 * around it. The listing comes from the piecewise folder scan, whose pieces are put together in
 * order and then split into folders and files. The remaining functions work on their arguments
 * alone, apart from brokenLinkMessage, which reads the link from disk.
 */
#include "catalogue/files/FolderListing.h"

#include "catalogue/files/FileKinds.h"
#include "catalogue/files/FolderScan.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace catalogue {

QString folderIconName(const QString& name)
{
    if (name == QLatin1String("Pictures"))
        return QStringLiteral("Photo.png");
    if (name == QLatin1String("Documents"))
        return QStringLiteral("Texts.png");
    if (name == QLatin1String("Music"))
        return QStringLiteral("Music.png");
    if (name == QLatin1String("Video"))
        return QStringLiteral("Video.png");
    return QStringLiteral("Closed.png");
}

FolderListing listSelectFolder(const QString& folder, int filterIndex, const QString& bmpPath)
{
    FolderListing out;
    std::vector<SelectEntry> all;
    // The scan is never cancelled here, so unless it reports an error the list is complete when
    // the call returns.
    out.error = scanSelectFolder(
        folder, filterIndex, bmpPath, [] { return false; },
        [&all](ListedPiece&& piece) { insertPiece(all, std::move(piece)); });
    // Splitting keeps the sorted order within both lists, since entries are appended in the order
    // of the merged one.
    for (SelectEntry& e : all)
        (e.folder ? out.folders : out.files).push_back(std::move(e));
    return out;
}

QString brokenLinkMessage(const QString& path)
{
    // Both texts go into one arg call, so a "%2" that happens to be in the path is not taken for a
    // placeholder.
    return QStringLiteral("\"%1\" is a link to \"%2\", which does not exist, so it cannot be "
                          "opened.")
        .arg(path, QFileInfo(path).symLinkTarget());
}

QString mapMyFolder(const QString& path, QChar delim)
{
    static const std::pair<const char*, const char*> map[] = {{"My Documents", "Documents"},
                                                              {"My Pictures", "Pictures"},
                                                              {"My Videos", "Videos"},
                                                              {"My Music", "Music"}};
    // Without a delimiter cut is -1, so the whole text counts as the last component and a bare "My
    // Music" is mapped too.
    const qsizetype cut = path.lastIndexOf(delim);
    const QString last = path.mid(cut + 1);
    for (auto [from, to] : map)
        if (last == QLatin1String(from))
            return path.left(cut + 1) + QLatin1String(to);
    return path;
}

QString upFolder(const QString& parentDir, const QString& shownFolder, QChar delim)
{
    QString from = parentDir;
    if (from.isEmpty())
        from = shownFolder;
    // "/a/b/" must lose its final delimiter first, or the cut would only remove that and stay in
    // the same folder. A lone "/" is kept.
    while (from.size() > 1 && from.endsWith(delim))
        from.chop(1);
    const qsizetype cut = from.lastIndexOf(delim);
    // "/a/b" leads to "/a"; "/a" has its cut at 0 and leads to the root.
    const QString up = cut <= 0 ? QString() : from.left(cut);
    return up.isEmpty() ? QString(delim) : up;
}

QString withFinalDelimiter(const QString& path, QChar delim)
{
    return path.endsWith(delim) ? path : path + delim;
}

QString folderOfFilePath(const QString& path, QChar delim)
{
    if (pathExtension(path).isEmpty())
        return path;
    const qsizetype cut = path.lastIndexOf(delim);
    return cut < 0 ? path : path.left(cut);
}

// With 75 entries the quotient 1.5 rounds to 2, so paging starts with [0, 50). An empty folder
// gives [0, 0).
ThumbRange firstThumbRange(int total)
{
    // Folders of up to 74 entries show at once: total / 50 rounds half to even.
    if (std::nearbyint(total / double(kThumbPage)) <= 1)
        return {0, total};
    return {0, kThumbPage};
}

// With 120 entries, [50, 100) is followed by [100, 120), and a further step gives [70, 120).
ThumbRange nextThumbRange(ThumbRange r, int total)
{
    r.L1 += kThumbPage;
    r.L2 += kThumbPage;
    // Past the last entry the last full page shows again, never an empty one.
    if (total <= r.L1)
        r.L1 = std::max(0, total - kThumbPage);
    if (total < kThumbPage || total < r.L2)
        r.L2 = total;
    return r;
}

ThumbRange priorThumbRange(ThumbRange r, int total)
{
    // Both ends stop at the first page: with 120 entries, [70, 120) goes back to [20, 70) and then
    // to [0, 50).
    r.L1 = std::max(0, r.L1 - kThumbPage);
    r.L2 = std::max(kThumbPage, r.L2 - kThumbPage);
    if (total < kThumbPage)
        r.L2 = total;
    return r;
}

} // namespace catalogue
