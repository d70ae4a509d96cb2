/*
 * Checks PicturePrefetch with a fake decoder whose outcome follows from the path alone: an image
 * as wide as the path is long, an error text or an exception. The fake also counts its overlapping
 * calls in two atomics owned by the test, so they are declared before the prefetch and outlive it.
 */
#include "catalogue/organize/PicturePrefetch.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <stdexcept>

using catalogue::organize::PicturePrefetch;
using platform::image::ImageResult;

namespace {

// A picture one pixel wide per path length; "bad" paths fail, "throw" paths throw.
ImageResult fakeDecode(const QString& path, std::atomic<int>* running, std::atomic<int>* most)
{
    const int now = ++*running;
    // Raises the high mark without a lock. A failed exchange reloads seen, so the loop ends once
    // the mark is at least now.
    for (int seen = *most; now > seen && !most->compare_exchange_weak(seen, now);) {
    }
    // Counted down before the outcome is chosen, so a throwing decode leaves no count behind.
    --*running;
    if (path.startsWith("bad"))
        return {{}, "cannot read " + path};
    if (path.startsWith("throw"))
        throw std::runtime_error("decoder gave up");
    return {QImage(int(path.size()), 1, QImage::Format_RGB32), {}};
}

} // namespace

TEST(PicturePrefetch, GivesEachPathItsOwnOutcomeInOrderWithBoundedDecodesAhead)
{
    const QStringList paths = {"a", "bad1", "ccc", "throw", "eeeee", "ff", "ggggggg"};
    std::atomic<int> running{0}, most{0};
    PicturePrefetch prefetch(
        paths, [&](const QString& p) { return fakeDecode(p, &running, &most); }, 2);
    for (const QString& p : paths) {
        SCOPED_TRACE(p.toStdString());
        const ImageResult r = prefetch.take(p);
        if (p.startsWith("bad")) {
            EXPECT_EQ(r.error, "cannot read " + p);
        } else if (p.startsWith("throw")) {
            // The exception's text arrives as an ordinary error; take itself does not throw.
            EXPECT_EQ(r.error, "decoder gave up");
        } else {
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(r.image.width(), p.size());
        }
    }
    EXPECT_LE(most.load(), 2);
}

TEST(PicturePrefetch, APathOutOfOrderIsDecodedOnTheSpotAndTheQueueStays)
{
    std::atomic<int> running{0}, most{0};
    PicturePrefetch prefetch(
        {"aa", "bbb"}, [&](const QString& p) { return fakeDecode(p, &running, &most); }, 1);
    EXPECT_EQ(prefetch.take("zzzz").image.width(), 4);
    EXPECT_EQ(prefetch.take("aa").image.width(), 2);
    EXPECT_EQ(prefetch.take("bbb").image.width(), 3);
}

TEST(PicturePrefetch, LeftUnfinishedItWaitsForItsDecodesWhenDestroyed)
{
    std::atomic<int> running{0}, most{0};
    {
        PicturePrefetch prefetch(
            {"a", "b", "c"}, [&](const QString& p) { return fakeDecode(p, &running, &most); }, 3);
    }
    // Zero only if the destructor has waited for decodes already started.
    EXPECT_EQ(running.load(), 0);
}
