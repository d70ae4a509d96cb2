/*
 * Opens one media file at a time and passes the player's calls to the playback object chosen by
 * its suffix. Volume and filter texts are also kept here, so they outlast a file and are there for
 * the next open. Playback threads call hooks that post lambdas to the engine's thread, which hands
 * the picture to the sink and emits the signals. With nothing open, transport calls do nothing and
 * queries give zero, false or a null image.
 */
#include "platform/media/MediaEngine.h"

#include "platform/media/FfmpegPlayback.h"
#include "platform/media/MidiPlayback.h"
#include "platform/media/VideoFrames.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace platform::media {

MediaEngine::MediaEngine(QObject* parent) : QObject(parent) {}

MediaEngine::~MediaEngine()
{
    CloseMovie();
}

void MediaEngine::OpenMovie(const QString& path, bool paused, bool /*block*/)
{
    CloseMovie();
    // The last file's picture must not stay on screen under music or a file that fails.
    if (sink_)
        sink_->ShowFrame(QImage());
    // Taken out before anything can throw, so a failed open, or a MIDI file that has no use for
    // them, empties the options too.
    const QStringList options = std::exchange(options_, {});
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"mid" || suffix == u"rmi") {
        playback_ = std::make_unique<MidiPlayback>(path, volume_, paused);
        return;
    }
    // A posted lambda runs only if its id is still the current count. On a new engine the close
    // above makes it 1 and this open 2; the next close makes it 3, so notices still queued with 2
    // are dropped.
    const quint64 id = ++openCount_;
    QPointer<MediaEngine> self(this);
    auto pending = framePending_;
    Playback::Hooks hooks;
    hooks.frameReady = [self, pending, id] {
        // A notice is already waiting, and it will fetch the newest picture when it runs, so a
        // second one would add nothing.
        if (pending->exchange(true))
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, pending, id] {
                // Cleared before the picture is fetched, so one that arrives during ShowFrame
                // posts its own notice.
                pending->store(false);
                if (!self || self->openCount_ != id || !self->playback_)
                    return;
                if (self->sink_)
                    self->sink_->ShowFrame(self->playback_->frame());
                emit self->frameReady();
            },
            Qt::QueuedConnection);
    };
    hooks.ended = [self, id] {
        QMetaObject::invokeMethod(
            self.data(),
            [self, id] {
                if (self && self->openCount_ == id && self->playback_)
                    emit self->ended();
            },
            Qt::QueuedConnection);
    };
    PlaybackSettings settings{videoFilters_.toStdString(), audioFilters_.toStdString(), volume_,
                              paused, tap_};
    playback_ =
        std::make_unique<FfmpegPlayback>(path, options, std::move(settings), std::move(hooks));
}

void MediaEngine::CloseMovie()
{
    ++openCount_;
    playback_.reset(); // joins the playback threads
    framePending_->store(false);
}

void MediaEngine::Play()
{
    if (playback_)
        playback_->play();
}

void MediaEngine::Pause()
{
    if (playback_)
        playback_->pause();
}

void MediaEngine::StepForward()
{
    if (playback_)
        playback_->step();
}

bool MediaEngine::IsPlaying() const
{
    return playback_ && playback_->playing();
}

double MediaEngine::Position() const
{
    return playback_ ? playback_->position() : 0.0;
}

void MediaEngine::SetPosition(double seconds)
{
    if (playback_)
        playback_->seek(seconds);
}

double MediaEngine::Duration() const
{
    return playback_ ? playback_->duration() : 0.0;
}

void MediaEngine::SetVolume(double volume)
{
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (playback_)
        playback_->setVolume(volume_);
}

void MediaEngine::SetVideoFilters(const QString& filters)
{
    videoFilters_ = filters;
    applyFilters();
}

void MediaEngine::SetAudioFilters(const QString& filters)
{
    audioFilters_ = filters;
    applyFilters();
}

void MediaEngine::applyFilters()
{
    if (playback_)
        playback_->setFilters(videoFilters_.toStdString(), audioFilters_.toStdString());
}

QImage MediaEngine::Frame() const
{
    return playback_ ? playback_->frame() : QImage();
}

} // namespace platform::media
