#pragma once

// Reading an interlaced stored picture only as far as a tile needs. Adam7 puts its coarse
// passes first in the zlib stream, so a thumbnail needs the start of the data alone: about a
// quarter of it for half the pixels each way, a sixteenth for a quarter.

#include "platform/image/DecodeCost.h"
#include "platform/image/PngDecode.h"

#include <QImage>
#include <QString>

#include <memory>

namespace platform::image::png {

class PassStream {
public:
    // header: what readStart gave for an interlaced picture; the bytes taken must start with
    // the same signature and header. target: the size of the picture to make.
    PassStream(const Header& header, QSize target);
    ~PassStream();
    PassStream(const PassStream&) = delete;
    PassStream& operator=(const PassStream&) = delete;

    // What decoding header's picture at target holds: the passes inflated, their grid and the
    // pictures made from it.
    static DecodeCost cost(const Header& header, QSize target);

    // Takes the next bytes of the PNG, in order from its first. False once it wants no more:
    // the passes target needs are in and their chunks' CRCs checked, or the data is damaged.
    bool take(const uchar* data, qsizetype size);
    // The picture at target; a null image and the reason in error when the data was damaged or
    // ended too soon.
    QImage finish(QString* error);

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace platform::image::png
