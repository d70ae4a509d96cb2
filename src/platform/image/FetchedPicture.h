#pragma once

// Pictures whose bytes are read from where they are kept (a table file's picture field) piece
// by piece on the decoding thread, so a thumbnail of an interlaced PNG reads only the start of
// it.

#include "platform/image/DecodeBudget.h"
#include "platform/image/ImageFile.h"

#include <functional>
#include <optional>

namespace platform::image {

// Takes the next piece of a picture's bytes, in order from its first; false when it wants no
// more.
using PieceSink = std::function<bool(const char* data, qsizetype size)>;
// Hands a picture's bytes to sink piece by piece until sink refuses or the bytes end; nothing
// when there is no picture. May throw std::exception, whose text says why. It may be called
// more than once, each time from the first byte.
using PieceFetch = std::function<void(const PieceSink& sink)>;
// Holds bytes of the decode budget for a decode; an empty share gives the decode up.
using BudgetReserve = std::function<DecodeBudget::Share(qint64 bytes)>;

// Decodes the picture fetch gives so that it fits within box (aspect kept, never enlarged).
// An interlaced 8-bit RGB or RGBA PNG is read only as far as the passes that hold box's pixels;
// any other picture is read whole and decoded as decodeBytes does. Nothing when reserve gave
// the decode up.
std::optional<ImageResult> decodeFetched(const PieceFetch& fetch, QSize box,
                                         const BudgetReserve& reserve);

} // namespace platform::image
