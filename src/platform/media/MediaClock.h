#pragma once

#include <chrono>
#include <mutex>

namespace platform::media {

class AudioOut;

// Output time since the last Reset, in seconds of the filtered timeline. With an audio device
// the samples it has played are the master; without one a wall clock that stops while paused.
class MediaClock {
public:
    void setAudio(const AudioOut* audio) { audio_ = audio; }
    void Reset();
    void SetPaused(bool paused);
    double Now() const;

private:
    using Steady = std::chrono::steady_clock;
    const AudioOut* audio_ = nullptr;
    mutable std::mutex mutex_;
    bool paused_ = true;
    double elapsed_ = 0; // wall seconds counted before the current run
    Steady::time_point runStart_ = Steady::now();
};

} // namespace platform::media
