// The help and getting-started windows, driven through their buttons, list and events.

#include "app/help/HelpWin.h"
#include "app/help/QuikStart.h"
#include "app/help/TextPanel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <algorithm>

using namespace catalogue::help;

namespace {

// Lines named after their number, so a shown range can be read off the text.
QStringList numberedLines(int count, const char* prefix)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i);
    return lines;
}

// Both ends are included, as in the line ranges of the help texts: 54 to 71 gives 18 lines.
QStringList range(int first, int last, const char* prefix)
{
    QStringList lines;
    for (int i = first; i <= last; ++i)
        lines << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i);
    return lines;
}

// A failed read marks the test as failed but lets it run on with whatever the list holds, hence
// the check for an empty view before first() in the Organize test.
QStringList shippedText(const char* name)
{
    QStringList lines;
    QString error;
    const QString path = qmtest::sourceDir() + QStringLiteral("/resources/help/") + name;
    EXPECT_TRUE(readTextLines(path, &lines, &error)) << error.toStdString();
    return lines;
}

// Saves a picture of a window when QM_SCREENSHOT_DIR names a folder, for a person to look at.
void keepScreenshot(QWidget* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    // Does nothing if the variable is unset or empty. mkpath also succeeds for a folder that is
    // already there, so all pictures can go into one.
    if (!dir.isEmpty() && QDir().mkpath(dir))
        window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Delivers the event at once, before returning, so the event may live on the stack. Sending
// activation by hand makes the tests independent of which window the desktop really gives the
// focus.
void sendWindowEvent(QWidget* window, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(window, &event);
}

// The main window's side of the help window.
struct MainWindowState {
    int tab = 0;
    std::array<bool, kOriginFlagCount> flags{};
    bool helpWinCreated = false;

    // The result points into this object: the tab is read through a captured this, the flags and
    // helpWinCreated through their addresses. Later changes here therefore reach the window, and
    // the window can clear the flags here. The object must outlive the window and must not be
    // copied or moved in its place.
    HelpOrigin origin()
    {
        HelpOrigin o;
        o.activeTab = [this] { return tab; };
        for (int i = 0; i < kOriginFlagCount; ++i)
            o.flags[i] = &flags[i];
        o.mainPos = [] { return QPoint(123, 77); };
        o.helpWinCreated = &helpWinCreated;
        return o;
    }
    void set(HelpOriginFlag flag) { flags[static_cast<int>(flag)] = true; }
    bool anyFlag() const
    {
        return std::any_of(flags.begin(), flags.end(), [](bool f) { return f; });
    }
};

class HelpWindow : public ::testing::Test {
protected:
    // Declared before the window because members are constructed in this order and destroyed in
    // reverse: the window takes pointers into it and must go first.
    MainWindowState main;
    THelpWin1 help{main.origin(), numberedLines(kHelpLineCount, "L")};

    QStringList shown() const { return shownLines(help.Memo1); }
    void clickNext() { QTest::mouseClick(help.NextBtn, Qt::LeftButton); }
    void clickPrevious() { QTest::mouseClick(help.PreviousBtn, Qt::LeftButton); }
};

} // namespace

TEST_F(HelpWindow, CreationTellsTheMainWindowAndTakesItsPlace)
{
    EXPECT_TRUE(main.helpWinCreated);
    EXPECT_EQ(HelpWin1, &help);
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Quillmere Help"));
    // The position comes from the mainPos callback of the origin.
    EXPECT_EQ(help.pos(), QPoint(123, 77));
    EXPECT_EQ(help.ListBox1->count(), kTopicCount);
    EXPECT_EQ(help.ListBox1->item(10)->text(), QStringLiteral("About Quillmere"));
    EXPECT_EQ(help.ListBox1->currentRow(), 0);
    // The window itself is not shown yet, so isVisible() would be false for any child. isHidden()
    // tells that the list was hidden on purpose.
    EXPECT_TRUE(help.ListBox1->isHidden());
    EXPECT_EQ(help.ContentBtn->text(), QStringLiteral("Contents"));
    EXPECT_EQ(help.PreviousBtn->text(), QStringLiteral("Previous"));
    EXPECT_EQ(help.NextBtn->text(), QStringLiteral("Next"));
    EXPECT_TRUE(help.Memo1->isReadOnly());
}

TEST_F(HelpWindow, EachTabShowsItsTopic)
{
    const int firsts[] = {0, 54, 72, 137, 172};
    for (int tab = 0; tab < 5; ++tab) {
        main.tab = tab;
        help.ShowHelp();
        EXPECT_EQ(help.CurrentTopic(), tab + 1);
        EXPECT_EQ(shown().first(), QStringLiteral("L%1").arg(firsts[tab]));
        // Hiding makes the next ShowHelp a real showing again, not a call on a window already
        // open.
        help.hide();
    }
}

