#pragma once

// Windows Metafiles holding one picture: a placeable metafile whose single drawing record
// stretches a 24-bit bitmap over the picture's own size. Neither Qt nor ImageMagick writes WMF.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace platform::image::wmf {

// Largest side a metafile's 16-bit coordinates hold.
inline constexpr int kMostSide = 32767;

struct Encoded {
    QByteArray bytes;
    QString error; // a reason, to follow "Cannot save the picture ...: "
};

// The metafile of image, transparent parts over white, at 96 pixels an inch.
Encoded encode(const QImage& image);

} // namespace platform::image::wmf
