#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace platform::media {

// The operations windows use on a media player component. Position and Duration are seconds
// of the source file at every playback speed, so a list can compare them whatever the filters.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    // Opens a local file, closing any open one; throws std::runtime_error with a clear message
    // when it cannot. With paused the first frame is shown and playback waits for Play. The
    // open itself always completes before the call returns; block is accepted for callers
    // written against a player that could open in the background.
    virtual void OpenMovie(const QString& path, bool paused, bool block) = 0;
    virtual void CloseMovie() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // Pauses, as the stop of a player component does; the file stays open.
    virtual void Stop() { Pause(); }
    // Shows the next video frame while paused.
    virtual void StepForward() = 0;
    virtual bool IsPlaying() const = 0;
    // Seconds; equal to Duration once the file has played to its end.
    virtual double Position() const = 0;
    virtual void SetPosition(double seconds) = 0;
    // Seconds; 0 when no file is open.
    virtual double Duration() const = 0;
    virtual double Volume() const = 0;
    virtual void SetVolume(double volume) = 0;
    // FFmpeg filter texts ("setpts=0.5*PTS", "atempo=2.0"); they stay across opens.
    virtual QString VideoFilters() const = 0;
    virtual void SetVideoFilters(const QString& filters) = 0;
    virtual QString AudioFilters() const = 0;
    virtual void SetAudioFilters(const QString& filters) = 0;
    // "name=value" demuxer options for the next open; emptied by every open.
    virtual QStringList& Options() = 0;
    // The newest video frame shown; null when none.
    virtual QImage Frame() const = 0;
};

} // namespace platform::media
