#pragma once

// What the PNG decoders share: undoing a row's filter, the Adam7 passes and their grids, and
// reducing rows of pixels by averaging blocks of them.

#include <QImage>
#include <QSize>

#include <vector>

namespace platform::image::png {

// Undoes one row's filter in place; prev is the previous unfiltered row of the same picture or
// pass (zeros for its first row). False for a filter type PNG does not have.
bool unfilter(uchar filter, uchar* row, const uchar* prev, qsizetype length, int bpp);

// Adam7: pass p holds the pixels at (x0 + i * dx, y0 + j * dy).
struct Pass {
    int x0, y0, dx, dy;
};
inline constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
// The first `passes` passes together hold every pixel whose x is a multiple of these steps
// and whose y is a multiple of those: a regular grid, coarse after pass 1, full after pass 7.
struct Step {
    int x, y;
};
inline constexpr Step kGridStep[7] = {{8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}, {1, 1}};

// The pass's size in a picture of size; a pass with no column or no row has no bytes at all.
QSize passSize(int pass, QSize size);
// The filtered bytes of passes [0, passes) of a picture with channels bytes a pixel.
qint64 interlacedBytes(QSize size, int channels, int passes = 7);
// The grid the first `passes` passes hold.
QSize gridSize(QSize size, int passes);
// The fewest passes whose grid is at least target in both directions (7 for a full decode).
int passesFor(QSize size, QSize target);

// Blocks of up to 64 x 64 pixels keep every sum of premultiplied channels within 32 bits.
inline constexpr int kLargestBlock = 64;

// The block that reduces size towards target by whole blocks (1 when it is not smaller).
int blockFor(QSize size, QSize target);

// Averages blocks of block x block pixels (fewer at the right and bottom edges) into one pixel
// each, colours weighted by their alpha; block 1 copies the rows. Rows are RGB or RGBA bytes,
// given top to bottom.
class BlockReducer {
public:
    // recycled: a picture no longer needed, whose memory is used when it fits.
    BlockReducer(QSize size, bool alpha, int block, QImage recycled = {});
    bool ok() const { return !image_.isNull(); }
    void addRow(int y, const uchar* px);
    // Format_RGB32, or Format_ARGB32 with alpha, as Qt's PNG reader gives them.
    QImage take() { return std::move(image_); }

private:
    void copyRow(int y, const uchar* px);
    void emitRow(int oy);

    bool alpha_;
    int block_, width_, height_;
    QImage image_;
    std::vector<quint32> sums_;
};

// The picture at target from the filtered bytes of its first `passes` Adam7 passes
// (interlacedBytes of them, unfiltered here in place): the grid they hold, averaged by blocks,
// then reduced smoothly to target. A null image when a row names a filter PNG does not have.
QImage fromPasses(uchar* filtered, QSize size, bool alpha, int passes, QSize target);

} // namespace platform::image::png
