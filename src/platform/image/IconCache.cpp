/*
 * Reads icon files, as PNG first, and keeps each result by path, null images included, so a
 * missing file is not looked for again.
 */
#include "platform/image/IconCache.h"

#include <QFileInfo>
#include <QImageReader>

namespace platform::image {

QImage readIcon(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QImageReader png(path, "png");
    png.setAutoDetectImageFormat(false);
    QImage icon = png.read();
    return icon.isNull() ? QImage(path) : icon;
}

QImage IconCache::get(const QString& path)
{
    auto it = icons_.constFind(path);
    if (it == icons_.cend())
        it = icons_.insert(path, readIcon(path));
    return *it;
}

} // namespace platform::image
