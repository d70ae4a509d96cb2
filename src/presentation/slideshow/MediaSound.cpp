/*
 * Plays one sound at a time for the runners by passing the SoundPlayer calls on to a media player
 * that it owns. open_ guards each of these calls: after a failed open, play and stop do nothing,
 * isPlaying is false and both times are 0. RunnerCore then sees a silent player and moves on, so
 * no exception from opening a file reaches it.
 */
#include "presentation/slideshow/MediaSound.h"

#include "platform/media/MediaEngine.h"

#include <QLoggingCategory>

#include <cmath>
#include <exception>

namespace presentation::slideshow {

namespace {
Q_LOGGING_CATEGORY(lcShowSound, "qm.presentation.slideshow.sound")

qint64 ms(double seconds)
{
    // The result of llround is unspecified for NaN or infinity, so such a time counts as 0; 2.5 s
    // gives 2500.
    return std::isfinite(seconds) ? qint64(std::llround(seconds * 1000)) : 0;
}
} // namespace

MediaSound::MediaSound() : player_(std::make_unique<platform::media::MediaEngine>()) {}

MediaSound::MediaSound(std::unique_ptr<platform::media::MediaPlayer> player)
    : player_(std::move(player))
{
}

MediaSound::~MediaSound()
{
    if (open_)
        player_->CloseMovie();
}

void MediaSound::open(const QString& path)
{
    if (open_)
        player_->CloseMovie();
    // Lowered before the attempt: if OpenMovie throws, the old movie counts as closed and the
    // destructor doesn't close it again.
    open_ = false;
    lastError_.clear();
    try {
        player_->OpenMovie(path.trimmed(), true, true);
        open_ = true;
    } catch (const std::exception& e) {
        lastError_ = QString::fromUtf8(e.what());
        qCWarning(lcShowSound) << "Sound not played:" << path << lastError_;
    }
}

void MediaSound::play()
{
    if (open_)
        player_->Play();
}

void MediaSound::stop()
{
    if (open_)
        player_->Stop();
}

bool MediaSound::isPlaying() const
{
    return open_ && player_->IsPlaying();
}

qint64 MediaSound::position() const
{
    return open_ ? ms(player_->Position()) : 0;
}

qint64 MediaSound::duration() const
{
    return open_ ? ms(player_->Duration()) : 0;
}

} // namespace presentation::slideshow
