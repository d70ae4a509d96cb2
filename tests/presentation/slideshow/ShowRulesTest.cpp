/*
 * Checks the rules of the slide show that need no window or table: rounding, slide times, window
 * bounds, frame rectangles, stored colours and new names. A chosen time item becomes a stored
 * text, the text becomes seconds, and the seconds become the length of a step in milliseconds, so
 * the time tests follow one value along that path. Input that makes no sense gives a usable
 * default instead of an error.
 */
#include "presentation/slideshow/ShowRules.h"

#include <gtest/gtest.h>

using namespace presentation::slideshow;

TEST(ShowRules, RoundingTakesHalvesToTheEvenNeighbour)
{
    const std::pair<double, int> cases[] = {{2.5, 2},  {3.5, 4},   {682.67, 683}, {7.6, 8},
                                            {-0.5, 0}, {-1.5, -2}, {0.49, 0},     {1.0, 1}};
    for (auto [x, expected] : cases)
        EXPECT_EQ(roundHalfEven(x), expected) << x;
}

TEST(ShowRules, TimeItemsAndTheirStoredTimes)
{
    const QStringList& items = timeItems();
    ASSERT_EQ(items.size(), 21);
    // Items 0 to 17 stand for 3 to 20 seconds, so item 7 is 10 seconds; 25, 30 and a blank item
    // follow. Numbers below ten carry a blank in front.
    EXPECT_EQ(items[kDefaultTimeItem], " 5 Seconds");
    EXPECT_EQ(items.first(), " 3 Seconds");
    EXPECT_EQ(items[7], "10 Seconds");
    EXPECT_EQ(items[17], "20 Seconds");
    EXPECT_EQ(items[18], "25 Seconds");
    EXPECT_EQ(items[19], "30 Seconds");
    EXPECT_EQ(items[20], " ");
    const std::pair<const char*, const char*> cases[] = {
        {" 5 Seconds", " 5"}, {"10 Seconds", "10"}, {" ", ""}, {"", ""}, {"Seconds", ""}};
    for (auto [item, time] : cases)
        EXPECT_EQ(tranTimeOf(item), time) << item;
    // Every item but the blank one comes back from its stored time.
    for (const QString& item : items.mid(0, 20))
        EXPECT_EQ(timeItemOf(tranTimeOf(item)), item);
    EXPECT_EQ(timeItemOf(""), "");
    EXPECT_EQ(timeItemOf("5"), ""); // the blank in front belongs to the time
}

// Text that is no number and negative numbers count as 0, and larger ones are cut to 86400, the
// seconds of a day. A step lasts the seconds plus 3 s, and the first one 1 s more: 5 + 3 + 1 = 9
// s.
TEST(ShowRules, SlideSecondsAndStepLengths)
{
    const std::pair<const char*, int> cases[] = {
        {" 5", 5},           {"10", 10},
        {"  7", 7},          {"", 0},
        {"abc", 0},          {"5x", 0},
        {"-4", 0},           {"86400", 86400},
        {"99999999", 86400}, {"99999999999999999999", 0}, // not a number this side of the clamp
    };
    for (auto [text, seconds] : cases)
        EXPECT_EQ(slideSeconds(text), seconds) << '"' << text << '"';
    // Three " 5" slides: 9 s for the first, 8 s for the others.
    EXPECT_EQ(slideIntervalMs(slideSeconds(" 5"), true), 9000);
    EXPECT_EQ(slideIntervalMs(slideSeconds(" 5"), false), 8000);
    // A bad time shows the slide for the transition only.
    EXPECT_EQ(slideIntervalMs(slideSeconds("x"), true), 4000);
    EXPECT_EQ(slideIntervalMs(slideSeconds("x"), false), 3000);
}

TEST(ShowRules, RunnerBoundsBySizeStep)
{
    struct Case {
        int step;
        QRect rect;
        bool maximised;
    };
    // Steps 0 to 3 are 16:9 windows. Other steps, here -1 and 4, get the 800 x 800 square.
    const Case cases[] = {
        {0, {250, 150, 400, 225}, false},  {1, {150, 150, 800, 450}, false},
        {2, {80, 80, 1200, 675}, false},   {3, {0, 0, 1600, 900}, true},
        {-1, {350, 150, 800, 800}, false}, {4, {350, 150, 800, 800}, false},
    };
    for (const Case& c : cases) {
        const RunnerBounds b = runnerBounds(c.step);
        EXPECT_EQ(b.rect, c.rect) << c.step;
        EXPECT_EQ(b.maximised, c.maximised) << c.step;
    }
}

TEST(ShowRules, BoundsAreFittedToTheScreen)
{
    struct Case {
        QRect bounds, screen, fitted;
    };
    // Too large a window shrinks in proportion: 1600 x 900 on a width of 1280 is scaled by 0.8 to
    // 1280 x 720. Then it is moved inside: in the last case the screen ends at 100 + 1024 = 1124,
    // so a width of 600 puts the left edge at 524.
    const Case cases[] = {
        {{80, 80, 1200, 675}, {0, 0, 1920, 1080}, {80, 80, 1200, 675}},
        {{0, 0, 1600, 900}, {0, 0, 1280, 1024}, {0, 0, 1280, 720}},
        {{80, 80, 1200, 675}, {0, 0, 1280, 720}, {80, 45, 1200, 675}},
        {{350, 150, 800, 800}, {100, 50, 1024, 600}, {350, 50, 600, 600}},
        {{900, 150, 800, 800}, {100, 50, 1024, 600}, {524, 50, 600, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitToScreen(c.bounds, c.screen), c.fitted);
}

TEST(ShowRules, FramesInThePicturesOwnPixels)
{
    struct Case {
        QSize picture;
        int outer;
        QRectF inner;
    };
    // The inner rectangle starts at (outer, outer) and is smaller by 1.9 x outer, rounded half to
    // even: for 5 that is 9.5, so 10, and 640 - 10 = 630; for 15 it is 28.5, so 28, and 640 - 28 =
    // 612.
    const Case cases[] = {
        {{1000, 800}, 4, {4, 4, 992, 792}},   {{1000, 800}, 0, {0, 0, 1000, 800}},
        {{640, 480}, 5, {5, 5, 630, 470}},    // 9.5 → 10
        {{640, 480}, 15, {15, 15, 612, 452}}, // 28.5 → 28
        {{640, 480}, 20, {20, 20, 602, 442}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outerFrameRect(c.picture), QRectF(QPointF(0, 0), QSizeF(c.picture)));
        EXPECT_EQ(innerFrameRect(c.picture, c.outer), c.inner) << c.outer;
    }
}

TEST(ShowRules, ColoursStoreAsNonNegativeNumbers)
{
    for (QRgb colour : {0x00000000u, 0xff000000u, 0xffffffffu, 0x80102030u}) {
        const qint64 stored = storedColour(colour);
        EXPECT_GE(stored, 0);
        EXPECT_EQ(stored, qint64(colour));
        EXPECT_EQ(colourFromStored(stored), colour);
    }
    // Values written as negative 32-bit numbers elsewhere read back as the same colour.
    EXPECT_EQ(colourFromStored(-1), 0xffffffffu);
}

TEST(ShowRules, NewShowNamesCount)
{
    EXPECT_EQ(newShowName(7), "New Slide Show 7");
    EXPECT_EQ(newShowName(8), "New Slide Show 8");
}
