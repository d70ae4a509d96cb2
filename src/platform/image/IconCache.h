#pragma once

// The program's own icons (the pictures of folder, kind and album tiles), each file read once.

#include <QHash>
#include <QImage>
#include <QString>

namespace platform::image {

// Reads an icon file: a null picture when there is none there. Icons are PNG files and are read
// as such first: a reader left to work the format out asks every image plugin Qt has, which loads
// them all (about 10 ms, at start); a file that is not PNG after all is read as what it is.
QImage readIcon(const QString& path);

class IconCache {
public:
    // The icon at path, read the first time it is asked for.
    QImage get(const QString& path);

private:
    QHash<QString, QImage> icons_;
};

} // namespace platform::image
