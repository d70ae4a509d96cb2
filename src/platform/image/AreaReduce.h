#pragma once

// Reducing a decoded picture to its thumbnail size in the calling thread. Qt's smooth scaling
// of a picture over 128 K pixels splits the work over the process-wide thread pool and waits
// for it: a decoding thread then sits idle until that pool has room, and on a busy machine
// its pieces queue behind every other thread's.

#include <QImage>
#include <QSize>

namespace platform::image {

// image reduced to size, each target pixel the average of the source area it covers (the
// box average of Qt's smooth scaling, rounded down as it does), in this thread only, for a
// Format_RGB32 picture (its colour space kept). Any other format (Qt's grey scaling goes
// through a colour conversion whose rounding ours would not match), or a size larger than
// image on either side, goes to Qt's smooth scaling.
QImage reduceByArea(const QImage& image, QSize size);

} // namespace platform::image
