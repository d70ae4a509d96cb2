/*
 * Tests how a play list moves from entry to entry, how it is filled and emptied, which paths it
 * accepts and how speed changes become filters. A fake player stands in for real media: a test
 * fills the list, opens an entry, sets the player's position by hand and calls advance, one call
 * being one tick. The outcome is read from both sides, from the list's index and current path and
 * from the paths the player was asked to open.
 */
#include "presentation/player/PlayList.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace presentation;

namespace {

// A player whose files are all 10 s long, except those named "bad", which cannot be opened.
struct FakePlayer : platform::media::MediaPlayer {
    // Every path whose opening was tried, failed ones included.
    QStringList opened;
    // The file now open; empty after a failed open or a close, and then Duration is 0 and Play has
    // no effect.
    QString open;
    double position = 0;
    bool playing = false;
    QString video, audio;
    QStringList options;

    void OpenMovie(const QString& path, bool paused, bool) override
    {
        // Options are meant for one file. Any still present when the next one opens would carry
        // over to it, so the fake refuses before it records the path.
        if (!options.isEmpty())
            throw std::logic_error("options not emptied before the open");
        // Recorded ahead of the failure below, which is how "bad" can appear in the expected
        // lists.
        opened << path;
        open.clear();
        position = 0;
        if (path.contains(QLatin1String("bad")))
            throw std::runtime_error("Cannot play");
        open = path;
        playing = !paused;
    }
    void CloseMovie() override { open.clear(), position = 0, playing = false; }
    void Play() override { playing = !open.isEmpty(); }
    void Pause() override { playing = false; }
    void StepForward() override {}
    bool IsPlaying() const override { return playing; }
    double Position() const override { return position; }
    void SetPosition(double s) override { position = s; }
    double Duration() const override { return open.isEmpty() ? 0.0 : 10.0; }
    double Volume() const override { return 1; }
    void SetVolume(double) override {}
    QString VideoFilters() const override { return video; }
    void SetVideoFilters(const QString& f) override
    {
        video = f;
        position = 0; // a filter change that lost the place shows in the tests
    }
    QString AudioFilters() const override { return audio; }
    void SetAudioFilters(const QString& f) override { audio = f; }
    QStringList& Options() override { return options; }
    QImage Frame() const override { return {}; }
};

} // namespace

