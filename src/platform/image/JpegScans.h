#pragma once

// The scans of a progressive JPEG that a decode at 1/8 scale needs. There each block of a
// component that libjpeg reduces to one pixel is its DC coefficient alone, which the DC scans
// carry; the scans of the other coefficients (most of a photo's data) can go unread.

#include <QtGlobal>

#include <bitset>
#include <optional>
#include <vector>

class QIODevice;

namespace platform::image::jpeg {

// A range of the file's bytes.
struct Piece {
    qint64 at = 0;
    qint64 size = 0;
};

// Component IDs (as the frame header names them) whose blocks need only their DC coefficient.
using DcOnly = std::bitset<256>;

// The pieces of a progressive (Huffman) JPEG that, followed by an end-of-image marker, make a
// file with every header and every scan that carries DC coefficients or detail of a component
// not in dcOnly. Empty unless the whole file is understood and some scan is left out: another
// kind of JPEG, a marker or length that does not fit, a file cut short, a scan order libjpeg
// would warn about, or a coefficient never fully refined (libjpeg would then smooth blocks). The
// device is read from its start and left at the position it had.
std::optional<std::vector<Piece>> scansNeeded(QIODevice& device, const DcOnly& dcOnly);

} // namespace platform::image::jpeg
