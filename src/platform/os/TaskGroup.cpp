#include "platform/os/TaskGroup.h"

#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace platform::os {

// Shared with the pool's runnables, which may start after the group has run their task itself.
struct TaskGroup::State {
    std::mutex mutex;
    std::condition_variable allDone;
    std::deque<std::function<void()>> queued;
    int unfinished = 0;
    std::exception_ptr failure;

    // Runs one queued task; false when none is left.
    bool runOne()
    {
        std::function<void()> task;
        {
            const std::lock_guard lock(mutex);
            if (queued.empty())
                return false;
            task = std::move(queued.front());
            queued.pop_front();
        }
        std::exception_ptr thrown;
        try {
            task();
        } catch (...) {
            thrown = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        if (thrown && !failure)
            failure = thrown;
        if (--unfinished == 0)
            allDone.notify_all();
        return true;
    }
};

TaskGroup::TaskGroup() : state_(std::make_shared<State>()) {}

TaskGroup::~TaskGroup()
{
    try {
        wait();
    } catch (...) {
        // A task's failure is reported by wait(); one nobody waited for is dropped with the group.
    }
}

void TaskGroup::start(std::function<void()> task)
{
    {
        const std::lock_guard lock(state_->mutex);
        state_->queued.push_back(std::move(task));
        ++state_->unfinished;
    }
    QThreadPool::globalInstance()->start([state = state_] { state->runOne(); });
}

void TaskGroup::wait()
{
    while (state_->runOne()) {
    }
    std::unique_lock lock(state_->mutex);
    state_->allDone.wait(lock, [this] { return state_->unfinished == 0; });
    if (std::exception_ptr failure = std::exchange(state_->failure, nullptr))
        std::rethrow_exception(failure);
}

void TaskGroup::forEach(int count, const std::function<void(int)>& f)
{
    TaskGroup group;
    for (int i = 0; i < count; ++i)
        group.start([&f, i] { f(i); });
    group.wait();
}

} // namespace platform::os
