#pragma once

// Pictures Qt's plugins cannot handle, read and written through ImageMagick (Magick++), which
// the module qm_magick holds (MagickImage.cpp, MagickSetup.cpp). The coder is always chosen
// here, from the content (and, for headerless TGA, the extension), and must be one MagickSetup
// allows: ImageMagick never guesses a coder from outside bytes or names.

#include "platform/image/ImageFile.h"
#include "platform/image/MagickSetup.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace platform::image::magick {

// Bytes the coder choice looks at.
inline constexpr int kHeadBytes = 32;

// The coder that reads a picture starting with head, named with suffix (lower case, no dot;
// empty for a stored picture); empty when ImageMagick is not needed or cannot help.
QByteArray readerFor(const QByteArray& head, const QString& suffix);
// The coder that writes suffix (lower case, no dot) where Qt cannot; empty when none.
QByteArray writerFor(const QString& suffix);

struct Header {
    QSize size;
    QString error; // a reason, to follow "Cannot read the picture ...: "
};

// The picture's size from its header, without decoding its pixels.
QM_MAGICK_API Header ping(const QByteArray& bytes, const QByteArray& coder);

// Decodes bytes with coder (which gives the picture upright: TGA rows in any order, HEIC
// turned by libheif), then resized to what rule gives for that size (an empty rule: full size). The
// error is a reason, as above; a picture read only in part also has partial set.
QM_MAGICK_API ImageResult decode(const QByteArray& bytes, const QByteArray& coder,
                                 const SizeRule& rule);

struct Encoded {
    QByteArray bytes;
    QString error; // a reason, to follow "Cannot save the picture ...: "
};

// image in coder's format; quality 0-100, -1 for the coder's default.
QM_MAGICK_API Encoded encode(const QImage& image, const QByteArray& coder, int quality);

} // namespace platform::image::magick
