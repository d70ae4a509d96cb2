/*
 * Turns inflated PNG rows into pixels and shrinks them on the way. unfilter restores a row from
 * the row above it, and BlockReducer adds restored rows into running sums and writes an output row
 * when a block is full, so both need their rows in order from the top. fromPasses joins the two
 * for interlaced data: it unfilters the passes, spreads their pixels over a grid just fine enough
 * for the target, and feeds that grid to a BlockReducer.
 */
#include "platform/image/PngRows.h"

#include <algorithm>
#include <cstdlib>

namespace platform::image::png {

namespace {

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours by taking the one
// nearest to a + b - c. For 100, 50 and 60 the estimate is 90, the distances are 10, 40 and 30,
// and a wins.
uchar paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    // Ties go to a, then b, then c; another order would decode some rows wrongly.
    return uchar(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Counts the positions start, start + step and so on below length, rounding up: length 10, start
// 4, step 8 gives 1, and length 4 gives 0.
int cells(int length, int start, int step)
{
    return length > start ? (length - start + step - 1) / step : 0;
}

// Fresh pages cost a fault each, which on a screenful of pictures weighs more than the
// decoding itself: each decoding thread keeps its grid between pictures, unless it is large.
constexpr size_t kKeptGridBytes = 8 << 20;

} // namespace

// The first pixel has no left neighbour, so it is done apart and the loops stay branch-free.
bool unfilter(uchar filter, uchar* row, const uchar* prev, qsizetype length, int bpp)
{
    // Sums wrap modulo 256, as the filters require: 200 + 100 is stored as 44.
    switch (filter) {
    case 0:
        return true;
    case 1:
        // Ascending order matters: row[i - bpp] must already hold its restored value.
        for (qsizetype i = bpp; i < length; ++i)
            row[i] = uchar(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (qsizetype i = 0; i < length; ++i)
            row[i] = uchar(row[i] + prev[i]);
        return true;
    case 3:
        for (qsizetype i = 0; i < bpp; ++i)
            row[i] = uchar(row[i] + prev[i] / 2);
        // The two neighbours are added as wider integers and halved before the cast; a byte sum
        // would lose the carry.
        for (qsizetype i = bpp; i < length; ++i)
            row[i] = uchar(row[i] + (unsigned(row[i - bpp]) + prev[i]) / 2);
        return true;
    case 4:
        // With left and upper-left taken as zero, paeth picks the upper byte, so plain addition
        // does.
        for (qsizetype i = 0; i < bpp; ++i)
            row[i] = uchar(row[i] + prev[i]);
        for (qsizetype i = bpp; i < length; ++i)
            row[i] = uchar(row[i] + paeth(row[i - bpp], prev[i], prev[i - bpp]));
        return true;
    default:
        return false;
    }
}

QSize passSize(int pass, QSize size)
{
    const Pass& p = kAdam7[pass];
    const int w = cells(size.width(), p.x0, p.dx), h = cells(size.height(), p.y0, p.dy);
    // Without the 0 x 0 result, a pass without columns would still count a filter byte for each
    // row and shift the passes after it.
    return w && h ? QSize(w, h) : QSize(0, 0);
}

qint64 interlacedBytes(QSize size, int channels, int passes)
{
    // An 8 x 8 RGB picture has 192 pixel bytes and 15 pass rows, so all seven passes make 207.
    qint64 total = 0;
    for (int p = 0; p < passes; ++p) {
        const QSize s = passSize(p, size);
        total += qint64(s.height()) * (1 + qint64(s.width()) * channels);
    }
    return total;
}

QSize gridSize(QSize size, int passes)
{
    const Step& s = kGridStep[passes - 1];
    return QSize(cells(size.width(), 0, s.x), cells(size.height(), 0, s.y));
}

int passesFor(QSize size, QSize target)
{
    if (!target.isValid() || target.isEmpty())
        return 7;
    // For 1000 x 1000 towards 200 x 200 the grids are 125 x 125, 250 x 125 and 250 x 250, so three
    // passes do.
    for (int passes = 1; passes < 7; ++passes) {
        const QSize grid = gridSize(size, passes);
        if (grid.width() >= target.width() && grid.height() >= target.height())
            return passes;
    }
    return 7;
}

int blockFor(QSize size, QSize target)
{
    if (!target.isValid() || target.isEmpty() || target == size)
        return 1;
    // The smaller ratio keeps both sides at least as large as target where the picture allows it:
    // 1000 x 800 towards 150 x 150 gives min(6, 5) = 5.
    return std::clamp(std::min(size.width() / target.width(), size.height() / target.height()), 1,
                      kLargestBlock);
}

BlockReducer::BlockReducer(QSize size, bool alpha, int block, QImage recycled)
    : alpha_(alpha), block_(block), width_(size.width()), height_(size.height())
{
    const QSize out((width_ + block - 1) / block, (height_ + block - 1) / block);
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    // The old picture must be the sole owner of its pixels, or the first write would copy them.
    if (recycled.size() == out && recycled.format() == format && recycled.isDetached())
        image_ = std::move(recycled);
    else
        image_ = QImage(out, format);
    sums_.assign(block > 1 ? size_t(image_.width()) * 4 : 0, 0);
}

void BlockReducer::addRow(int y, const uchar* px)
{
    if (block_ == 1)
        return copyRow(y, px);
    const int bpp = alpha_ ? 4 : 3;
    for (int ox = 0, x = 0; ox < image_.width(); ++ox) {
        quint32* sum = &sums_[size_t(ox) * 4];
        for (const int end = std::min(width_, x + block_); x < end; ++x, px += bpp) {
            const quint32 a = alpha_ ? px[3] : 255;
            // Weighting by alpha keeps invisible pixels from tinting a block: red 200 opaque
            // beside red 0 transparent sums to 51000 over 255, which is 200 again.
            sum[0] += px[0] * a;
            sum[1] += px[1] * a;
            sum[2] += px[2] * a;
            sum[3] += a;
        }
    }
    // With height 10 and block 4, rows are written after y = 3, 7 and 9, the last from two rows.
    if (y % block_ == block_ - 1 || y == height_ - 1)
        emitRow(y / block_);
}

void BlockReducer::copyRow(int y, const uchar* px)
{
    auto* out = reinterpret_cast<QRgb*>(image_.scanLine(y));
    if (alpha_)
        for (int x = 0; x < width_; ++x, px += 4)
            out[x] = qRgba(px[0], px[1], px[2], px[3]);
    else
        for (int x = 0; x < width_; ++x, px += 3)
            out[x] = qRgb(px[0], px[1], px[2]);
}

void BlockReducer::emitRow(int oy)
{
    auto* out = reinterpret_cast<QRgb*>(image_.scanLine(oy));
    const int rowsIn = std::min(block_, height_ - oy * block_);
    for (int ox = 0; ox < image_.width(); ++ox) {
        quint32* sum = &sums_[size_t(ox) * 4];
        const quint32 pixels = quint32(std::min(block_, width_ - ox * block_) * rowsIn);
        const quint32 weight = sum[3];
        // A fully transparent block has weight 0 and becomes black instead of dividing by zero;
        // adding half the divisor rounds to nearest.
        const auto channel = [&](int c) { return weight ? (sum[c] + weight / 2) / weight : 0; };
        out[ox] = qRgba(int(channel(0)), int(channel(1)), int(channel(2)),
                        int((weight + pixels / 2) / pixels));
        // The sums start again from zero for the next row of blocks.
        std::fill(sum, sum + 4, 0);
    }
}

QImage fromPasses(uchar* filtered, QSize size, bool alpha, int passes, QSize target)
{
    const int bpp = alpha ? 4 : 3;
    const QSize grid = gridSize(size, passes);
    const Step step = kGridStep[passes - 1];
    const qsizetype gridStride = qsizetype(grid.width()) * bpp;
    thread_local std::vector<uchar> pixels;
    struct Release {
        ~Release()
        {
            if (pixels.capacity() > kKeptGridBytes)
                pixels = {};
        }
    } release;
    pixels.resize(size_t(gridStride * grid.height()));
    std::vector<uchar> zeros;
    uchar* at = filtered;
    for (int p = 0; p < passes; ++p) {
        const QSize s = passSize(p, size);
        const qsizetype stride = qsizetype(s.width()) * bpp;
        // The first row of each pass is filtered against zeros, not against the last row of the
        // pass before.
        zeros.assign(size_t(stride), 0);
        const uchar* prev = zeros.data();
        const Pass& pass = kAdam7[p];
        // Converts picture columns to grid columns: with three passes the step is 4, so the second
        // pass (x0 4, dx 8) fills columns 1, 3, 5 and so on.
        const int gx0 = pass.x0 / step.x, gdx = pass.dx / step.x;
        for (int j = 0; j < s.height(); ++j, at += stride + 1) {
            if (!unfilter(at[0], at + 1, prev, stride, bpp))
                return {};
            prev = at + 1;
            uchar* out = pixels.data() + qsizetype((pass.y0 + j * pass.dy) / step.y) * gridStride;
            if (gdx == 1) {
                std::copy(at + 1, at + 1 + stride, out + qsizetype(gx0) * bpp);
                continue;
            }
            const uchar* in = at + 1;
            for (int i = 0; i < s.width(); ++i, in += bpp)
                std::copy(in, in + bpp, out + qsizetype(gx0 + i * gdx) * bpp);
        }
    }
    // When a smooth reduction follows, the blocks go into a picture this thread keeps.
    thread_local QImage scratch;
    const int block = blockFor(grid, target);
    const QSize blocks((grid.width() + block - 1) / block, (grid.height() + block - 1) / block);
    const bool reduce = target.isValid() && !target.isEmpty() && target != blocks;
    BlockReducer out(grid, alpha, block, reduce ? std::move(scratch) : QImage());
    if (!out.ok())
        return {};
    for (int y = 0; y < grid.height(); ++y)
        out.addRow(y, pixels.data() + y * gridStride);
    QImage image = out.take();
    if (!reduce)
        return image;
    QImage reduced = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The scaled result has its own pixels, so the block picture can serve the next call on this
    // thread.
    if (size_t(image.sizeInBytes()) <= kKeptGridBytes)
        scratch = std::move(image);
    return reduced;
}

} // namespace platform::image::png