TEST_F(HelpWindow, OrganizeTabShowsTopic2FromTheLastLineOfTopic1)
{
    main.tab = 1;
    // Uses plain show() instead of ShowHelp(): the showing alone has to be enough to choose the
    // topic.
    help.show();
    EXPECT_EQ(shown(), range(54, 71, "L"));
}

TEST_F(HelpWindow, OrganizeTabWithTheShippedTextOpensAtOrganizeFiles)
{
    help.SetHelpText(shippedText("HelpText.txt"));
    main.tab = 1;
    help.show();
    ASSERT_FALSE(shown().isEmpty());
    EXPECT_EQ(shown().first(), QStringLiteral("Organize Files"));
    EXPECT_EQ(shown().size(), 18);
    keepScreenshot(&help, QStringLiteral("HelpWin-Organize"));
}

TEST_F(HelpWindow, EditorTopicThenTheTabsTopicAfterSwitchingBack)
{
    main.tab = 3;
    main.set(HelpOriginFlag::Editor);
    help.ShowHelp();
    EXPECT_EQ(help.CurrentTopic(), 6);
    EXPECT_EQ(shown(), range(202, 230, "L"));
    // Choosing a topic uses up the flags. A second choice straight after it would find none and
    // fall back to topic 4 of tab 3, which is why the activation that follows a showing must not
    // choose again.
    EXPECT_FALSE(main.anyFlag());

    // The activation that comes with the showing keeps the editor's topic.
    sendWindowEvent(&help, QEvent::WindowActivate);
    EXPECT_EQ(help.CurrentTopic(), 6);

    // Another window, then back: the flag is gone, so the tab decides.
    sendWindowEvent(&help, QEvent::WindowDeactivate);
    sendWindowEvent(&help, QEvent::WindowActivate);
    EXPECT_EQ(help.CurrentTopic(), 4);
    EXPECT_EQ(shown().first(), QStringLiteral("L137"));
}

TEST_F(HelpWindow, AnotherWindowsFlagReachesAnOpenHelpWindow)
{
    main.tab = 0;
    help.ShowHelp();
    EXPECT_EQ(help.CurrentTopic(), 1);
    // This activation belongs to the showing above. Together with the deactivation it puts the
    // window in the state of one left open in the background.
    sendWindowEvent(&help, QEvent::WindowActivate);
    sendWindowEvent(&help, QEvent::WindowDeactivate);

    main.set(HelpOriginFlag::Contacts);
    help.ShowHelp(); // already visible: no show event, the topic is chosen all the same
    EXPECT_EQ(help.CurrentTopic(), 10);
    sendWindowEvent(&help, QEvent::WindowActivate);
    EXPECT_EQ(help.CurrentTopic(), 10);
    EXPECT_FALSE(main.anyFlag());
}

TEST_F(HelpWindow, EveryActivationChoosesAgainAndClearsAllFlags)
{
    help.ShowHelp();
    // Uses up the activation that belongs to the showing, so that the one further down counts as a
    // real return to the window.
    sendWindowEvent(&help, QEvent::WindowActivate);
    sendWindowEvent(&help, QEvent::WindowDeactivate);
    main.set(HelpOriginFlag::Print);
    main.set(HelpOriginFlag::SlideShow);
    main.set(HelpOriginFlag::MailSetup);
    sendWindowEvent(&help, QEvent::WindowActivate);
    // MailSetup is the last of the three set flags, so topic 9 wins. The losing flags have to be
    // cleared too, or they would decide the next activation.
    EXPECT_EQ(help.CurrentTopic(), 9);
    EXPECT_FALSE(main.anyFlag());
}

TEST_F(HelpWindow, NextFromTheLastTopicClearsTheSelectionThenStartsAgain)
{
    help.show();
    // Showing with tab 0 starts at topic 1, so ten clicks reach topic 11. The list follows in
    // step, its row one below the topic.
    for (int topic = 2; topic <= kTopicCount; ++topic) {
        clickNext();
        EXPECT_EQ(help.CurrentTopic(), topic);
        EXPECT_EQ(help.ListBox1->currentRow(), topic - 1);
    }
    EXPECT_EQ(shown(), range(270, 277, "L"));

    // Past the end only the selection goes; topic 11 and its lines stay until the next click
    // starts again at the top.
    clickNext();
    EXPECT_EQ(help.ListBox1->currentRow(), -1);
    EXPECT_TRUE(help.ListBox1->selectedItems().isEmpty());
    EXPECT_EQ(help.CurrentTopic(), 11);
    EXPECT_EQ(shown(), range(270, 277, "L"));

    clickNext();
    EXPECT_EQ(help.ListBox1->currentRow(), 0);
    EXPECT_EQ(help.CurrentTopic(), 1);
    EXPECT_EQ(shown(), range(0, 54, "L"));
}

