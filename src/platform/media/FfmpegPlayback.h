#pragma once

#include "platform/media/AudioOut.h"
#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/MediaClock.h"
#include "platform/media/Playback.h"
#include "platform/media/Resampler.h"
#include "platform/media/VideoFrames.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::media {

struct PlaybackSettings {
    std::string videoFilters;
    std::string audioFilters;
    double volume = 1.0;
    bool paused = false;
    AudioOut::Tap tap;
};

// Music and video through FFmpeg. A demux thread reads, decodes and filters ahead into a short
// video queue and the audio device's buffer; a present thread shows each video frame when the
// clock reaches it. Seeks and filter changes restart both at a source position.
class FfmpegPlayback : public Playback {
public:
    FfmpegPlayback(const QString& path, const QStringList& options, PlaybackSettings settings,
                   Hooks hooks);
    ~FfmpegPlayback() override;

    void play() override;
    void pause() override;
    void step() override;
    bool playing() const override;
    double position() const override;
    void seek(double seconds) override;
    double duration() const override { return demux_.duration(); }
    void setVolume(double volume) override;
    void setFilters(const std::string& video, const std::string& audio) override;
    QImage frame() const override { return latest_.get(); }

private:
    struct VideoItem {
        QImage image;
        double at;     // output seconds since the restart
        double source; // source seconds
    };
    void demuxLoop();
    void presentLoop();
    void restart(double target);
    void decodeVideo(const AVPacket* packet);
    void decodeAudio(const AVPacket* packet);
    void pullVideo();
    void pullAudio();
    void finishInput();
    bool bufferFull() const;
    double seconds(int64_t ts, AVRational tb) const;
    void setPausedLocked(bool paused);

    Demuxer demux_;
    Hooks hooks_;
    std::unique_ptr<AudioOut> audio_;
    std::unique_ptr<Decoder> videoDecoder_;
    std::unique_ptr<Decoder> audioDecoder_;
    std::unique_ptr<FilterGraph> videoGraph_;
    std::unique_ptr<FilterGraph> audioGraph_;
    std::unique_ptr<Resampler> resampler_;
    FrameConverter converter_;
    MediaClock clock_;
    LatestFrame latest_;
    AVFrame* decoded_ = nullptr;
    AVFrame* filtered_ = nullptr;
    // Demux thread only.
    double skipUntil_ = 0;
    double videoOrigin_ = 0;
    bool haveVideoOrigin_ = false;
    double audioSource_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::string videoFilters_;
    std::string audioFilters_;
    bool quit_ = false;
    bool paused_ = false;
    bool ended_ = false;
    bool eof_ = false;
    bool stepped_ = false;
    int steps_ = 0;
    std::optional<double> seekTo_;
    double position_ = 0;
    std::deque<VideoItem> queue_;
    std::thread demuxThread_;
    std::thread presentThread_;
};

} // namespace platform::media
