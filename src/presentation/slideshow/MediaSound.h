#pragma once

// The runners' music on the program's media player: sound only, a file that cannot be opened
// simply does not play (the next tick tries the next one).

#include "presentation/slideshow/RunnerCore.h"

#include <memory>

namespace platform::media {
class MediaPlayer;
}

namespace presentation::slideshow {

class MediaSound : public SoundPlayer {
public:
    MediaSound();
    explicit MediaSound(std::unique_ptr<platform::media::MediaPlayer> player);
    ~MediaSound() override;

    void open(const QString& path) override;
    void play() override;
    void stop() override;
    bool isPlaying() const override;
    qint64 position() const override; // ms
    qint64 duration() const override; // ms
    // Why the last open failed; empty when it worked.
    const QString& lastError() const { return lastError_; }

private:
    std::unique_ptr<platform::media::MediaPlayer> player_;
    bool open_ = false;
    QString lastError_;
};

} // namespace presentation::slideshow