// Each row starts with its first entry open and then ticks. In the row with "bad", tick one tries
// it and fails, and tick two opens "c" although no file was playing.
TEST(PlayList, AdvanceTable)
{
    struct Case {
        const char* what;
        QStringList entries;
        int ticks;          // ticks, each after the file playing reached the position below
        double endAt;       // seconds of the 10 s file reached before each tick
        QStringList opened; // what the ticks opened, in order
        int finalIndex;
    };
    const Case cases[] = {
        {"one file never advances", {"a"}, 3, 10.0, {}, 0},
        {"three files in order, the last stops", {"a", "b", "c"}, 4, 10.0, {"b", "c"}, 2},
        {"99.5 % counts as the end", {"a", "b"}, 1, 9.95, {"b"}, 1},
        {"short of 99.5 % does not", {"a", "b"}, 3, 9.94, {}, 0},
        {"a failed open moves on at the next tick", {"a", "bad", "c"}, 2, 10.0, {"bad", "c"}, 2},
        {"an empty entry is passed at the next tick", {"a", "", "c"}, 3, 10.0, {"c"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlayer p;
        PlayList list;
        ASSERT_TRUE(replaceEntries(list, c.entries));
        ASSERT_TRUE(openQuietly(p, list.CURRENT_PATh));
        // Forgets the opening of the first entry, so that only what the ticks opened is compared.
        p.opened.clear();
        for (int i = 0; i < c.ticks; ++i) {
            // With no file open the position stays 0, so the list must move on from a failed entry
            // without any end being reached.
            if (!p.open.isEmpty())
                p.position = c.endAt;
            advance(list, p);
        }
        EXPECT_EQ(p.opened, c.opened);
        EXPECT_EQ(list.MPLAY_CTN, c.finalIndex);
    }
}

TEST(PlayList, NoAdvanceBeforeTheEndAndTheNewEntryPlays)
{
    FakePlayer p;
    PlayList list;
    replaceEntries(list, {"a", "b"});
    openQuietly(p, "a");
    p.position = 5;
    EXPECT_FALSE(advance(list, p));
    EXPECT_EQ(list.MPLAY_CTN, 0);
    p.position = 10;
    // An option left over from earlier; advance has to clear it, or OpenMovie throws.
    p.options << "stale=1";
    // When it moves on, advance gives back the path it opened; when it does not, as at 5 of 10
    // seconds above, the result tests as false.
    EXPECT_EQ(advance(list, p), QString("b"));
    EXPECT_EQ(list.CURRENT_PATh, "b");
    EXPECT_TRUE(p.IsPlaying());
}

TEST(PlayList, EmptyingTheEntriesStopsAfterTheCurrentFile)
{
    FakePlayer p;
    PlayList list;
    replaceEntries(list, {"a", "b", "c"});
    openQuietly(p, "a");
    clearEntries(list);
    // Clearing does not bring this down to 0: it is 2, the index of the last of the three entries.
    EXPECT_EQ(list.MEDIA_CTN, 2);
    p.position = 10;
    // Ticking twice gives the list the chance to pass both blanked entries; neither may lead to an
    // open.
    EXPECT_FALSE(advance(list, p));
    EXPECT_FALSE(advance(list, p));
    EXPECT_EQ(p.opened, QStringList{"a"});
}

TEST(PlayList, ReplacingWithNothingEmptiesAndReportsIt)
{
    PlayList list;
    replaceEntries(list, {"a", "b"});
    EXPECT_FALSE(replaceEntries(list, {}));
    // The two slots remain and only their texts are blanked.
    EXPECT_EQ(list.MEDIA_ARR, (QStringList{"", ""}));
    // An index past the end or below zero yields an empty string instead of reading outside the
    // list.
    EXPECT_EQ(entryAt(list, 5), QString());
    EXPECT_EQ(entryAt(list, -1), QString());
}

TEST(PlayList, MoreThanTwoHundredEntriesAllPlay)
{
    QStringList many;
    for (int i = 0; i < 250; ++i)
        many << QString::number(i);
    FakePlayer p;
    PlayList list;
    replaceEntries(list, many);
    openQuietly(p, list.CURRENT_PATh);
    // 249 ticks lead from entry 0 to entry 249; the other 11 show that the list stays on its last
    // entry and does not wrap round.
    for (int i = 0; i < 260; ++i) {
        p.position = 10;
        advance(list, p);
    }
    EXPECT_EQ(list.MPLAY_CTN, 249);
    EXPECT_EQ(p.opened.last(), "249");
}

TEST(PlayList, BlankPathsAreThoseOfSpacesAndControlCharacters)
{
    // One visible character is enough, even after a leading space. The character 0x7f counts as
    // usable too, although it is a control character.
    const std::pair<QString, bool> cases[] = {
        {"", false},      {"   ", false},       {"\t\r\n", false},
        {" a.mp3", true}, {"/m/b c.mp4", true}, {QString(QChar(0x7f)), true},
    };
    for (const auto& [path, usable] : cases)
        EXPECT_EQ(isUsablePath(path), usable) << path.toStdString();
}

TEST(PlayList, SpeedChangesStartFromNormalAndKeepThePlace)
{
    FakePlayer p;
    openQuietly(p, "a");
    struct Step {
        double factor;
        const char* video;
        const char* audio;
    };
    // Repeating a step gives the same filters, 2.0 and not 4.0, because each change replaces the
    // last one. Video times are stretched by the inverse of the audio tempo, 2.0 against 0.5,
    // which keeps picture and sound together.
    const Step steps[] = {{kSlower, "setpts=2.0*PTS", "atempo=0.5"},
                          {kSlower, "setpts=2.0*PTS", "atempo=0.5"},
                          {kFaster, "setpts=0.5*PTS", "atempo=2.0"},
                          {kFaster, "setpts=0.5*PTS", "atempo=2.0"}};
    for (const Step& s : steps) {
        // The fake drops to 0 when its video filters change, so setSpeed must read the position
        // beforehand and set it again afterwards.
        p.position = 4.25;
        setSpeed(p, s.factor);
        EXPECT_EQ(p.video, s.video);
        EXPECT_EQ(p.audio, s.audio);
        EXPECT_DOUBLE_EQ(p.position, 4.25);
    }
    // Normal speed is written with its decimal, "1.0" and not "1".
    EXPECT_EQ(videoSpeedFilter(1.0), "setpts=1.0*PTS");
    EXPECT_EQ(audioSpeedFilter(1.0), "atempo=1.0");
}
