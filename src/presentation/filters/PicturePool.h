#pragma once

// Memory for a filter's output pictures. A picture's memory comes back to the pool when its
// last copy is dropped and goes to the next picture of the same size: the frames of a
// transition then reuse a few blocks instead of faulting in fresh pages for each.

#include <QImage>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace presentation::filters {

class PicturePool : public std::enable_shared_from_this<PicturePool> {
public:
    static std::shared_ptr<PicturePool> create();
    ~PicturePool();
    PicturePool(const PicturePool&) = delete;
    PicturePool& operator=(const PicturePool&) = delete;

    // A new premultiplied picture (its pixels not set), or a null one when memory runs out.
    // The pool lives on while any of its pictures does.
    QImage take(QSize size);
    // Frees the memory kept for later pictures, and from now on the memory of each picture let
    // go of: once its filter is gone, only pictures still held use memory.
    void close();

private:
    PicturePool() = default;
    struct Block {
        void* bits;
        size_t bytes;
    };
    struct Lease;
    static void giveBack(void* lease);
    void keep(Block block);

    std::mutex lock_;
    std::vector<Block> free_; // at most kKept, the newest last
    bool closed_ = false;
};

} // namespace presentation::filters
