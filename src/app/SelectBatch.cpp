/*
 * Packs listed entries into parallel arrays and rebuilds a tile from them on request. Entries come
 * in either whole, moved out of a ListedRecords, or one at a time through add; both leave the
 * layout that tile reads. Entry i owns names_ up to ends_[i], one kinds_ byte and one extras_
 * index, so the arrays must grow together.
 */
#include "app/SelectBatch.h"

#include "app/SelectListing.h"
#include "catalogue/files/FolderListing.h"
#include "catalogue/files/FolderScan.h"

namespace catalogue {

SelectBatch::SelectBatch(ListedRecords&& records, QList<QImage> icons,
                         const std::vector<bool>& pictures)
    : prefix_(std::move(records.prefix)), names_(std::move(records.names)),
      ends_(std::move(records.ends)), kinds_(std::move(records.kinds)),
      extras_(std::move(records.extras)), badges_(std::move(records.badges)),
      icons_(std::move(icons))
{
    // Translates the listing's flags into Kind flags in place. The folder test must come first: a
    // folder's extra indexes icons_, so looking it up in pictures could run past the end.
    for (size_t i = 0; i < kinds_.size(); ++i) {
        const quint8 k = kinds_[i];
        const bool folder = k & ListedRecords::kFolder;
        kinds_[i] = quint8((folder ? kFolder : 0) | (k & ListedRecords::kBrokenLink ? kBroken : 0) |
                           (!folder && pictures[extras_[i]] ? kPicture : 0));
    }
}

void SelectBatch::add(const SelectEntry& e, bool picture, const QImage& icon)
{
    const qsizetype i = size();
    // The first entry sets the shared prefix: path "/a/b.txt" with caption "b.txt" gives "/a/".
    if (i == 0 && e.path.endsWith(e.caption))
        prefix_ = e.path.chopped(e.caption.size());
    quint8 kind =
        (e.folder ? kFolder : 0) | (e.brokenLink ? kBroken : 0) | (picture ? kPicture : 0);
    // Comparing lengths rules out a prefix and caption that overlap inside a shorter path.
    if (e.path.size() != prefix_.size() + e.caption.size() || !e.path.startsWith(prefix_) ||
        !e.path.endsWith(e.caption)) {
        kind |= kOwnPath;
        ownPaths_.insert(i, e.path);
    }
    names_ += e.caption;
    ends_.push_back(quint32(names_.size()));
    kinds_.push_back(kind);
    extras_.push_back(quint32(e.folder ? iconIndex(icon) : shared(e.badge)));
}

int SelectBatch::shared(const QString& badge)
{
    const qsizetype at = badges_.indexOf(badge);
    if (at >= 0)
        return int(at);
    badges_.append(badge);
    return int(badges_.size() - 1);
}

int SelectBatch::iconIndex(const QImage& icon)
{
    // Icons come from a cache, so the same icon is the same image.
    for (qsizetype k = 0; k < icons_.size(); ++k)
        if (icons_[k].cacheKey() == icon.cacheKey())
            return int(k);
    icons_.append(icon);
    return int(icons_.size() - 1);
}

platform::ui::Tile SelectBatch::tile(qsizetype i) const
{
    // With ends_ {2, 5}, entry 1 starts at 2 and takes 3 characters.
    const quint32 start = i == 0 ? 0 : ends_[size_t(i) - 1];
    const quint8 kind = kinds_[size_t(i)];
    SelectEntry e;
    e.caption = names_.mid(start, ends_[size_t(i)] - start);
    e.path = kind & kOwnPath ? ownPaths_.value(i) : prefix_ + e.caption;
    e.folder = kind & kFolder;
    e.brokenLink = kind & kBroken;
    const quint32 extra = extras_[size_t(i)];
    if (e.folder)
        return selectTile(e, icons_.value(extra), false);
    e.badge = badges_.value(extra);
    return selectTile(e, QImage(), kind & kPicture);
}

} // namespace catalogue
