#pragma once

// What a decode will cost in memory, worked out from a picture's header before any pixel is
// decoded: the largest picture the decoder builds (held against the per-picture cap) and all
// it holds at its peak (held against the budget shared by decoders running together).

#include <QByteArray>
#include <QSize>

class QIODevice;

namespace platform::image {

struct DecodeCost {
    qint64 pictureBytes = 0;
    qint64 peakBytes = 0;
};

// raw: the stored size; target: the size wanted (raw itself for a full decode).
// scalesWhileDecoding: the format's reader reduces the picture as it decodes.
// device: the picture's bytes from its start, read to find a JPEG's frame header and left at
// the position it had; a sequential device is left alone.
DecodeCost qtDecodeCost(const QByteArray& format, QSize raw, QSize target, bool scalesWhileDecoding,
                        QIODevice* device);

// Memory libjpeg keeps for every coefficient of the whole picture when its data comes in
// several scans (progressive JPEG), whatever the output size; 0 for a single scan.
qint64 jpegCoefficientBytes(QIODevice& device);

} // namespace platform::image
