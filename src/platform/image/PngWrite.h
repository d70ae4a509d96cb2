#pragma once

// PNG data of a picture to send: 8-bit RGB, or RGBA with alpha, each row filtered by the
// usual least-sum choice and the rows deflated in bands on every core into one zlib stream.
// Any other picture (grey, indexed, deeper than 8 bits a channel) goes through Qt's writer.
// Either way the data decodes to the same pixels.

#include <QByteArray>
#include <QImage>

namespace platform::image::png {

QByteArray encode(const QImage& image);

} // namespace platform::image::png
