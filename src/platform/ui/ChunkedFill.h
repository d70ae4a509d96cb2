#pragma once

// A long fill of a list (thousands of tiles) in chunks: every interval the window's pending
// paint and timer messages run, but no user input, so the list shows as it grows without the
// user acting on a half-built list. A newer fill of the same list takes over from an older one.

#include <QElapsedTimer>

namespace platform::ui {

class ChunkedFill {
public:
    // `generation` belongs to the list being filled; each fill counts it up. A busy cursor
    // shows for the fill's life.
    explicit ChunkedFill(int& generation, int intervalMs = 30);
    ~ChunkedFill();
    ChunkedFill(const ChunkedFill&) = delete;
    ChunkedFill& operator=(const ChunkedFill&) = delete;

    // Call after each item. Lets pending messages run when the interval has passed; false when
    // a newer fill of the same list started meanwhile and this one must stop.
    [[nodiscard]] bool keepGoing();

private:
    int& generation_;
    const int mine_;
    const int intervalMs_;
    QElapsedTimer sinceLastRound_;
};

} // namespace platform::ui
