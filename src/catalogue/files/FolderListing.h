#pragma once

// What the Select tab shows of one folder, and the folder arithmetic of its tiles, without
// widgets.

#include <QString>

#include <vector>

namespace catalogue {

inline constexpr int kMaxTilePath = 254;

struct SelectEntry {
    QString path;    // full path
    QString caption; // last component
    QString icon;    // icon file for folders, empty for files
    QString badge;   // upper-case extension with its dot for files, empty for folders
    bool folder = false;
    bool brokenLink = false; // a symbolic link that points nowhere: shown, cannot be opened
};

struct FolderListing {
    std::vector<SelectEntry> folders; // sub-folders first, as tiles show them
    std::vector<SelectEntry> files;   // files passing the filter
    QString error;                    // set when the folder could not be listed
};

// Lists folder for the tiles: sub-folders (with their icon from bmpPath) and the files that
// pass filter k; paths longer than kMaxTilePath and hidden entries are left out. A link to a
// folder is a sub-folder; a link that points nowhere is a file entry marked brokenLink.
[[nodiscard]] FolderListing listSelectFolder(const QString& folder, int filterIndex,
                                             const QString& bmpPath);

// Why the broken link at path cannot be opened, naming the link and where it points.
QString brokenLinkMessage(const QString& path);

// Icon file name of a sub-folder tile: "Photo.png" for "Pictures" and so on, else "Closed.png".
QString folderIconName(const QString& folderName);

// A folder tile's path with "My Documents", "My Pictures", "My Videos", "My Music" as its
// last component replaced by "Documents", "Pictures", "Videos", "Music".
QString mapMyFolder(const QString& path, QChar delim = QLatin1Char('/'));

// The folder the up tile leads to, from the last folder clicked (parentDir) or, when none was
// clicked yet, from the folder shown. Returns the new parentDir; the root when nothing is left.
QString upFolder(const QString& parentDir, const QString& shownFolder,
                 QChar delim = QLatin1Char('/'));

// Adds a final delimiter when missing.
QString withFinalDelimiter(const QString& path, QChar delim = QLatin1Char('/'));

// The folder part of a path naming a file (text before its last delimiter); the path itself
// when its last component has no extension.
QString folderOfFilePath(const QString& path, QChar delim = QLatin1Char('/'));

// Pages of the thumbnail window: entries [L1, L2) of a folder of total entries, 50 at a time.
struct ThumbRange {
    int L1 = 0;
    int L2 = 0;
    bool operator==(const ThumbRange&) const = default;
};
inline constexpr int kThumbPage = 50;
ThumbRange firstThumbRange(int total);
ThumbRange nextThumbRange(ThumbRange r, int total);
ThumbRange priorThumbRange(ThumbRange r, int total);

} // namespace catalogue
