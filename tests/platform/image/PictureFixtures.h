#pragma once

// Picture files made on the spot for tests: photos, EXIF-rotated JPEGs and hostile headers.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace qmtest {

// A smooth gradient with some texture, like a photo; compresses like one too.
QImage photoLike(QSize size, int seed = 0);

// An image whose top-left quarter is red and the rest blue, to see where a rotation put it.
QImage redCorner(QSize size);

// JPEG bytes of image; progressive ones come in several scans.
QByteArray jpegBytes(const QImage& image, int quality = 85, bool progressive = false);

// WebP bytes of image; quality 100 makes a lossless file.
QByteArray webpBytes(const QImage& image, int quality = 85);

// The start of a lossless WebP declaring width x height pixels (at most 16384 each), no data.
QByteArray webpHeaderDeclaring(int width, int height);

// jpeg with an EXIF block holding the given orientation (1-8) inserted after its SOI marker.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation);

// jpeg whose frame header claims width x height (the scan data stays the small one).
QByteArray withDeclaredJpegSize(const QByteArray& jpeg, int width, int height);

// A PNG signature and header declaring width x height RGBA pixels, with an empty data chunk.
QByteArray pngHeaderDeclaring(quint32 width, quint32 height);

// Which quarter (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) is mostly red.
int redQuarter(const QImage& image);

} // namespace qmtest
