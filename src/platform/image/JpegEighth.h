#pragma once

// Baseline JPEGs decoded at 1/8 scale faster than libjpeg does it, to the same pixels. At that
// scale libjpeg keeps only each full-size component's DC coefficient (and the few it needs of a
// 4:2:0 picture's chroma), yet still reads every code of the file one at a time, which is most
// of a thumbnail's time. Here the codes of the coefficients left unused are passed over several
// at a time; the pixels are made with libjpeg's own arithmetic.

#include <QImage>

class QIODevice;
struct jpeg_decompress_struct;

namespace platform::image::jpeg {

// The picture libjpeg would decode from info (its header read, scaled to 1/8, its output colour
// space chosen), reading the scan's data from the bytes libjpeg has read ahead (pending, which
// may lie in buffer) and then device, through buffer. A null image when the file is one this
// leaves to libjpeg: another kind or layout, or anything libjpeg would warn about or stop on (the
// caller then decodes it with libjpeg).
QImage decodeEighth(const jpeg_decompress_struct& info, const uchar* pending, size_t pendingSize,
                    uchar* buffer, size_t capacity, QIODevice& device);

} // namespace platform::image::jpeg
