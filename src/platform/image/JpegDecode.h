#pragma once

// JPEG pictures decoded by libjpeg itself for a reduced size. Qt's reader feeds the decoder
// 4 KB at a time, which keeps libjpeg-turbo off its fast entropy decoder for most of a big
// photo; here it is fed large reads, and it writes Qt's pixel layout directly.

#include <QImage>
#include <QSize>

class QIODevice;

namespace platform::image::jpeg {

// Decodes the JPEG read from device (at its start) to exactly target (libjpeg's own scaling to
// the smallest size that covers target, then a smooth reduction), with the picture's colour
// profile; Format_RGB32, or Format_Grayscale8 for a grey picture, as Qt's reader gives them.
// A null image when this decoder does not take the picture (CMYK, damaged data, an error of
// the device): Qt's reader is then used as before.
QImage decodeScaled(QIODevice& device, QSize target);

// Which scans of a progressive JPEG are read.
enum class Scans {
    Needed, // at 1/8 scale, the detail of components reduced to a pixel a block is left unread
    All,
};

struct Decoded {
    QImage image;
    bool skippedScans = false;  // some scans of the file were left unread
    bool quickBaseline = false; // a baseline file's 1/8 decode passed over unused codes
};

// decodeScaled(), reading the file's scans as asked. Scans are left out only where the picture
// stays the same byte for byte; damage inside a scan left out is not seen (what it would have
// damaged is not in this picture). With Needed, a baseline file decoded at 1/8 has the codes
// of its unused coefficients passed over quickly (jpeg::decodeEighth), again to the same bytes;
// a file that decoder does not take, or finds damaged, is decoded by libjpeg from its start.
Decoded decode(QIODevice& device, QSize target, Scans scans);

} // namespace platform::image::jpeg
