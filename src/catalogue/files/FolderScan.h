#pragma once

// Reading a folder for the Select tab's tiles in pieces, as it is read, so a large folder shows
// its first tiles at once and can be left before it is read to the end. No widgets: the reading
// may run on any thread.

#include "catalogue/files/FolderListing.h"

#include <QCollator>

#include <functional>
#include <memory>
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
        QByteArray folded; // C locale, ASCII names: lower case
        quint64 head = 0;  // its first eight bytes, big end first: most names differ there
        std::shared_ptr<const QCollatorSortKey> collated; // absent for the C locale
    };
    [[nodiscard]] Key key(const QString& name) const;
    [[nodiscard]] bool less(const Key& a, const Key& b) const;

private:
    QCollator collator_;
    bool plain_; // the C locale: characters compared without case
};

// When a piece goes out: the first once it holds minPiece entries and firstMs passed (a folder
// read at once comes in one piece); then each once it holds as many entries as went out
// before it, or once it holds a quarter of those and intervalMs passed since the last piece
// (so a slow folder shows as it is read). Either way each entry is moved into place a few
// times at most, however large the folder.
struct ScanPacing {
    int minPiece = 64;
    int firstMs = 25;
    int intervalMs = 200;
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
