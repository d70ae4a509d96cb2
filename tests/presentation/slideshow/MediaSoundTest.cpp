// The runners' music on the real media player with SDL's dummy sound driver.

#include "presentation/slideshow/MediaSound.h"

#include "MediaFixtures.h"

#include <QTest>

#include <gtest/gtest.h>

using presentation::slideshow::MediaSound;

TEST(MediaSound, ASoundPlaysToItsEndWherePositionEqualsDuration)
{
    mediatest::useDummyAudio();
    MediaSound sound;
    sound.open(mediatest::media().wav);
    ASSERT_TRUE(sound.lastError().isEmpty()) << sound.lastError().toStdString();
    EXPECT_NEAR(double(sound.duration()), 2000.0, 100.0);
    EXPECT_FALSE(sound.isPlaying());
    sound.play();
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sound.isPlaying(); }, 10000));
    EXPECT_EQ(sound.position(), sound.duration());
}

// A file that cannot be played never plays; the next one still does.
TEST(MediaSound, AFileThatCannotBePlayedDoesNotPlay)
{
    mediatest::useDummyAudio();
    MediaSound sound;
    sound.open(mediatest::media().folder + "/missing.mp3");
    EXPECT_FALSE(sound.lastError().isEmpty());
    sound.play();
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_EQ(sound.duration(), 0);
    sound.open(" " + mediatest::media().shortWav + " "); // trimmed like a stored path
    sound.play();
    EXPECT_TRUE(sound.isPlaying());
    sound.stop();
    EXPECT_FALSE(sound.isPlaying());
}
