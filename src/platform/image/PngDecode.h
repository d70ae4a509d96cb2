#pragma once

// The plain PNGs that stored pictures are (8-bit RGB or RGBA, Adam7 interlaced or not) inflated
// by libdeflate, about twice as fast as zlib: the inflate is nearly all of such a decode, and
// tile lists decode a screenful of them at once. Any other PNG is left to Qt's reader.

#include "platform/image/DecodeCost.h"

#include <QImage>
#include <QSize>

#include <optional>

namespace platform::image::png {

struct Header {
    QSize size;
    bool alpha = false;
    bool interlaced = false;    // Adam7
    qint64 compressedBytes = 0; // all IDAT data together
    bool operator==(const Header&) const = default;
};

// The signature and the IHDR chunk: what readStart needs.
inline constexpr qsizetype kStartBytes = 33;

// The header of PNG data this decoder takes from its first kStartBytes alone (no
// compressedBytes); nothing when it is not such a PNG.
std::optional<Header> readStart(const uchar* data, qsizetype size);

// The header of PNG data this decoder takes, after a walk over all its chunks; nothing when it
// is not such a PNG or its chunks do not add up.
std::optional<Header> readHeader(const uchar* data, qsizetype size);

// What decodeScaled allocates at its peak for header's picture at target size.
DecodeCost decodeCost(const Header& header, QSize target);

// Decodes the picture and reduces it to target (smooth; an interlaced one from the fewest passes
// that hold target's pixels); a null image when its data is damaged. Format_RGB32, or Format_ARGB32
// with alpha, as Qt's PNG reader gives them.
QImage decodeScaled(const uchar* data, qsizetype size, const Header& header, QSize target);

} // namespace platform::image::png
