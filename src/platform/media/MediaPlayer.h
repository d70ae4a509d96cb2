#pragma once

#include <QString>

namespace platform::media {

// The operations windows use on a media player component.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    // Opens a file; throws platform::Error with a clear message when it cannot.
    virtual void OpenMovie(const QString& path, bool loop, bool withAudio) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
};

} // namespace platform::media