TEST_F(HelpWindow, PreviousStopsAtTheFirstEntryAndWithoutSelection)
{
    help.show();
    clickPrevious(); // on the first entry: nothing happens
    EXPECT_EQ(help.ListBox1->currentRow(), 0);
    EXPECT_EQ(help.CurrentTopic(), 1);

    // Selecting row 3 from code shows topic 4 just as a click would, and one step back gives row 2
    // and topic 3.
    help.ListBox1->setCurrentRow(3);
    clickPrevious();
    EXPECT_EQ(help.ListBox1->currentRow(), 2);
    EXPECT_EQ(help.CurrentTopic(), 3);

    // Dropping the selection does not change the shown topic, and Previous has no row to step back
    // from, so topic 3 stays.
    help.ListBox1->setCurrentRow(-1);
    clickPrevious();
    EXPECT_EQ(help.ListBox1->currentRow(), -1);
    EXPECT_EQ(help.CurrentTopic(), 3);
}

TEST_F(HelpWindow, ContentsButtonTogglesTheList)
{
    // The window has to be shown first, since isVisible() is false for a child of a hidden window.
    help.show();
    QTest::mouseClick(help.ContentBtn, Qt::LeftButton);
    EXPECT_TRUE(help.ListBox1->isVisible());
    EXPECT_EQ(help.ContentBtn->text(), QStringLiteral("No Contents"));
    keepScreenshot(&help, QStringLiteral("HelpWin-Contents"));

    QTest::mouseClick(help.ContentBtn, Qt::LeftButton);
    EXPECT_FALSE(help.ListBox1->isVisible());
    EXPECT_EQ(help.ContentBtn->text(), QStringLiteral("Contents"));
}

TEST_F(HelpWindow, TheContentsListCoversNoneOfTheText)
{
    help.show();
    // Geometry counts only once the window is really on screen. The events processed after the
    // click let the layout make room for the list before anything is measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    QTest::mouseClick(help.ContentBtn, Qt::LeftButton);
    QApplication::processEvents();
    // Both rectangles are converted to the window's coordinates, since positions relative to
    // different parents could not be compared.
    const QRect list(help.ListBox1->mapTo(&help, QPoint(0, 0)), help.ListBox1->size());
    const QRect text(help.Memo1->mapTo(&help, QPoint(0, 0)), help.Memo1->size());
    EXPECT_FALSE(list.intersects(text)) << "list " << list.x() << "," << list.width() << " text "
                                        << text.x() << "," << text.width();
    // Every topic title is in view at once.
    QListWidget* l = help.ListBox1;
    EXPECT_TRUE(l->viewport()->rect().contains(l->visualItemRect(l->item(l->count() - 1))));
}

TEST_F(HelpWindow, ClickOnAListEntryShowsItsTopic)
{
    help.show();
    // The list starts hidden, so it is opened before its entry is clicked. The click goes to the
    // viewport, whose coordinates visualItemRect() uses; row 7 stands for topic 8.
    QTest::mouseClick(help.ContentBtn, Qt::LeftButton);
    QListWidget* list = help.ListBox1;
    const QRect entry = list->visualItemRect(list->item(7));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
    EXPECT_EQ(help.CurrentTopic(), 8);
    EXPECT_EQ(shown(), range(239, 248, "L"));
}

