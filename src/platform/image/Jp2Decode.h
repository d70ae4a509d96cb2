#pragma once

// JPEG 2000 pictures decoded by OpenJPEG itself at a reduced resolution level, for tiles: the
// file holds its picture halved again and again, and decoding a small level takes a fraction
// of the whole. (ImageMagick 6 crops instead of reducing.)

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace platform::image::jp2 {

// bytes (a JP2 file, or a bare codestream when codestream is true) decoded at the smallest
// resolution level that still covers target, not resized further. A null image when the
// layout is one this reader leaves to ImageMagick (subsampled or signed components, YCC,
// other than 1, 3 or 4 components) or the data is damaged.
QImage decodeReduced(const QByteArray& bytes, bool codestream, QSize target);

} // namespace platform::image::jp2
