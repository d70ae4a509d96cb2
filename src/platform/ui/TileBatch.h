#pragma once

#include "platform/ui/Tile.h"

namespace platform::ui {

// Tiles kept by their owner as compact records and made only when asked for: a list of many
// thousand tiles then holds a few bytes a tile, and a Tile only for those drawn or read.
// A batch does not change once handed over, and may be made on another thread.
class TileBatch {
public:
    virtual ~TileBatch() = default;
    virtual qsizetype size() const = 0;
    // The tile at i (0 <= i < size()); the same tile every time.
    virtual Tile tile(qsizetype i) const = 0;
};

} // namespace platform::ui
