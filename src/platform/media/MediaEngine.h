#pragma once

#include "platform/media/AudioOut.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/Playback.h"

#include <QObject>

#include <atomic>
#include <memory>

namespace platform::media {

class VideoSink;

// The media player: FFmpeg for music and video, SDL2_mixer for .mid and .rmi. Lives on the UI
// thread; its playback threads reach it only through queued signals.
class MediaEngine : public QObject, public MediaPlayer {
    Q_OBJECT
public:
    explicit MediaEngine(QObject* parent = nullptr);
    ~MediaEngine() override;

    void OpenMovie(const QString& path, bool paused, bool block) override;
    void CloseMovie() override;
    void Play() override;
    void Pause() override;
    void StepForward() override;
    bool IsPlaying() const override;
    double Position() const override;
    void SetPosition(double seconds) override;
    double Duration() const override;
    double Volume() const override { return volume_; }
    void SetVolume(double volume) override;
    QString VideoFilters() const override { return videoFilters_; }
    void SetVideoFilters(const QString& filters) override;
    QString AudioFilters() const override { return audioFilters_; }
    void SetAudioFilters(const QString& filters) override;
    QStringList& Options() override { return options_; }
    QImage Frame() const override;

    // The view that shows the pictures; not owned, may be null.
    void SetVideoSink(VideoSink* sink) { sink_ = sink; }
    // Sees the samples the sound device's callback produces (for tests); set before opening.
    void SetAudioTap(AudioOut::Tap tap) { tap_ = std::move(tap); }

signals:
    // A new picture is ready (at most one notice waits at a time).
    void frameReady();
    // The open file has played to its end.
    void ended();

private:
    void applyFilters();
    std::unique_ptr<Playback> playback_;
    VideoSink* sink_ = nullptr;
    AudioOut::Tap tap_;
    QStringList options_;
    QString videoFilters_;
    QString audioFilters_;
    double volume_ = 1.0;
    quint64 openCount_ = 0;
    std::shared_ptr<std::atomic<bool>> framePending_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace platform::media
