/*
 * Lends blocks of memory to QImages and takes them back for reuse. take() pairs each block with a
 * Lease, which QImage passes to giveBack() when the last copy goes; keep() then stores or frees
 * the block. One lock guards the free list and the closed flag, as pictures may be dropped on
 * another thread.
 */
#include "presentation/filters/PicturePool.h"

#include <algorithm>
#include <cstdlib>
#include <sys/mman.h>

namespace presentation::filters {

namespace {

// The picture on screen is held while the next is drawn, and kernels work in a picture or two
// of their own.
constexpr size_t kKept = 4;
constexpr size_t kHugePage = size_t(2) << 20;

} // namespace

struct PicturePool::Lease {
    std::shared_ptr<PicturePool> pool;
    Block block;
};

std::shared_ptr<PicturePool> PicturePool::create()
{
    return std::shared_ptr<PicturePool>(new PicturePool());
}

PicturePool::~PicturePool()
{
    for (const Block& b : free_)
        std::free(b.bits);
}

QImage PicturePool::take(QSize size)
{
    const qsizetype bytesPerLine = qsizetype(std::max(0, size.width())) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(std::max(0, size.height()));
    if (bytes == 0)
        return QImage();
    Block block{nullptr, bytes};
    {
        const std::lock_guard guard(lock_);
        // Blocks match by bytes, not shape: 300 x 200 and 200 x 300 both need 240,000. The newest
        // is tried first.
        const auto found = std::find_if(free_.rbegin(), free_.rend(),
                                        [&](const Block& b) { return b.bytes == bytes; });
        if (found != free_.rend()) {
            block = *found;
            // A reverse iterator's base() is one element further on, hence the next().
            free_.erase(std::next(found).base());
        }
    }
    if (!block.bits) {
        // Large blocks as huge pages: a 24-megapixel result then faults 50 times, not 24,000.
        const size_t align = bytes >= 4 * kHugePage ? kHugePage : 64;
        // The size is rounded up to a multiple of the alignment: 100 bytes become 128.
        block.bits = std::aligned_alloc(align, (bytes + align - 1) / align * align);
        if (!block.bits)
            return QImage();
        if (align == kHugePage)
            madvise(block.bits, bytes, MADV_HUGEPAGE); // only a hint
    }
    auto* lease = new Lease{shared_from_this(), block};
    return QImage(static_cast<uchar*>(block.bits), size.width(), size.height(), bytesPerLine,
                  QImage::Format_ARGB32_Premultiplied, &PicturePool::giveBack, lease);
}

void PicturePool::giveBack(void* lease)
{
    // The lease keeps the pool alive until keep() has released the lock; dropping it sooner could
    // destroy the pool in use.
    std::unique_ptr<Lease> l(static_cast<Lease*>(lease));
    l->pool->keep(l->block);
}

void PicturePool::close()
{
    const std::lock_guard guard(lock_);
    closed_ = true;
    for (const Block& b : free_)
        std::free(b.bits);
    free_.clear();
}

void PicturePool::keep(Block block)
{
    const std::lock_guard guard(lock_);
    if (closed_) {
        std::free(block.bits);
        return;
    }
    free_.push_back(block);
    if (free_.size() > kKept) {
        std::free(free_.front().bits);
        free_.erase(free_.begin());
    }
}

} // namespace presentation::filters
