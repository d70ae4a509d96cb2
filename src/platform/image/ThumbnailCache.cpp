/*
 * Keeps thumbnails in a QCache under a text key made of path and box, such as "a.png", a newline
 * and "160x120", so one picture can be held at several sizes.
 */
#include "platform/image/ThumbnailCache.h"

namespace platform::image {

ThumbnailCache::ThumbnailCache(qsizetype capacityBytes) : cache_(capacityBytes) {}

QString ThumbnailCache::key(const QString& path, QSize box)
{
    // A newline cannot end a path a user picks, so the key stays unambiguous.
    return path + QLatin1Char('\n') + QString::number(box.width()) + QLatin1Char('x') +
           QString::number(box.height());
}

QImage ThumbnailCache::find(const QString& path, QSize box)
{
    // QCache still owns this object and may delete it on a later insert, so the caller gets a
    // QImage of its own.
    const QImage* image = cache_.object(key(path, box));
    return image ? *image : QImage();
}

bool ThumbnailCache::contains(const QString& path, QSize box) const
{
    return cache_.contains(key(path, box));
}

void ThumbnailCache::insert(const QString& path, QSize box, const QImage& image)
{
    // A null image has 0 bytes; counting at least 1 keeps every entry within the bound.
    const qsizetype cost = qMax<qsizetype>(1, image.sizeInBytes());
    cache_.insert(key(path, box), new QImage(image), cost);
}

void ThumbnailCache::clear()
{
    cache_.clear();
}

} // namespace platform::image
