/*
 * Checks the help logic that needs no window: line ranges of topics and pages, the choice of a
 * topic, stepping and paging, button positions and reading text files. Topics and pages count from
 * 1, while list rows, tabs and text lines count from 0, so many expected values are shifted by
 * one. Most tests walk a table of inputs and results and name the failing input in their message.
 * They share no state, and the two that read files each use a folder object of their own.
 */
#include "catalogue/help/HelpTopics.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace catalogue::help;

namespace {

using Flags = std::array<bool, kOriginFlagCount>;

// Gives a full set of flags with just the named ones on. The empty braces clear the array first,
// and each enumerator serves as its index.
Flags only(std::initializer_list<HelpOriginFlag> set)
{
    Flags flags{};
    for (HelpOriginFlag f : set)
        flags[static_cast<int>(f)] = true;
    return flags;
}

} // namespace

TEST(HelpTopics, TitlesAndLinesOfTheElevenTopics)
{
    const struct {
        const char* title;
        int first, last;
    } expected[] = {
        {"Select Files", 0, 54},    {"Organize Files", 54, 71},    {"Share", 72, 136},
        {"Distribute", 137, 171},   {"Options", 172, 201},         {"Edit Photos", 202, 230},
        {"Print Photos", 231, 238}, {"Slide Shows", 239, 248},     {"EMail Setup", 249, 262},
        {"Address Book", 263, 269}, {"About Quillmere", 270, 277},
    };
    // Guards the indexing below. The table needs one row for each topic, so a new topic needs a
    // new row.
    ASSERT_EQ(topicTitles().size(), kTopicCount);
    for (int t = 1; t <= kTopicCount; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(topicTitles()[t - 1], QString::fromLatin1(expected[t - 1].title));
        EXPECT_EQ(topicLines(t).first, expected[t - 1].first);
        EXPECT_EQ(topicLines(t).last, expected[t - 1].last);
    }
}

TEST(HelpTopics, TopicsCoverTheWholeTextAndShareOnlyLine54)
{
    // Holds the first line not yet covered. After topic 1 it is 55, yet topic 2 starts at 54, one
    // line back; the other topics have to start exactly there, with neither gap nor overlap.
    int next = 0;
    for (int t = 1; t <= kTopicCount; ++t) {
        const LineRange r = topicLines(t);
        EXPECT_EQ(r.first, t == 2 ? next - 1 : next) << "topic " << t;
        next = r.last + 1;
    }
    EXPECT_EQ(next, kHelpLineCount);
}

TEST(HelpTopics, PagesFollowEachOtherUpToLine105)
{
    const int firsts[] = {0, 20, 27, 38, 49, 70, 79, 85, 95};
    int next = 0;
    for (int p = 1; p <= kPageCount; ++p) {
        EXPECT_EQ(pageLines(p).first, firsts[p - 1]) << "page " << p;
        EXPECT_EQ(pageLines(p).first, next) << "page " << p;
        next = pageLines(p).last + 1;
    }
    EXPECT_EQ(next, 106);
}

TEST(HelpTopics, NumbersOutOfRangeFallBackToTheFirst)
{
    for (int n : {0, -3, 12, 100}) {
        EXPECT_EQ(topicLines(n).first, 0);
        EXPECT_EQ(topicLines(n).last, 54);
        EXPECT_EQ(pageLines(n).last, 19);
    }
}

