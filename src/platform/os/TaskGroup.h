#pragma once

// Tasks run side by side on Qt's global thread pool and waited for together. The waiting thread
// runs tasks still queued itself, so a group waited for on a pool thread cannot wait forever for
// a pool that is all busy.

#include <functional>
#include <memory>

namespace platform::os {

class TaskGroup {
public:
    TaskGroup();
    ~TaskGroup(); // waits for the tasks started
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    void start(std::function<void()> task);
    // Returns once every task started has ended; then rethrows the first exception a task threw.
    void wait();

    // Calls f(i) for each i in [0, count) on the pool and returns when all are done.
    static void forEach(int count, const std::function<void(int)>& f);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace platform::os
