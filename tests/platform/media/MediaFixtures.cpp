/*
 * Builds the sample sound, video and MIDI files that the media tests open, and reads facts back
 * from files through the ffmpeg tools. Everything is written to one temporary folder, which
 * media() fills on its first call and later calls share; makeMedia also works before that, because
 * the folder appears on first use. The MIDI bytes are assembled by hand: smf gives the plain file
 * and rmid wraps it. A failed ffmpeg run or write is recorded as a test failure, but the path is
 * still returned.
 */
#include "MediaFixtures.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mediatest {

namespace {

// The static object lives until the program ends and then deletes the folder with its contents, so
// returned paths hold for the whole run.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * (3 - i))) & 0xff);
    return b;
}

// Seven bits go in each byte, highest group first, and all but the last byte have the top bit set.
// For 192 the loop starts with 40 and puts 81 before it; 0 gives a single zero byte.
QByteArray varLen(quint32 v)
{
    QByteArray b(1, char(v & 0x7f));
    while (v >>= 7)
        b.prepend(char(0x80 | (v & 0x7f)));
    return b;
}

QString write(const QString& name, const QByteArray& bytes)
{
    const QString path = folder().filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

} // namespace

void useDummyAudio()
{
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
}

QString makeMedia(const QString& name, const QStringList& args)
{
    const QString path = folder().filePath(name);
    QByteArray out;
    const int rc = qmtest::runProgram(
        "ffmpeg", QStringList{"-v", "error", "-y"} + args + QStringList{path}, &out);
    EXPECT_EQ(rc, 0) << "ffmpeg failed for " << name.toStdString() << ": " << out.toStdString();
    return path;
}

double probeDuration(const QString& path)
{
    QByteArray out;
    qmtest::runProgram("ffprobe",
                       {"-v", "error", "-show_entries", "format=duration", "-of",
                        "default=noprint_wrappers=1:nokey=1", path},
                       &out);
    return out.trimmed().toDouble();
}

QByteArray firstFrameBgra(const QString& path)
{
    QByteArray out;
    qmtest::runProgram(
        "ffmpeg",
        {"-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgra", "-"},
        &out);
    return out;
}

QByteArray smf(int ticks)
{
    QByteArray track;
    track += QByteArray::fromHex("00903c64");
    track += varLen(quint32(ticks));
    track += QByteArray::fromHex("803c00");
    track += QByteArray::fromHex("00ff2f00");
    // Format 0, one track, 0x60 = 96 ticks per beat. No tempo event is written, so the MIDI
    // default of 120 bpm applies and 192 ticks last 1 s.
    QByteArray file = "MThd" + be32(6) + QByteArray::fromHex("000000010060");
    file += "MTrk" + be32(quint32(track.size())) + track;
    return file;
}

QByteArray rmid(const QByteArray& midi)
{
    QByteArray data = "data" + le32(quint32(midi.size())) + midi;
    // RIFF chunks start at even offsets. The pad byte is left out of the data chunk's own size but
    // counted in the outer one: 35 bytes of MIDI give sizes 35 and 4 + 8 + 35 + 1 = 48.
    if (midi.size() % 2)
        data += char(0);
    return "RIFF" + le32(quint32(4 + data.size())) + "RMID" + data;
}

const Media& media()
{
    static const Media m = [] {
        useDummyAudio();
        Media r;
        r.folder = folder().path();
        const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2"};
        const QStringList tone{"-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=48000:duration=2"};
        r.video = makeMedia("video.mp4", picture + tone +
                                             QStringList{"-c:v", "mpeg4", "-g", "10", "-q:v", "4",
                                                         "-c:a", "aac", "-shortest"});
        r.silent = makeMedia("silent.mp4", picture + QStringList{"-c:v", "mpeg4", "-g", "10"});
        r.wav = makeMedia("tone.wav", tone);
        r.shortWav =
            makeMedia("short.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5"});
        r.midi = write("note.mid", smf(192));
        r.rmi = write("note.rmi", rmid(smf(192)));
        return r;
    }();
    return m;
}

} // namespace mediatest
