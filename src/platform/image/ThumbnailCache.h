#pragma once

#include <QCache>
#include <QImage>
#include <QSize>
#include <QString>

namespace platform::image {

// Thumbnails kept in memory, bounded by their pixel bytes; the least recently used go first.
// Used from one thread only.
class ThumbnailCache {
public:
    explicit ThumbnailCache(qsizetype capacityBytes);

    // The thumbnail of path made for box, or a null image; a hit counts as a use.
    QImage find(const QString& path, QSize box);
    bool contains(const QString& path, QSize box) const;
    // Stores a thumbnail, evicting older ones until it fits; one larger than the whole
    // capacity is not kept.
    void insert(const QString& path, QSize box, const QImage& image);
    void clear();

    qsizetype bytes() const { return cache_.totalCost(); }
    qsizetype capacityBytes() const { return cache_.maxCost(); }
    qsizetype count() const { return cache_.size(); }

private:
    static QString key(const QString& path, QSize box);
    QCache<QString, QImage> cache_;
};

} // namespace platform::image
