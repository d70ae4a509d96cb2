/*
 * Tells how far playback has come, from the sound device if set, otherwise from summed stretches
 * of running wall time.
 */
#include "platform/media/MediaClock.h"

#include "platform/media/AudioOut.h"

namespace platform::media {

void MediaClock::Reset()
{
    std::lock_guard lock(mutex_);
    elapsed_ = 0;
    runStart_ = Steady::now();
}

void MediaClock::SetPaused(bool paused)
{
    std::lock_guard lock(mutex_);
    // A repeated unpause would move runStart_ and lose the time already run.
    if (paused == paused_)
        return;
    if (paused)
        elapsed_ += std::chrono::duration<double>(Steady::now() - runStart_).count();
    else
        runStart_ = Steady::now();
    paused_ = paused;
}

double MediaClock::Now() const
{
    if (audio_)
        return audio_->PlayedSeconds();
    std::lock_guard lock(mutex_);
    if (paused_)
        return elapsed_;
    return elapsed_ + std::chrono::duration<double>(Steady::now() - runStart_).count();
}

} // namespace platform::media
