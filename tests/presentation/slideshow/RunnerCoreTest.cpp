/*
 * Steps a slide show by hand, without timers, windows or sound. The caller runs start() once and
 * then tick() whenever the last interval has passed; the returned step names the outgoing and
 * incoming slides, the transition and the next wait, or asks to close. Music and slides are tied
 * together through the player: while a sound is playing the show neither ends nor closes.
 * FakePlayer gives the tests control over that moment.
 */
#include "presentation/slideshow/RunnerCore.h"

#include <gtest/gtest.h>

using namespace presentation::slideshow;

namespace {

// A player whose files last until the test ends them.
class FakePlayer : public SoundPlayer {
public:
    // Opening records the path and stops playback but does not start it, so the core has to call
    // play() itself. The list of opened paths shows which sounds were used, in what order and how
    // often.
    void open(const QString& path) override
    {
        file = path;
        opened << path;
        playing = false;
        pos = 0;
        dur = 1000;
    }
    void play() override { playing = !file.isEmpty(); }
    void stop() override { playing = false; }
    bool isPlaying() const override { return playing; }
    qint64 position() const override { return pos; }
    qint64 duration() const override { return file.isEmpty() ? 0 : dur; }
    // The file plays to its end.
    void finish()
    {
        // Position meets duration at the end, as MediaSound's own test expects of the real player.
        pos = dur;
        playing = false;
    }

    QString file;
    QStringList opened;
    bool playing = false;
    qint64 pos = 0, dur = 0;
};

// Accepts a single name, spelled exactly, so that other names count as unknown transitions.
bool anyFilter(const QString& name)
{
    return name == QLatin1String("FadeTransition");
}

// The default time has a leading space and still counts as five seconds. The paths need not exist,
// since the core hands out slide numbers.
std::vector<ShowSlide> slides(int n, const QString& time = " 5", const QString& effect = {})
{
    std::vector<ShowSlide> list;
    for (int i = 0; i < n; ++i)
        list.push_back({QStringLiteral("/p/%1.jpg").arg(i), time, effect});
    return list;
}

} // namespace

TEST(RunnerCore, ThreeSlidesThenTheLastAgainThenClose)
{
    FakePlayer player;
    RunnerCore core(slides(3), {}, player, anyFilter);
    const RunStep first = core.start();
    EXPECT_EQ(first.incoming, 0);
    // The first wait is the slide's 5 seconds plus 4, later ones the slide's time plus 3, so 9000
    // and then 8000.
    EXPECT_EQ(first.intervalMs, 9000);
    struct Expect {
        int outgoing, incoming, ms;
        bool closing;
    };
    // The last slide is shown a second time, as both outgoing and incoming, with closing() already
    // set; only the tick after that asks to close.
    for (const Expect& e :
         {Expect{0, 1, 8000, false}, Expect{1, 2, 8000, false}, Expect{2, 2, 8000, true}}) {
        const RunStep s = core.tick();
        EXPECT_FALSE(s.close);
        EXPECT_EQ(s.outgoing, e.outgoing);
        EXPECT_EQ(s.incoming, e.incoming);
        EXPECT_EQ(s.intervalMs, e.ms);
        EXPECT_EQ(core.closing(), e.closing);
    }
    EXPECT_TRUE(core.tick().close);
    EXPECT_TRUE(player.opened.isEmpty());
}

TEST(RunnerCore, NoSlidesClosesAfterOneAndThreeSeconds)
{
    FakePlayer player;
    RunnerCore core({}, {}, player, anyFilter);
    EXPECT_EQ(core.start().intervalMs, 1000);
    const RunStep s = core.tick();
    EXPECT_FALSE(s.close);
    EXPECT_EQ(s.incoming, -1);
    EXPECT_EQ(s.intervalMs, 3000);
    EXPECT_TRUE(core.tick().close);
}

