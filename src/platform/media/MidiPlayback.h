#pragma once

#include "platform/media/MediaClock.h"
#include "platform/media/Playback.h"

#include <QByteArray>
#include <QString>

typedef struct _Mix_Music Mix_Music;

namespace platform::media {

// .mid and .rmi through SDL2_mixer's FluidSynth with the General MIDI sound font. The mixer
// can neither change the tempo of MIDI music nor seek it, so filters and seeks are ignored
// and the position is the time played, up to the length the file's events give.
class MidiPlayback : public Playback {
public:
    MidiPlayback(const QString& path, double volume, bool paused);
    ~MidiPlayback() override;

    void play() override;
    void pause() override;
    void step() override {}
    bool playing() const override;
    double position() const override;
    void seek(double) override {}
    double duration() const override { return duration_; }
    void setVolume(double volume) override;
    void setFilters(const std::string&, const std::string&) override {}
    QImage frame() const override { return {}; }

private:
    QByteArray data_; // the unwrapped MIDI bytes the mixer reads from
    Mix_Music* music_ = nullptr;
    MediaClock clock_;
    double duration_ = 0;
    bool started_ = false;
};

// The Standard MIDI File inside a RIFF "RMID" file; the bytes unchanged otherwise.
QByteArray unwrapRmid(const QByteArray& bytes);

} // namespace platform::media