TEST_F(HelpWindow, DoubleClickMakesTheTextOnePointLarger)
{
    help.show();
    const qreal before = help.Memo1->font().pointSizeF();
    // pointSizeF() is -1 for a font sized in pixels, and adding a point to that would prove
    // nothing.
    ASSERT_GT(before, 0);
    QTest::mouseDClick(help.Memo1->viewport(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(help.Memo1->font().pointSizeF(), before + 1);
    QTest::mouseDClick(help.Memo1->viewport(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(help.Memo1->font().pointSizeF(), before + 2);
}

TEST_F(HelpWindow, ResizePlacesContentsAtTheRightAndNextNearTheMiddle)
{
    help.show();
    for (int width : {500, 800, 1000}) {
        help.resize(width, 500);
        // Lets pending resize and layout events run before the positions are read.
        QApplication::processEvents();
        // Makes sure the window really took the width; otherwise the expected positions would be
        // worked out for another one.
        ASSERT_EQ(help.width(), width);
        EXPECT_EQ(help.ContentBtn->x(), contentButtonX(width, help.ContentBtn->width()));
        EXPECT_EQ(help.NextBtn->x(), nextButtonX(width, help.NextBtn->width()));
    }
    // The loop leaves the width at 1000. This spells out the distance of 30 from the right edge
    // without calling contentButtonX, so the two cannot be wrong together.
    EXPECT_EQ(help.ContentBtn->x(), 1000 - help.ContentBtn->width() - 30);
}

TEST_F(HelpWindow, MissingTextShowsNothingAndLaterTextIsShown)
{
    // Declared before the second window, which holds pointers into it.
    MainWindowState other;
    THelpWin1 empty(other.origin());
    other.tab = 2;
    empty.show();
    EXPECT_EQ(empty.CurrentTopic(), 3);
    EXPECT_TRUE(shownLines(empty.Memo1).isEmpty());
    empty.SetHelpText(numberedLines(kHelpLineCount, "L"));
    EXPECT_EQ(shownLines(empty.Memo1), range(72, 136, "L"));
}

TEST_F(HelpWindow, AnEmptyOriginIsTheSelectTopic)
{
    // With no main window behind it, the window has no tab, position or flags to ask for, and
    // still has to open at topic 1.
    THelpWin1 bare(HelpOrigin{}, numberedLines(kHelpLineCount, "L"));
    bare.show();
    EXPECT_EQ(bare.CurrentTopic(), 1);
}

namespace {

class GettingStarted : public ::testing::Test {
protected:
    // Each test gets a new window whose line i reads "P" and i, so the first shown line tells the
    // page.
    TQuikStart1 start{numberedLines(kIntroLineCount, "P")};

    QStringList shown() const { return shownLines(start.Memo1); }
    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

} // namespace

TEST_F(GettingStarted, WindowIsAlwaysOnTopWithLargeText)
{
    EXPECT_EQ(QuikStart1, &start);
    EXPECT_EQ(start.windowTitle(), QStringLiteral("Getting Started"));
    EXPECT_TRUE(start.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(start.Memo1->font().pointSize(), 16);
    EXPECT_TRUE(start.Memo1->isReadOnly());
    EXPECT_EQ(start.NextBtn->text(), QStringLiteral("Next"));
    EXPECT_EQ(start.PrevBtn->text(), QStringLiteral("Back"));
    EXPECT_EQ(start.CloseBtn->text(), QStringLiteral("Close"));
}

TEST_F(GettingStarted, ShowingStartsAtPage1)
{
    start.show();
    EXPECT_EQ(start.WkIndex, 1);
    EXPECT_EQ(shown(), range(0, 19, "P"));
}

TEST_F(GettingStarted, NextPagesThroughAllNineAndWraps)
{
    start.show();
    const int firsts[] = {0, 20, 27, 38, 49, 70, 79, 85, 95};
    for (int page = 2; page <= 9; ++page) {
        click(start.NextBtn);
        EXPECT_EQ(start.WkIndex, page);
        EXPECT_EQ(shown().first(), QStringLiteral("P%1").arg(firsts[page - 1]));
    }
    EXPECT_EQ(shown(), range(95, 105, "P"));
    click(start.NextBtn);
    EXPECT_EQ(start.WkIndex, 1);
    EXPECT_EQ(shown(), range(0, 19, "P"));
}

TEST_F(GettingStarted, BackKeepsPage1AndOtherwiseGoesBack)
{
    start.show();
    click(start.PrevBtn);
    EXPECT_EQ(start.WkIndex, 1);
    EXPECT_EQ(shown(), range(0, 19, "P"));
    click(start.NextBtn);
    click(start.NextBtn);
    click(start.PrevBtn);
    EXPECT_EQ(start.WkIndex, 2);
    EXPECT_EQ(shown(), range(20, 26, "P"));
}

TEST_F(GettingStarted, CloseHidesAndTheNextShowingStartsAgain)
{
    start.show();
    click(start.NextBtn);
    click(start.NextBtn);
    // Close hides the window and does not destroy it, so the same object is shown again below. It
    // stood at page 3, and the showing has to set it back to 1.
    click(start.CloseBtn);
    EXPECT_FALSE(start.isVisible());
    start.show();
    EXPECT_EQ(start.WkIndex, 1);
    EXPECT_EQ(shown(), range(0, 19, "P"));
}

TEST_F(GettingStarted, ShippedTextPagesOpenWithTheirTitles)
{
    start.SetIntroText(shippedText("QuickStart.txt"));
    start.show();
    EXPECT_EQ(shown().first(), QStringLiteral("Welcome to Quillmere"));
    keepScreenshot(&start, QStringLiteral("QuikStart-Page1"));
    for (int i = 0; i < 4; ++i)
        click(start.NextBtn);
    EXPECT_EQ(shown().first(), QStringLiteral("Edit and Print Photos"));
    keepScreenshot(&start, QStringLiteral("QuikStart-Page5"));
}
