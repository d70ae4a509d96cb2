#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace platform::media {

// An SDL2 audio device fed with interleaved float samples. Its callback applies the volume
// and counts the samples played, which is the player's master clock.
class AudioOut {
public:
    // Called on SDL's audio thread with each buffer the callback produced while playing.
    using Tap = std::function<void(const float* samples, int frames, int channels)>;

    AudioOut(); // throws std::runtime_error when no audio device can be opened
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    int rate() const { return rate_; }
    int channels() const { return channels_; }
    // sourceTime: the source second the chunk belongs to, reported while it plays.
    void push(std::vector<float> samples, double sourceTime);
    double bufferedSeconds() const;
    // Drops what is buffered and restarts the played count.
    void clear();
    void setPaused(bool paused);
    void setVolume(float volume) { volume_ = volume; }
    void setTap(Tap tap);
    double PlayedSeconds() const { return double(played_.load()) / rate_; }
    // Source second of the sample playing; negative before the first.
    double sourceTime() const { return sourceTime_.load(); }

private:
    struct Chunk {
        std::vector<float> samples;
        size_t offset = 0;
        double sourceTime = 0;
    };
    static void callback(void* self, uint8_t* stream, int bytes);
    void fill(float* out, int frames);

    uint32_t device_ = 0;
    int rate_ = 48000;
    int channels_ = 2;
    mutable std::mutex mutex_;
    std::deque<Chunk> chunks_;
    size_t bufferedFrames_ = 0;
    bool paused_ = true;
    Tap tap_;
    std::atomic<float> volume_{1.0f};
    std::atomic<int64_t> played_{0};
    std::atomic<double> sourceTime_{-1};
};

} // namespace platform::media
