#include "MediaFixtures.h"

#include "platform/media/MediaEngine.h"
#include "platform/media/MidiPlayback.h"

#include <QTest>

#include <gtest/gtest.h>

using platform::media::MediaEngine;

TEST(MidiTest, RmidUnwrapGivesTheStandardMidiFile)
{
    const QByteArray midi = mediatest::smf(191); // odd length: the RIFF chunk is padded
    EXPECT_EQ(platform::media::unwrapRmid(mediatest::rmid(midi)), midi);
    EXPECT_EQ(platform::media::unwrapRmid(midi), midi);
    EXPECT_TRUE(platform::media::unwrapRmid(QByteArray("RIFF\x04\0\0\0RMID", 12)).isEmpty());
}

TEST(MidiTest, MidAndRmiOpenAndPlay)
{
    const auto& m = mediatest::media();
    for (const QString& path : {m.midi, m.rmi}) {
        SCOPED_TRACE(path.toStdString());
        MediaEngine e;
        e.OpenMovie(path, false, true);
        EXPECT_TRUE(e.IsPlaying());
        e.SetVolume(0.25);
        EXPECT_TRUE(QTest::qWaitFor([&] { return e.Position() > 0.05; }, 5000));
        e.Pause();
        EXPECT_FALSE(e.IsPlaying());
        e.Play();
        EXPECT_TRUE(e.IsPlaying());
        e.CloseMovie();
        EXPECT_FALSE(e.IsPlaying());
        EXPECT_EQ(e.Duration(), 0.0);
    }
}