// Without flags, tabs 0 to 4 give topics 1 to 5. A set flag overrules the tab: tab 1 alone gives
// 2, but with Editor set it gives 6. With several flags the highest topic wins, so Editor (6) and
// Contacts (10) give 10.
TEST(HelpTopics, ChooseTopicFromTabAndFlags)
{
    using F = HelpOriginFlag;
    const struct {
        int tab;
        Flags flags;
        int topic;
    } cases[] = {
        {0, {}, 1},
        {1, {}, 2},
        {2, {}, 3},
        {3, {}, 4},
        {4, {}, 5},
        {1, only({F::Editor}), 6},
        {0, only({F::Print}), 7},
        {4, only({F::SlideShow}), 8},
        {2, only({F::MailSetup}), 9},
        {2, only({F::Contacts}), 10},
        {3, only({F::About}), 11},
        {0, only({F::Editor, F::Contacts}), 10}, // the last set flag wins
        {0, only({F::Print, F::SlideShow}), 8},
        {1, Flags{true, true, true, true, true, true}, 11},
        {-1, {}, 1}, // no tab active: the Select topic
        {5, {}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseTopic(c.tab, c.flags), c.topic) << "tab " << c.tab;
}

// A step has two parts: the new row and, if the text is to change, the new topic, which is the row
// plus one. From row 0 that gives row 1 and topic 2. An empty topic means the shown text stays, as
// when the selection is dropped after row 10.
TEST(HelpTopics, NextMovesOnThenLeavesTheListThenStartsAgain)
{
    const struct {
        int selected;
        int newSelected;
        std::optional<int> topic;
    } cases[] = {
        {0, 1, 2},
        {4, 5, 6},
        {9, 10, 11},
        // on the last entry: no selection, the topic stays
        {10, -1, std::nullopt},
        // then the first topic again
        {-1, 0, 1},
    };
    for (const auto& c : cases) {
        const ListStep step = nextStep(c.selected, kTopicCount);
        EXPECT_EQ(step.selected, c.newSelected) << "from " << c.selected;
        EXPECT_EQ(step.topic, c.topic) << "from " << c.selected;
    }
}

// Row 0 and the missing selection (-1) are left as they are, without a topic. Unlike the forward
// step, this one never wraps round.
TEST(HelpTopics, PreviousMovesBackFromTheSecondEntryOnly)
{
    const struct {
        int selected;
        int newSelected;
        std::optional<int> topic;
    } cases[] = {
        {10, 9, 10}, {3, 2, 3}, {1, 0, 1}, {0, 0, std::nullopt}, {-1, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        const ListStep step = previousStep(c.selected, kTopicCount);
        EXPECT_EQ(step.selected, c.newSelected) << "from " << c.selected;
        EXPECT_EQ(step.topic, c.topic) << "from " << c.selected;
    }
}

// The out-of-range rows agree with stepping first and bringing the result into range afterwards:
// forward from 0 gives 1, not 2, and back from 12 gives 11, which becomes 9.
TEST(HelpTopics, PagingWrapsForwardAndStopsBackward)
{
    const struct {
        int page, next, previous;
    } cases[] = {
        {1, 2, 1},
        {2, 3, 1},
        {5, 6, 4},
        {8, 9, 7},
        {9, 1, 8},
        // out of range: kept within 1..9
        {0, 1, 1},
        {12, 1, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nextPage(c.page), c.next) << "page " << c.page;
        EXPECT_EQ(previousPage(c.page), c.previous) << "page " << c.page;
    }
}

// Only exact halves go to the even side: 2.5 gives 2 and 3.5 gives 4, while 2.6 gives 3. Negative
// values mirror this, so -1.5 gives -2.
TEST(HelpTopics, RoundsHalvesToTheEvenNeighbour)
{
    const struct {
        double value;
        long long rounded;
    } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2},   {3.5, 4}, {-0.5, 0},     {-1.5, -2},
        {2.4, 2}, {2.6, 3}, {-2.6, -3}, {7.0, 7}, {297.67, 298},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
}

// The Contents button keeps 30 free at the right: 660 - 96 - 30 = 534. The position of Next is a
// part that grows with the window less a part for the button, so both buttons 96 wide take off 46,
// whatever the window.
TEST(HelpTopics, ToolBarButtonPlacement)
{
    const struct {
        int window, button, content, next;
    } cases[] = {
        {660, 96, 534, 261},  // 307 - 46
        {800, 120, 650, 315}, // 372 - 57
        {1000, 80, 890, 427}, // 465 - 38
        {420, 96, 294, 149},  // 195 - 46
    };
    for (const auto& c : cases) {
        EXPECT_EQ(contentButtonX(c.window, c.button), c.content) << c.window;
        EXPECT_EQ(nextButtonX(c.window, c.button), c.next) << c.window;
    }
}

// Ranges include both ends. One that runs past the text is cut off at its last line, and one that
// starts behind the end gives nothing, so a short or empty text needs no check by the caller.
TEST(HelpTopics, LinesOfAShortTextShowWhatThereIs)
{
    const QStringList text{"a", "b", "c", "d"};
    EXPECT_EQ(linesOf(text, {1, 2}), (QStringList{"b", "c"}));
    EXPECT_EQ(linesOf(text, {2, 54}), (QStringList{"c", "d"}));
    EXPECT_TRUE(linesOf(text, {72, 136}).isEmpty());
    EXPECT_TRUE(linesOf({}, {0, 54}).isEmpty());
}

TEST(HelpTopics, ReadsLinesWithoutTheirEnds)
{
    qmtest::DataFolder folder;
    const struct {
        const char* bytes;
        QStringList lines;
    } cases[] = {
        {"one\ntwo\n", {"one", "two"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\n\nthree", {"one", "", "three"}},
        {"\n\n", {"", ""}},
        {"", {}},
        {"caf\xc3\xa9\n", {QStringLiteral("caf\u00e9")}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = folder.write(QStringLiteral("t%1.txt").arg(n++), c.bytes);
        // Old content has to be replaced by a successful read, also by the empty list of an empty
        // file.
        QStringList lines{"stale"};
        QString error;
        ASSERT_TRUE(readTextLines(path, &lines, &error)) << error.toStdString();
        EXPECT_EQ(lines, c.lines) << c.bytes;
    }
}

TEST(HelpTopics, UnreadableTextGivesAClearErrorAndKeepsTheLines)
{
    qmtest::DataFolder folder;
    QDir(folder.path()).mkdir(QStringLiteral("HelpText.txt")); // a folder where a file belongs
    // In UTF-8 the byte 0xe9 starts a sequence of three bytes, so a line end right after it makes
    // the text invalid.
    folder.write(QStringLiteral("Latin1.txt"), "caf\xe9\n");
    const struct {
        QString name;
        const char* says;
    } cases[] = {
        {QStringLiteral("Missing.txt"), "does not exist"},
        {QStringLiteral("HelpText.txt"), "is not a file"},
        {QStringLiteral("Latin1.txt"), "is not UTF-8"},
    };
    for (const auto& c : cases) {
        // A failed read must leave the caller's list alone, and its message has to give both the
        // file's name and the reason.
        QStringList lines{"kept"};
        QString error;
        EXPECT_FALSE(readTextLines(folder.file(c.name), &lines, &error));
        EXPECT_TRUE(error.contains(c.name)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        EXPECT_EQ(lines, QStringList{"kept"});
    }
}
