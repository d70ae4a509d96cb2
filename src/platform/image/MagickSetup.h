#pragma once

// ImageMagick, set up once for this program: only the coders our picture lists need may run,
// and every decode is held to resource limits (memory, pixel area, disk).

#include <QByteArray>
#include <QList>

// What the module qm_magick gives the program: the rest of it is hidden.
#define QM_MAGICK_API __attribute__((visibility("default")))

namespace platform::image::magick {

// Starts ImageMagick, loads our coder policy and sets the limits; once, from any thread.
QM_MAGICK_API void ensureStarted();

// Whether coder (upper case, "JP2") is one this program lets ImageMagick read or write: the
// pictures Qt's plugins cannot read (JPEG 2000, PSD, WMF, HEIC; TGA that Qt fails on), and the
// ones it cannot write (PSD, GIF, JPEG 2000, TGA). Inline: the program chooses coders with them
// before it loads ImageMagick, and the module checks them again.
inline bool readAllowed(const QByteArray& coder)
{
    static const QList<QByteArray> readers = {"JP2", "J2K", "PSD", "WMF", "HEIC", "TGA"};
    return readers.contains(coder);
}

inline bool writeAllowed(const QByteArray& coder)
{
    static const QList<QByteArray> writers = {"JP2", "J2K", "PSD", "GIF", "TGA"};
    return writers.contains(coder);
}

// Largest width and height, in pixels, ImageMagick is allowed to give a picture.
inline constexpr int kMostSide = 16384;

} // namespace platform::image::magick
