#include "presentation/filters/Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace presentation::filters {

namespace {
// Small bands keep threads busy when some rows cost more than others (a swirl's centre).
constexpr int kBandRows = 16;

// The cores this process may run on: more threads than those only wait for one another.
int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return std::max(1, int(std::thread::hardware_concurrency()));
}
} // namespace

RowRunner::RowRunner(int threads) : threads_(threads > 0 ? threads : usableCores()) {}

void RowRunner::run(int rows, const std::function<void(int y0, int y1)>& band) const
{
    if (rows <= 0)
        return;
    const int bands = (rows + kBandRows - 1) / kBandRows;
    const int workers = std::min(threads_, bands);
    if (workers <= 1) {
        band(0, rows);
        return;
    }
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        try {
            for (int b = next++; b < bands; b = next++)
                band(b * kBandRows, std::min(rows, (b + 1) * kBandRows));
        } catch (...) {
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            next = bands;
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    try {
        for (int i = 1; i < workers; ++i)
            pool.emplace_back(work);
    } catch (...) {
        // No thread could start: the calling thread still does every band left.
    }
    work();
    for (auto& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace presentation::filters
