// Tasks run side by side on Qt's pool and waited for together.

#include "platform/os/TaskGroup.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using platform::os::TaskGroup;

TEST(TaskGroup, EveryTaskHasRunWhenWaitReturns)
{
    std::vector<std::atomic<int>> runs(200);
    TaskGroup::forEach(200, [&runs](int i) { ++runs[size_t(i)]; });
    for (const auto& r : runs)
        EXPECT_EQ(r.load(), 1);

    std::atomic<int> later = 0;
    {
        TaskGroup group;
        for (int i = 0; i < 50; ++i)
            group.start([&later] { ++later; });
    } // the group waits as it goes
    EXPECT_EQ(later.load(), 50);
}

TEST(TaskGroup, WaitRethrowsTheFirstFailureAfterTheOthersEnded)
{
    std::atomic<int> ran = 0;
    TaskGroup group;
    for (int i = 0; i < 20; ++i)
        group.start([&ran, i] {
            ++ran;
            if (i == 7)
                throw std::runtime_error("task 7 failed");
        });
    EXPECT_THROW(group.wait(), std::runtime_error);
    EXPECT_EQ(ran.load(), 20);
    EXPECT_NO_THROW(group.wait()) << "a failure is reported once";
}

// A group waited for on the pool's only thread runs its own tasks instead of waiting for a
// thread that will never come.
TEST(TaskGroup, WaitingOnABusyPoolDoesNotHang)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    std::atomic<int> inner = 0;
    pool->start([&inner] { TaskGroup::forEach(10, [&inner](int) { ++inner; }); });
    const bool ended = pool->waitForDone(60000);
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(ended);
    EXPECT_EQ(inner.load(), 10);
}
