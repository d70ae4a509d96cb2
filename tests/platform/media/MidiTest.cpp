/*
 * Checks the MIDI helpers on bytes in memory, then plays real files through the engine. The
 * expected lengths are worked out by hand from ticks and tempo. The playback test uses the files
 * made by media() and follows one engine from opening through pause and resume to its natural end
 * and closing.
 */
#include "MediaFixtures.h"

#include "platform/media/MediaEngine.h"
#include "platform/media/MidiLength.h"
#include "platform/media/MidiPlayback.h"

#include <QTest>

#include <gtest/gtest.h>

using platform::media::MediaEngine;

TEST(MidiTest, RmidUnwrapGivesTheStandardMidiFile)
{
    const QByteArray midi = mediatest::smf(191); // odd length: the RIFF chunk is padded
    EXPECT_EQ(platform::media::unwrapRmid(mediatest::rmid(midi)), midi);
    EXPECT_EQ(platform::media::unwrapRmid(midi), midi);
    // The RIFF size of 4 covers just the form name, so there is no data chunk to unwrap.
    EXPECT_TRUE(platform::media::unwrapRmid(QByteArray("RIFF\x04\0\0\0RMID", 12)).isEmpty());
}

TEST(MidiTest, LengthFollowsTempoChangesAndTheLastEventOfAnyTrack)
{
    using platform::media::midiSeconds;
    EXPECT_DOUBLE_EQ(midiSeconds(mediatest::smf(192)), 1.0); // two beats at 120 bpm
    // Format 1: a tempo track halving the speed after one beat, a note track of four beats
    // written with running status.
    const QByteArray tempo = QByteArray::fromHex("00ff510307a120"
                                                 "60ff51030f4240"
                                                 "00ff2f00");
    // The second note has no status byte and reuses 90. The deltas are 0, 0x60 = 96 and 82 20 = 2
    // * 128 + 32 = 288, so the last event falls at 384 ticks, four beats, well after the tempo
    // track has ended.
    const QByteArray notes = QByteArray::fromHex("00903c64"
                                                 "60"
                                                 "3e64"
                                                 "8220803c00"
                                                 "00ff2f00");
    auto chunk = [](const QByteArray& t) {
        QByteArray size(4, 0);
        for (int i = 0; i < 4; ++i)
            size[i] = char((t.size() >> (8 * (3 - i))) & 0xff);
        return "MTrk" + size + t;
    };
    // The explicit 14 is needed because the header holds zero bytes, at which a plain C string
    // would stop.
    const QByteArray file =
        QByteArray("MThd\0\0\0\x06\0\x01\0\x02\0\x60", 14) + chunk(tempo) + chunk(notes);
    // One beat at 120 bpm, then three at 60 bpm.
    EXPECT_DOUBLE_EQ(midiSeconds(file), 0.5 + 3.0);
    EXPECT_EQ(midiSeconds("not midi"), 0.0);
    // Twenty bytes end inside the track's header: 14 of file header and 6 of the next 8.
    EXPECT_EQ(midiSeconds(mediatest::smf(192).left(20)), 0.0);
}

TEST(MidiTest, MidAndRmiOpenAndPlay)
{
    const auto& m = mediatest::media();
    for (const QString& path : {m.midi, m.rmi}) {
        SCOPED_TRACE(path.toStdString());
        MediaEngine e;
        e.OpenMovie(path, false, true);
        EXPECT_TRUE(e.IsPlaying());
        EXPECT_DOUBLE_EQ(e.Duration(), 1.0);
        e.SetVolume(0.25);
        EXPECT_TRUE(QTest::qWaitFor([&] { return e.Position() > 0.05; }, 5000));
        e.Pause();
        EXPECT_FALSE(e.IsPlaying());
        e.Play();
        EXPECT_TRUE(e.IsPlaying());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !e.IsPlaying(); }, 30000));
        // Reaching the end leaves the position there instead of rewinding it.
        EXPECT_EQ(e.Position(), e.Duration());
        e.CloseMovie();
        EXPECT_FALSE(e.IsPlaying());
        EXPECT_EQ(e.Duration(), 0.0);
    }
}
