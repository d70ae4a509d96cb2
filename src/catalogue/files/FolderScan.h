#pragma once

// Reading a folder for the Select tab's tiles in pieces, as it is read, so a large folder shows
// its first tiles at once and can be left before it is read to the end. No widgets: the reading
// may run on any thread.

#include "catalogue/files/FolderListing.h"

#include <QCollator>

#include <functional>
#include <optional>
#include <vector>

namespace catalogue {

// Entries read since the last piece, in the order the tiles show them (sub-folders first, each
// kind by name), with the row each takes among every entry read so far: rows[i] is the place
// of entries[i] once all the entries of this piece are in. Rows ascend.
struct ListedPiece {
    std::vector<SelectEntry> entries;
    std::vector<int> rows;
};

// The order of names in a folder listing: the locale's collation, ignoring case (as the
// directory listing sorts by name). Names equal in that order go by their characters.
class NameOrder {
public:
    NameOrder();
    struct Key {
        QString name;
        std::optional<QCollatorSortKey> collated; // absent for the C locale
    };
    [[nodiscard]] Key key(const QString& name) const;
    [[nodiscard]] bool less(const Key& a, const Key& b) const;

private:
    QCollator collator_;
    bool plain_; // the C locale: characters compared without case
};

struct ScanPacing {
    int minPiece = 64;    // entries before a piece goes out early
    int intervalMs = 30;  // how long a piece may wait once it has minPiece entries
    int maxPiece = 16384; // a piece goes out at this size however soon
};

// Reads folder as listSelectFolder does, handing out pieces to deliver as they are read;
// stops early when cancelled() turns true (checked for every entry). Returns the error text
// when the folder cannot be listed (nothing delivered), else an empty text.
QString scanSelectFolder(const QString& folder, int filterIndex, const QString& bmpPath,
                         const std::function<bool()>& cancelled,
                         const std::function<void(ListedPiece&&)>& deliver, ScanPacing pacing = {});

// Why folder cannot be listed, or an empty text when it can; cheap, for the caller's thread.
QString folderListingError(const QString& folder);

// Puts piece's entries into list at their rows (list holds the entries of earlier pieces).
void insertPiece(std::vector<SelectEntry>& list, ListedPiece&& piece);

} // namespace catalogue
