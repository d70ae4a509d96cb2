#pragma once

// ImageMagick, set up once for this program: only the coders our picture lists need may run,
// and every decode is held to resource limits (memory, pixel area, disk).

#include <QByteArray>

namespace platform::image::magick {

// Starts ImageMagick, loads our coder policy and sets the limits; once, from any thread.
void ensureStarted();

// Whether coder (upper case, "JP2") is one this program lets ImageMagick read or write.
bool readAllowed(const QByteArray& coder);
bool writeAllowed(const QByteArray& coder);

// Largest width and height, in pixels, ImageMagick is allowed to give a picture.
inline constexpr int kMostSide = 16384;

} // namespace platform::image::magick
