#pragma once

#include <QImage>

#include <functional>
#include <string>

namespace platform::media {

// One open file behind the player: FFmpeg for music and video, SDL2_mixer for MIDI.
class Playback {
public:
    // Called from playback threads; the engine turns them into queued signals.
    struct Hooks {
        std::function<void()> frameReady;
        std::function<void()> ended;
    };
    virtual ~Playback() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void step() = 0;
    virtual bool playing() const = 0;
    virtual double position() const = 0;
    virtual void seek(double seconds) = 0;
    virtual double duration() const = 0;
    virtual void setVolume(double volume) = 0;
    virtual void setFilters(const std::string& video, const std::string& audio) = 0;
    virtual QImage frame() const = 0;
};

} // namespace platform::media
