#pragma once

// Row bands of a picture computed on several threads. Kernels compute every output row from
// the input alone, so the result never depends on how many threads ran.

#include <functional>

namespace presentation::filters {

class RowRunner {
public:
    // threads <= 0: one per core this process may run on.
    explicit RowRunner(int threads);
    int threads() const { return threads_; }
    // Calls band(y0, y1) over [0, rows) in bands, on up to threads() threads, and returns when
    // all are done. The first exception thrown by a band is rethrown here.
    void run(int rows, const std::function<void(int y0, int y1)>& band) const;

private:
    int threads_;
};

} // namespace presentation::filters
