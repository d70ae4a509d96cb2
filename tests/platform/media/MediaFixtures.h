#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mediatest {

// Media files made once per test program with the ffmpeg command-line tool.
struct Media {
    QString folder;
    QString video;    // 2 s, 160x120 testsrc at 25 fps with a 440 Hz tone, key frame every 10
    QString silent;   // the same picture without sound
    QString wav;      // 2 s 440 Hz tone
    QString shortWav; // 0.5 s tone
    QString midi;     // one 1 s note
    QString rmi;      // the same wrapped in RIFF "RMID"
};
const Media& media();

// Makes a file with ffmpeg from the given arguments (the output path is added last).
QString makeMedia(const QString& name, const QStringList& args);
// The format duration ffprobe reports, in seconds.
double probeDuration(const QString& path);
// The first video frame as decoded by the ffmpeg tool, as BGRA bytes.
QByteArray firstFrameBgra(const QString& path);
// A Standard MIDI File holding one middle C of ticks length at 96 ticks per beat, 120 bpm.
QByteArray smf(int ticks);
QByteArray rmid(const QByteArray& smf);
// Sets SDL's dummy sound driver unless the environment chose one.
void useDummyAudio();

} // namespace mediatest
