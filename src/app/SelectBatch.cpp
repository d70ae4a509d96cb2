#include "app/SelectBatch.h"

#include "app/SelectListing.h"
#include "catalogue/files/FolderListing.h"

namespace catalogue {

void SelectBatch::add(const SelectEntry& e, bool picture, const QImage& icon)
{
    const qsizetype i = size();
    if (i == 0 && e.path.endsWith(e.caption))
        prefix_ = e.path.chopped(e.caption.size());
    quint8 kind =
        (e.folder ? kFolder : 0) | (e.brokenLink ? kBroken : 0) | (picture ? kPicture : 0);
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
