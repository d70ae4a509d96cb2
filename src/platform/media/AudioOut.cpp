/*
 * Plays queued float samples through SDL. push() adds chunks, and SDL's audio thread takes them
 * out through callback() and fill(). mutex_ guards the queue, the pause flag and the tap, while
 * the volume, played count and source time are atomics readable without it. Chunk sizes and
 * offsets count samples; the other counts are frames, one sample per channel.
 */
#include "platform/media/AudioOut.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace platform::media {

AudioOut::AudioOut()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw std::runtime_error(std::string("No sound output: ") + SDL_GetError());
    SDL_AudioSpec want{};
    want.freq = rate_;
    want.format = AUDIO_F32SYS;
    want.channels = Uint8(channels_);
    want.samples = 1024;
    want.callback = &AudioOut::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // With no changes allowed, SDL converts for the device itself, so callback() can rely on the
    // requested format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("No sound output: " + error);
    }
    // The callback starts running now, but paused_ is still true, so it delivers silence until
    // setPaused(false).
    SDL_PauseAudioDevice(device_, 0);
}

AudioOut::~AudioOut()
{
    SDL_CloseAudioDevice(device_); // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOut::push(std::vector<float> samples, double sourceTime)
{
    std::lock_guard lock(mutex_);
    // The samples must form whole frames, because fill() advances by frames.
    bufferedFrames_ += samples.size() / channels_;
    chunks_.push_back({std::move(samples), 0, sourceTime});
}

double AudioOut::bufferedSeconds() const
{
    std::lock_guard lock(mutex_);
    return double(bufferedFrames_) / rate_;
}

void AudioOut::clear()
{
    std::lock_guard lock(mutex_);
    chunks_.clear();
    bufferedFrames_ = 0;
    played_ = 0;
    sourceTime_ = -1;
}

void AudioOut::setPaused(bool paused)
{
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

void AudioOut::setTap(Tap tap)
{
    // fill() calls the tap under this same lock, so the old tap is no longer running once this
    // returns. A tap must not call methods that take the lock, such as push() or clear().
    std::lock_guard lock(mutex_);
    tap_ = std::move(tap);
}

void AudioOut::callback(void* self, uint8_t* stream, int bytes)
{
    auto* out = reinterpret_cast<float*>(stream);
    auto* me = static_cast<AudioOut*>(self);
    me->fill(out, bytes / int(sizeof(float)) / me->channels_);
}

void AudioOut::fill(float* out, int frames)
{
    std::memset(out, 0, size_t(frames) * channels_ * sizeof(float));
    std::lock_guard lock(mutex_);
    if (paused_)
        return;
    int done = 0;
    while (done < frames && !chunks_.empty()) {
        Chunk& chunk = chunks_.front();
        const size_t left = (chunk.samples.size() - chunk.offset) / channels_;
        // With 1024 frames wanted and chunks of 600 and 1000 queued, 600 and then 424 are taken.
        // The second chunk is left at offset 848, with 576 frames still buffered.
        const size_t take = std::min<size_t>(left, size_t(frames - done));
        std::memcpy(out + size_t(done) * channels_, chunk.samples.data() + chunk.offset,
                    take * channels_ * sizeof(float));
        sourceTime_ = chunk.sourceTime;
        chunk.offset += take * channels_;
        done += int(take);
        bufferedFrames_ -= take;
        if (chunk.offset >= chunk.samples.size())
            chunks_.pop_front();
    }
    const float volume = volume_;
    for (int i = 0; i < done * channels_; ++i)
        out[i] *= volume;
    // Silence is not counted, so the clock stands still while paused or when the queue runs dry.
    played_ += done;
    if (tap_ && done > 0)
        tap_(out, done, channels_);
}

} // namespace platform::media
