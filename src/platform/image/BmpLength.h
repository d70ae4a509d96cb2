#pragma once

// Qt's BMP reader fills the rows missing from a file cut off with black and says nothing; the
// header tells how long the file must be.

#include <QByteArray>

namespace platform::image::bmp {

// Whether a BMP file of fileSize bytes, beginning with head (its first 64 bytes or more), ends
// before the last row of its uncompressed pixels. Compressed and unknown layouts give false.
bool cutShort(const QByteArray& head, qint64 fileSize);

} // namespace platform::image::bmp
