/*
 * Plays a MIDI file through SDL2_mixer, whose single music channel holds the playing and paused
 * state that the methods here ask for. The constructor reads and unwraps the file, opens the sound
 * device, loads the music and starts it unless paused. The length comes from the file's events and
 * the position from a clock that is started and paused together with the music.
 */
#include "platform/media/MidiPlayback.h"

#include "platform/media/MidiLength.h"

#include <QFile>
#include <QFileInfo>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace platform::media {

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

} // namespace

// Walks the RIFF chunks after the 12-byte header until it meets "data". A size larger than what is
// left is cut to the end of the bytes; with no such chunk the result is empty, which the
// constructor then rejects as holding no music.
QByteArray unwrapRmid(const QByteArray& bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "RMID")
        return bytes;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const quint32 size = le32(bytes.constData() + at + 4);
        if (bytes.mid(at, 4) == "data")
            return bytes.mid(at + 8, std::min<qsizetype>(size, bytes.size() - at - 8));
        // Chunks are padded to an even length, so one of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + qsizetype(size) + (size & 1);
    }
    return {};
}

MidiPlayback::MidiPlayback(const QString& path, double volume, bool paused)
{
    const std::string name = path.toStdString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot play \"" + name +
                                 "\": " + file.errorString().toStdString());
    data_ = unwrapRmid(file.readAll());
    if (!data_.startsWith("MThd"))
        throw std::runtime_error("Cannot play \"" + name + "\": it holds no MIDI music.");
    // Without the sound font the mixer would load the music and play nothing.
    if (!QFileInfo::exists(QString::fromLatin1(kSoundFont)))
        throw std::runtime_error("Cannot play \"" + name +
                                 "\": MIDI music needs the General MIDI sound font " + kSoundFont +
                                 " (package fluid-soundfont-gm), which is not installed.");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw std::runtime_error(std::string("No sound output: ") + SDL_GetError());
    Mix_SetSoundFonts(kSoundFont);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        // The text is copied before the clean-up calls, which could replace it. The destructor
        // does not run when a constructor throws, so what was opened so far is closed here.
        const std::string error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("No sound output: " + error);
    }
    // The mixer gets a pointer into data_, not a copy, so data_ must stay unchanged until the
    // music is freed. The last argument makes the mixer release the SDL stream itself.
    music_ =
        Mix_LoadMUSType_RW(SDL_RWFromConstMem(data_.constData(), int(data_.size())), MUS_MID, 1);
    if (!music_) {
        const std::string error = Mix_GetError();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("Cannot play \"" + name + "\": " + error);
    }
    duration_ = midiSeconds(data_);
    setVolume(volume);
    clock_.Reset();
    if (!paused)
        play();
}

MidiPlayback::~MidiPlayback()
{
    Mix_HaltMusic();
    Mix_FreeMusic(music_);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MidiPlayback::play()
{
    // Paused music still counts as playing to the mixer, so this branch is taken for the first
    // start and after the end, when the piece begins again with the clock at zero. Otherwise the
    // music is paused or running and is just resumed.
    if (!started_ || !Mix_PlayingMusic()) {
        if (Mix_PlayMusic(music_, 0) != 0)
            throw std::runtime_error(std::string("Cannot play the MIDI music: ") + Mix_GetError());
        started_ = true;
        clock_.Reset();
    } else {
        Mix_ResumeMusic();
    }
    clock_.SetPaused(false);
}

void MidiPlayback::pause()
{
    Mix_PauseMusic();
    clock_.SetPaused(true);
}

bool MidiPlayback::playing() const
{
    return Mix_PlayingMusic() && !Mix_PausedMusic();
}

double MidiPlayback::position() const
{
    // Once the music has ended the clock no longer matters: the position is the full length, as
    // MediaPlayer promises.
    if (started_ && !Mix_PlayingMusic() && duration_ > 0)
        return duration_;
    return duration_ > 0 ? std::min(clock_.Now(), duration_) : clock_.Now();
}

void MidiPlayback::setVolume(double volume)
{
    // Rounded to the mixer's steps of 0 to 128: 0.7 gives 89.6 + 0.5, cut to 90.
    Mix_VolumeMusic(int(volume * MIX_MAX_VOLUME + 0.5));
}

} // namespace platform::media
