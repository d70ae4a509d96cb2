// The shipped help and getting-started texts against the structure the windows rely on.

#include "catalogue/help/HelpTopics.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace catalogue::help;

namespace {

// Reads a text from the source tree. A failed read is recorded but does not end the calling test,
// so callers that index into the result first assert its size.
QStringList shippedText(const char* name)
{
    const QString path = qmtest::sourceDir() + QStringLiteral("/resources/help/") + name;
    QStringList lines;
    QString error;
    EXPECT_TRUE(readTextLines(path, &lines, &error)) << error.toStdString();
    return lines;
}

// In page order: page p has its title at index p - 1.
const char* const kPageTitles[kPageCount] = {
    "Welcome to Quillmere",
    "Browse Your Files",
    "Open and View Files",
    "Albums and Play Lists",
    "Edit and Print Photos",
    "Slide Shows",
    "Share",
    "Distribute",
    "Options and Help",
};

// The program runs on Linux: no words of another desktop.
void expectNoForeignDesktopWords(const QStringList& text)
{
    // The word boundaries let "docking" pass while "dock" fails in either case. ".app" stands
    // outside the group because a boundary before the dot would demand a letter or digit in front
    // of it.
    static const QRegularExpression foreign(
        QStringLiteral("\\b(Finder|Keychain|macOS|Mac OS|OS X|Cmd|Command key|Dock|"
                       "Applications folder|Windows Explorer|Registry)\\b|\\.app\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < text.size(); ++i)
        EXPECT_FALSE(foreign.match(text[i]).hasMatch())
            << "line " << i << ": " << text[i].toStdString();
}

// The limit is inclusive and counts QString characters. Empty lines pass both checks.
void expectReadableLines(const QStringList& text, int longest)
{
    for (int i = 0; i < text.size(); ++i) {
        EXPECT_LE(text[i].size(), longest) << "line " << i;
        EXPECT_EQ(text[i], text[i].trimmed()) << "line " << i << " has outer blanks";
    }
}

// A range holds something to read besides its title.
bool hasBody(const QStringList& text, LineRange range)
{
    const QStringList lines = linesOf(text, range);
    for (int i = 1; i < lines.size(); ++i) {
        if (!lines[i].trimmed().isEmpty())
            return true;
    }
    return false;
}

} // namespace

TEST(HelpTexts, HelpTextHas278Lines)
{
    EXPECT_EQ(shippedText("HelpText.txt").size(), kHelpLineCount);
}

TEST(HelpTexts, EachTopicStartsWithItsTitle)
{
    const QStringList text = shippedText("HelpText.txt");
    // An assertion, not an expectation: with a shorter text the indexing below would run past its
    // end.
    ASSERT_EQ(text.size(), kHelpLineCount);
    for (int t = 1; t <= kTopicCount; ++t) {
        const LineRange r = topicLines(t);
        // Topics count from 1 but the titles from 0.
        EXPECT_EQ(text[r.first], topicTitles()[t - 1]) << "topic " << t;
        EXPECT_TRUE(hasBody(text, r)) << "topic " << t;
    }
}

TEST(HelpTexts, SelectFilesEndsWithTheHeadingOfOrganizeFiles)
{
    const QStringList text = shippedText("HelpText.txt");
    ASSERT_EQ(text.size(), kHelpLineCount);
    EXPECT_EQ(text[54], QStringLiteral("Organize Files"));
    EXPECT_EQ(linesOf(text, topicLines(1)).last(), linesOf(text, topicLines(2)).first());
}

TEST(HelpTexts, IntroductionHas119LinesWithTheLast13Empty)
{
    const QStringList text = shippedText("QuickStart.txt");
    ASSERT_EQ(text.size(), kIntroLineCount);
    for (int i = 106; i <= 118; ++i)
        EXPECT_TRUE(text[i].isEmpty()) << "line " << i;
}

TEST(HelpTexts, EachPageStartsWithItsTitle)
{
    const QStringList text = shippedText("QuickStart.txt");
    ASSERT_EQ(text.size(), kIntroLineCount);
    for (int p = 1; p <= kPageCount; ++p) {
        const LineRange r = pageLines(p);
        EXPECT_EQ(text[r.first], QString::fromLatin1(kPageTitles[p - 1])) << "page " << p;
        EXPECT_TRUE(hasBody(text, r)) << "page " << p;
    }
}

TEST(HelpTexts, TextsSpeakOfThisDesktopAndReadWell)
{
    // The introduction's large text fits a page line by line.
    const struct {
        const char* name;
        int longest;
    } texts[] = {{"HelpText.txt", 100}, {"QuickStart.txt", 66}};
    for (const auto& t : texts) {
        // The helpers report only line numbers, so the trace adds which text they mean.
        SCOPED_TRACE(t.name);
        const QStringList text = shippedText(t.name);
        expectNoForeignDesktopWords(text);
        expectReadableLines(text, t.longest);
    }
}
