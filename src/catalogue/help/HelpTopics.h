#pragma once

// What the help and getting-started windows show, without any widget: the topic and page
// tables, the topic choice, list and page stepping, and the help window's button placement.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace catalogue::help {

inline constexpr int kHelpLineCount = 278;  // lines of the help text
inline constexpr int kIntroLineCount = 119; // lines of the getting-started text
inline constexpr int kTopicCount = 11;
inline constexpr int kPageCount = 9;
inline constexpr int kTabCount = 5; // Select, Organize, Share, Distribute, Options

// Lines of a text, both ends included.
struct LineRange {
    int first = 0;
    int last = -1;
};

struct HelpTopic {
    const char* title;
    LineRange lines;
};

// The eleven topics in order; topic n is entry n - 1.
const std::array<HelpTopic, kTopicCount>& helpTopics();

// The titles of the contents list, topic 1 first.
QStringList topicTitles();

// Lines of topic 1..11 and of page 1..9; a number out of range gives topic or page 1.
LineRange topicLines(int topic);
LineRange pageLines(int page);

// The help origins in the order in which they override the tab's topic; each selects topic
// 6 + its position.
enum class HelpOriginFlag {
    Editor,    // FRMEDITPRNT_FLG, topic 6
    Print,     // FRMPRNTPRNT_FLG, topic 7
    SlideShow, // FRMSLSHLP_FLG, topic 8
    MailSetup, // FRMEMLSET_FLG, topic 9
    Contacts,  // FRMEMLADDR_FLG, topic 10
    About,     // ABOUTWIN_FLG, topic 11
};
inline constexpr int kOriginFlagCount = 6;

// The topic for the main window's active tab (0..4; anything else counts as the Select tab),
// replaced by every set origin flag in order, so the last set flag wins.
int chooseTopic(int activeTab, const std::array<bool, kOriginFlagCount>& flags);

// The contents list after Next or Previous: the new selected index (-1 for none) and the
// topic to show, if any.
struct ListStep {
    int selected = -1;
    std::optional<int> topic;
};

// Next: moves on below the last entry; on the last entry the selection goes and the topic
// stays, so the following Next starts again at the first entry.
ListStep nextStep(int selected, int count);

// Previous: moves back from index 1 or more; otherwise nothing changes.
ListStep previousStep(int selected, int count);

// Getting-started paging: Next wraps from the last page to the first, Back stops at page 1.
int nextPage(int page);
int previousPage(int page);

// Nearest integer, halves to the even neighbour.
long long roundHalfEven(double value);

// Help window tool bar: x of the Contents button (kept 30 from the right edge) and of the
// Next button (near the middle), from the window and button widths.
int contentButtonX(int windowWidth, int buttonWidth);
int nextButtonX(int windowWidth, int buttonWidth);

// The lines of a range; lines the text does not have are left out, so a short or missing
// text shows what there is instead of failing.
QStringList linesOf(const QStringList& text, LineRange range);

// Reads a UTF-8 text file into its lines, without line ends ("\n" or "\r\n"). On failure
// returns false and leaves a message naming the file in *error.
[[nodiscard]] bool readTextLines(const QString& path, QStringList* lines, QString* error);

} // namespace catalogue::help
