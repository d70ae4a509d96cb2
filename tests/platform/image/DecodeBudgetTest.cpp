/*
 * Checks how a fixed number of bytes is shared out between threads: reserve blocks until the
 * amount can be granted, and the Share it returns gives the bytes back on release or when it is
 * destroyed. The tests park threads inside reserve, poll waiting() until they are known to be in
 * line, and only then free room or cancel. That makes the order of arrival certain instead of
 * leaving it to the scheduler.
 */
#include "platform/image/DecodeBudget.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using platform::image::DecodeBudget;

namespace {

// Waits (bounded) until count callers are waiting for room.
bool waitForWaiters(const DecodeBudget& budget, int count)
{
    // Gives up after 1000 sleeps of 5 ms, about five seconds, so a broken budget fails the test
    // instead of hanging it here.
    for (int i = 0; i < 1000 && budget.waiting() < count; ++i)
        QThread::msleep(5);
    return budget.waiting() == count;
}

} // namespace

TEST(DecodeBudget, SharesThatFitAreGrantedAtOnceAndGivenBack)
{
    DecodeBudget budget(100);
    {
        DecodeBudget::Share a = budget.reserve(60, {});
        DecodeBudget::Share b = budget.reserve(40, {});
        DecodeBudget::Share none = budget.reserve(0, {}); // nothing to hold: never waits
        EXPECT_TRUE(a && b && none);
        EXPECT_EQ(budget.heldBytes(), 100);
        a.release();
        EXPECT_EQ(budget.heldBytes(), 40);
    }
    // Share a was released by hand and is then destroyed as well. Its 60 bytes must be returned
    // once only, or the count would end at -60.
    EXPECT_EQ(budget.heldBytes(), 0);
    EXPECT_EQ(budget.peakBytes(), 100);
    // The empty share does not count as a holder, so the peak is two and not three.
    EXPECT_EQ(budget.peakHolders(), 2);
}

TEST(DecodeBudget, WaitersAreServedInOrderAndALargeOneRunsAlone)
{
    DecodeBudget budget(100);
    DecodeBudget::Share first = budget.reserve(70, {});
    std::vector<int> order;
    std::mutex orderMutex;
    // 500 is more than the whole budget: it waits for everything before it, then runs alone.
    std::thread large([&] {
        DecodeBudget::Share s = budget.reserve(500, {});
        std::lock_guard lock(orderMutex);
        order.push_back(500);
        // The oversized request is booked as the whole budget, 100, and not as the 500 it asked
        // for.
        EXPECT_EQ(budget.heldBytes(), 100);
    });
    ASSERT_TRUE(waitForWaiters(budget, 1));
    // 20 would fit beside the first share, but the large one came first.
    std::thread small([&] {
        DecodeBudget::Share s = budget.reserve(20, {});
        // The entry is added while the share is still held, so the order of the list is the order
        // of granting.
        std::lock_guard lock(orderMutex);
        order.push_back(20);
    });
    ASSERT_TRUE(waitForWaiters(budget, 2));
    first.release();
    large.join();
    small.join();
    EXPECT_EQ(order, (std::vector<int>{500, 20}));
    EXPECT_EQ(budget.peakHolders(), 1);
    EXPECT_EQ(budget.heldBytes(), 0);
}

TEST(DecodeBudget, AbandonedWaitersLeaveTheLineAndTakeNothing)
{
    DecodeBudget budget(100);
    DecodeBudget::Share held = budget.reserve(100, {});
    std::atomic<bool> cancelled{false};
    std::atomic<int> granted{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (budget.reserve(30, [&] { return cancelled.load(); }))
                ++granted;
        });
    ASSERT_TRUE(waitForWaiters(budget, 4));
    cancelled = true;
    // The flag is set before the wake-up, so a woken waiter that asks again already finds it true.
    budget.wakeWaiters();
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(granted.load(), 0);
    EXPECT_EQ(budget.waiting(), 0);
    EXPECT_EQ(budget.heldBytes(), 100);
    held.release();
    EXPECT_TRUE(budget.reserve(100, {})) << "nothing was leaked by those who gave up";
}
