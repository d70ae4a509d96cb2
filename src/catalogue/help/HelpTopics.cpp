/*
 * Turns topic and page numbers into line ranges, and list or page steps into new positions. Topics
 * and pages count from 1 while list indexes and line numbers count from 0, so most functions
 * convert between the two. readTextLines loads a text, topicLines or pageLines gives a range, and
 * linesOf takes those lines from the text. The only shared state is the constant tables.
 */
#include "catalogue/help/HelpTopics.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cmath>

namespace catalogue::help {

namespace {

constexpr std::array<HelpTopic, kTopicCount> kTopics{{
    {"Select Files", {0, 54}},
    {"Organize Files", {54, 71}},
    {"Share", {72, 136}},
    {"Distribute", {137, 171}},
    {"Options", {172, 201}},
    {"Edit Photos", {202, 230}},
    {"Print Photos", {231, 238}},
    {"Slide Shows", {239, 248}},
    {"EMail Setup", {249, 262}},
    {"Address Book", {263, 269}},
    {"About Quillmere", {270, 277}},
}};

constexpr std::array<LineRange, kPageCount> kPages{{
    {0, 19},
    {20, 26},
    {27, 37},
    {38, 48},
    {49, 69},
    {70, 78},
    {79, 84},
    {85, 94},
    {95, 105},
}};

// The help and getting-started texts are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxTextBytes = 4 * 1024 * 1024;

} // namespace

const std::array<HelpTopic, kTopicCount>& helpTopics()
{
    return kTopics;
}

QStringList topicTitles()
{
    QStringList titles;
    for (const HelpTopic& topic : kTopics)
        titles << QString::fromLatin1(topic.title);
    return titles;
}

LineRange topicLines(int topic)
{
    if (topic < 1 || topic > kTopicCount)
        topic = 1;
    return kTopics[topic - 1].lines;
}

LineRange pageLines(int page)
{
    if (page < 1 || page > kPageCount)
        page = 1;
    return kPages[page - 1];
}

int chooseTopic(int activeTab, const std::array<bool, kOriginFlagCount>& flags)
{
    // Tab 2 gives topic 3; with flags 1 and 4 also set, the loop makes it 7 and then 10, as it
    // does not stop at a match.
    int topic = (activeTab >= 0 && activeTab < kTabCount) ? activeTab + 1 : 1;
    for (int i = 0; i < kOriginFlagCount; ++i) {
        if (flags[i])
            topic = 6 + i;
    }
    return topic;
}

ListStep nextStep(int selected, int count)
{
    // With count 11, selected -1 gives index 0 and topic 1. In an empty list -1 is not below -1,
    // so no topic comes back.
    if (selected < count - 1) {
        const int next = selected < 0 ? 0 : selected + 1;
        return {next, next + 1};
    }
    return {-1, std::nullopt};
}

ListStep previousStep(int selected, int count)
{
    // The new index is selected - 1 and its topic is one more, hence selected itself: index 3
    // leads to index 2, topic 3.
    if (selected >= 1 && selected < count)
        return {selected - 1, selected};
    return {selected, std::nullopt};
}

int nextPage(int page)
{
    return (page >= kPageCount || page < 1) ? 1 : page + 1;
}

int previousPage(int page)
{
    if (page > kPageCount)
        return kPageCount;
    return page <= 1 ? 1 : page - 1;
}

long long roundHalfEven(double value)
{
    // floor goes down below zero too, so fraction stays in [0, 1): -2.5 gives -3 and 0.5, and the
    // odd -3 rises to -2, while 2.5 stays 2.
    const double floor = std::floor(value);
    const double fraction = value - floor;
    long long result = static_cast<long long>(floor);
    if (fraction > 0.5 || (fraction == 0.5 && result % 2 != 0))
        ++result;
    return result;
}

int contentButtonX(int windowWidth, int buttonWidth)
{
    return windowWidth - buttonWidth - 30;
}

int nextButtonX(int windowWidth, int buttonWidth)
{
    // Each quotient is rounded before subtracting: widths 800 and 75 give 372 - 36 = 336.
    return static_cast<int>(roundHalfEven(windowWidth / 2.15) - roundHalfEven(buttonWidth / 2.1));
}

QStringList linesOf(const QStringList& text, LineRange range)
{
    QStringList lines;
    const int first = std::max(range.first, 0);
    // For an empty text this is -1, so the loop does not run.
    const int last = std::min(range.last, static_cast<int>(text.size()) - 1);
    for (int i = first; i <= last; ++i)
        lines << text.at(i);
    return lines;
}

bool readTextLines(const QString& path, QStringList* lines, QString* error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("The text file %1 does not exist.").arg(path);
        return false;
    }
    if (!info.isFile()) {
        *error = QStringLiteral("%1 is not a file.").arg(path);
        return false;
    }
    if (info.size() > kMaxTextBytes) {
        *error = QStringLiteral("The text file %1 is too large.").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(file.readAll());
    // The error state is known only once the decoded text has been made above. *lines is still
    // untouched here, as on every failure.
    if (decode.hasError()) {
        *error = QStringLiteral("%1 is not UTF-8 text.").arg(path);
        return false;
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // split would give one empty line for an empty text, where none is wanted.
    if (text.isEmpty()) {
        lines->clear();
        return true;
    }
    QStringList result = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        result.removeLast(); // the line end of the last line starts no line of its own
    *lines = result;
    return true;
}

} // namespace catalogue::help
