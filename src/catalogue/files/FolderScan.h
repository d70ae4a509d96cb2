#pragma once

// Reading a folder for the Select tab's tiles in pieces, as it is read, so a large folder shows
// its first tiles at once and can be left before it is read to the end. No widgets: the reading
// may run on any thread.

#include "catalogue/files/FolderListing.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace catalogue {

// Entries read since the last piece, in the order the tiles show them (sub-folders first, each
// kind by name), with the row each takes among every entry read so far: rows[i] is the place
// of entries[i] once all the entries of this piece are in. Rows ascend.
struct ListedPiece {
    std::vector<SelectEntry> entries;
    std::vector<int> rows;
};

// The same piece as compact records, as the reading makes it: the names packed in one text,
// an entry's path being prefix + its name, and the few icons and badges named once.
struct ListedRecords {
    enum Kind : quint8 { kFolder = 1, kBrokenLink = 2 };
    QString prefix; // the folder's path with its final slash
    QString names;
    std::vector<quint32> ends;   // where each name ends in names
    std::vector<quint8> kinds;   // Kind flags
    std::vector<quint32> extras; // a folder's index in icons, a file's in badges
    QStringList icons;           // icon files of folder entries
    QStringList badges;          // upper-case extensions with their dot
    std::vector<int> rows;       // as ListedPiece's
    bool last = false;           // the folder is read to its end

    size_t size() const { return kinds.size(); }
    QString name(size_t i) const;
    SelectEntry entry(size_t i) const;
};

// When a piece goes out: the first once it holds minPiece entries and either firstMs passed
// or it holds firstCount entries (a small folder read at once comes in one piece, a large one
// shows its first tiles early however fast it is read); then each once it holds a quarter as
// many entries as went out before it and intervalMs passed since the last piece (so a slow
// folder shows as it is read, and a fast one is not merged again and again). Either way each
// entry is moved into place a few times at most, however large the folder.
struct ScanPacing {
    int minPiece = 64;
    int firstMs = 25;
    int intervalMs = 200;
    int firstCount = 8192;
};

// Reads folder as listSelectFolder does, handing out pieces to deliver as they are read;
// stops early when cancelled() turns true (checked for every entry). Returns the error text
// when the folder cannot be listed (nothing delivered), else an empty text.
QString scanSelectFolder(const QString& folder, int filterIndex, const QString& bmpPath,
                         const std::function<bool()>& cancelled,
                         const std::function<void(ListedPiece&&)>& deliver, ScanPacing pacing = {});
// The same, the pieces as compact records.
QString scanSelectRecords(const QString& folder, int filterIndex, const QString& bmpPath,
                          const std::function<bool()>& cancelled,
                          const std::function<void(ListedRecords&&)>& deliver,
                          ScanPacing pacing = {});

// Why folder cannot be listed, or an empty text when it can; cheap, for the caller's thread.
QString folderListingError(const QString& folder);

// Puts piece's entries into list at their rows (list holds the entries of earlier pieces).
void insertPiece(std::vector<SelectEntry>& list, ListedPiece&& piece);

} // namespace catalogue