TEST(RunnerCore, TimesAndTransitionsOfEachSlide)
{
    struct Case {
        const char* time;
        const char* effect;
        int firstMs, laterMs;
        const char* transition;
    };
    // Text that is no number, an empty time and a negative one count as 0. The large value is held
    // to one day, 86400 seconds, before the 4 or 3 are added. Names are trimmed, and an unknown
    // one gives no transition, not an error.
    const Case cases[] = {
        {" 5", "FadeTransition", 9000, 8000, "FadeTransition"},
        {"", " FadeTransition ", 4000, 3000, "FadeTransition"},
        {"abc", "NoSuchFilter", 4000, 3000, ""},
        {"99999999", "", 86404000, 86403000, ""},
        {"-3", "   ", 4000, 3000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        FakePlayer player;
        RunnerCore core(slides(2, c.time, c.effect), {}, player, anyFilter);
        EXPECT_EQ(core.start().intervalMs, c.firstMs);
        const RunStep s = core.tick();
        EXPECT_EQ(s.intervalMs, c.laterMs);
        EXPECT_EQ(s.transition, c.transition);
    }
}

// While a sound plays the slides go round; when it ends the show runs to its end.
TEST(RunnerCore, ALongSoundKeepsTheSlidesGoingRound)
{
    FakePlayer player;
    RunnerCore core(slides(2), {"/m/long.mp3"}, player, anyFilter);
    core.start();
    EXPECT_EQ(core.tick().incoming, 1);
    EXPECT_EQ(player.opened, QStringList{"/m/long.mp3"});
    // With music playing, the step after the last slide is slide 0 and not a repeat of the last,
    // and closing() stays false however many rounds are made.
    for (int expected : {0, 1, 0, 1}) {
        const RunStep s = core.tick();
        EXPECT_EQ(s.incoming, expected);
        EXPECT_FALSE(core.closing());
    }
    player.finish();
    const RunStep last = core.tick(); // at the last slide with no music: shown again
    EXPECT_EQ(last.incoming, 1);
    EXPECT_TRUE(core.closing());
    EXPECT_TRUE(core.tick().close);
    EXPECT_EQ(player.opened.size(), 1); // each sound once
}

TEST(RunnerCore, SoundsPlayInTurnEachOnce)
{
    FakePlayer player;
    RunnerCore core(slides(3), {"/m/a.mp3", "/m/b.wav"}, player, anyFilter);
    core.start();
    core.tick();
    EXPECT_EQ(player.opened, QStringList{"/m/a.mp3"});
    core.tick();
    // The next sound is opened by the tick that finds the player stopped, not at the moment the
    // first one ends.
    player.finish();
    core.tick();
    EXPECT_EQ(player.opened, (QStringList{"/m/a.mp3", "/m/b.wav"}));
    EXPECT_TRUE(player.isPlaying());
    player.finish();
    core.tick();
    // Further ticks after the second sound must not start the list again.
    core.tick();
    EXPECT_EQ(player.opened.size(), 2);
}

// The exit button ends the show at the next tick, or once the music has ended.
TEST(RunnerCore, ClosingWaitsForTheMusic)
{
    FakePlayer player;
    RunnerCore core(slides(4), {"/m/a.mp3"}, player, anyFilter);
    core.start();
    core.tick();
    core.requestClose();
    EXPECT_FALSE(core.tick().close); // still playing
    player.finish();
    // The request skips the slides that are left: the show closes on the first tick without music,
    // although not all four were shown.
    EXPECT_TRUE(core.tick().close);
}

TEST(RunnerCore, TheRegistryKnowsTheTransitions)
{
    // Unlike the test's own filter, the real lookup ignores case.
    EXPECT_TRUE(isKnownTransition("fadetransition"));
    EXPECT_TRUE(isKnownTransition("WiggleTransition"));
    EXPECT_FALSE(isKnownTransition("Wobble"));
    EXPECT_FALSE(isKnownTransition("Invert")); // a filter, but no transition
}
