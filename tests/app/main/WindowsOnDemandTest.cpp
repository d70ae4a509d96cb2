// Only the main window is made at start (and the group window, whose making fills the Organize
// tab's group list); every other window is made when first used, and then sees the same data.

#include "AppFixture.h"
#include "ComboItems.h"
#include "app/OptionsTab.h"
#include "app/OrganizeTab.h"
#include "app/SelectTab.h"
#include "app/help/HelpWin.h"
#include "app/help/QuikStart.h"
#include "app/windows/DspFile.h"
#include "app/windows/DspPhotos.h"
#include "app/windows/GroupM.h"
#include "app/windows/OrganizeM.h"
#include "app/windows/OrgnHead.h"
#include "app/windows/TextView.h"
#include "presentation/CameraWin.h"
#include "presentation/MediaPlay.h"
#include "presentation/PicPrmpt.h"
#include "presentation/PictEdit.h"
#include "presentation/PrntPrmpt.h"
#include "presentation/SldShow.h"
#include "sharing/EMailAddr.h"
#include "sharing/EMailSetup.h"
#include "sharing/MailPanel.h"
#include "sharing/ShareTab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <map>
#include <string>

namespace {

using WindowsOnDemand = AppFixture;

// Each window made on demand, by name, as the window itself when it exists.
std::map<std::string, QWidget*> madeWindows()
{
    return {{"PictEdit1", PictEdit1},   {"TextView1", TextView1},   {"MediaPlay1", MediaPlay1},
            {"Organize1", Organize1},   {"OrgnHead1", OrgnHead1},   {"PictPrmt1", PictPrmt1},
            {"DspPhotos1", DspPhotos1}, {"DspFile1", DspFile1},     {"PrntPrmpt1", PrntPrmpt1},
            {"SldShow1", SldShow1},     {"EMailAddr1", EMailAddr1}, {"EMailSet1", EMailSet1},
            {"HelpWin1", HelpWin1},     {"QuikStart1", QuikStart1}, {"CameraWin1", CameraWin1}};
}

std::vector<std::string> namesOfMade()
{
    std::vector<std::string> made;
    for (const auto& [name, window] : madeWindows())
        if (window)
            made.push_back(name);
    return made;
}

} // namespace

TEST_F(WindowsOnDemand, StartMakesTheMainWindowOnlyAndFillsTheGroupList)
{
    TVimbrel1& m = start();
    EXPECT_EQ(namesOfMade(), std::vector<std::string>{});
    EXPECT_FALSE(Group1);
    EXPECT_EQ(m.Organize().CMBGROUP->count(), 10); // the default groups, made at first start
    EXPECT_TRUE(exists("Groups.cds"));
    stop();

    // A later start lists the stored groups by name, the first chosen; the Group window made
    // afterwards shows the same groups and leaves the list as it was.
    TVimbrel1& again = start();
    EXPECT_FALSE(Group1);
    const QStringList listed = qmtest::comboItems(again.Organize().CMBGROUP);
    ASSERT_EQ(listed.size(), 10);
    EXPECT_EQ(listed.first(), "Associates");
    EXPECT_EQ(again.Organize().CMBGROUP->currentIndex(), 0);
    again.Organize().TOGrpBtn->click();
    ASSERT_TRUE(Group1);
    EXPECT_TRUE(Group1->isVisible());
    EXPECT_EQ(Group1->ClientDataSet1.RecordCount(), 10);
    EXPECT_EQ(qmtest::comboItems(again.Organize().CMBGROUP), listed);
    Group1->close();
}

TEST_F(WindowsOnDemand, EachButtonMakesAndShowsItsWindowAlone)
{
    const struct {
        const char* window;
        std::function<QToolButton*(TVimbrel1&)> button;
    } cases[] = {
        {"SldShow1", [](TVimbrel1& m) { return m.Organize().TOSlideBtn; }},
        {"SldShow1", [](TVimbrel1& m) { return m.Select().CornerButton3; }},
        {"PrntPrmpt1", [](TVimbrel1& m) { return m.Organize().TOPrintBtn; }},
        {"PrntPrmpt1", [](TVimbrel1& m) { return m.Select().TPrintBtn; }},
        {"OrgnHead1", [](TVimbrel1& m) { return m.Organize().TNewAlbBtn; }},
        {"DspPhotos1", [](TVimbrel1& m) { return m.Select().TThumbNlBtn; }},
        {"HelpWin1", [](TVimbrel1& m) { return m.Select().THelpBtn; }},
        {"EMailSet1", [](TVimbrel1& m) { return m.Share().Mail->MSetUpBtn; }},
        {"EMailAddr1", [](TVimbrel1& m) { return m.Share().Mail->MContactBtn; }},
    };
    for (const auto& c : cases) {
        TVimbrel1& m = start();
        m.state.options.QKSTRTNO_FLG = true; // no getting-started window in the way
        m.show();
        QApplication::processEvents();
        c.button(m)->click();
        QApplication::processEvents();
        EXPECT_EQ(namesOfMade(), std::vector<std::string>{c.window}) << c.window;
        QWidget* window = madeWindows()[c.window];
        ASSERT_TRUE(window) << c.window;
        EXPECT_TRUE(window->isVisible()) << c.window;
        stop();
    }
}

TEST_F(WindowsOnDemand, TheFirstShowingMakesTheGettingStartedWindowUnlessSwitchedOff)
{
    TVimbrel1& m = start();
    m.Options().CHKQKSTOF->click();
    m.Options().OSaveBtn->click();
    m.show();
    QApplication::processEvents();
    EXPECT_FALSE(QuikStart1);
    stop();

    TVimbrel1& again = start();
    again.Options().CHKQKSTOF->click();
    EXPECT_FALSE(QuikStart1);
    // The main window is on the screen before the getting-started window is made, so the
    // user sees it as soon as it is ready; the other window follows, centred over it.
    struct PaintWatch : QObject {
        bool paintedAlone = false, painted = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && !painted) {
                painted = true;
                paintedAlone = !QuikStart1;
            }
            return false;
        }
    } watch;
    again.installEventFilter(&watch);
    again.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return QuikStart1 && QuikStart1->isVisible(); }));
    again.removeEventFilter(&watch);
    EXPECT_TRUE(watch.paintedAlone);
    EXPECT_EQ(QuikStart1->frameGeometry().center(), again.frameGeometry().center());
}

TEST_F(WindowsOnDemand, AWindowMadeLateSeesWhatTheMainWindowHoldsAndHandsBack)
{
    TVimbrel1& m = start();
    const QString photo = picture("photos/red.png", Qt::red, {32, 24});
    m.BldTileList1(file("photos"));
    waitForTiles();
    // A picture chosen on the Select tab goes to the editor, made for it.
    platform::ui::TileList& tiles = *m.Select().TileList1;
    int red = -1;
    for (int i = 0; i < tiles.count(); ++i)
        if (tiles.tile(i).Caption == "red.png")
            red = i;
    ASSERT_GE(red, 0);
    tiles.setSelected(red);
    m.Select().TileList1TileClick(red);
    ASSERT_TRUE(PictEdit1);
    EXPECT_EQ(PictEdit1->Image1->image().size(), QSize(32, 24));
    EXPECT_EQ(namesOfMade(), std::vector<std::string>{"PictEdit1"});
    // Its Send reaches the Share tab, linked when the editor was made.
    PictEdit1->TSendBtn->click();
    EXPECT_EQ(m.Share().Image13->image().size(), QSize(32, 24));
    EXPECT_EQ(m.TabControl1->currentWidget(), m.TabItem3);
    // The group window's list, filled at start, is the one the item window offers.
    Organize1->show();
    QApplication::processEvents();
    EXPECT_EQ(Organize1->CMBGROUP->count(), m.Organize().CMBGROUP->count());
}

TEST_F(WindowsOnDemand, WindowsMadeInAnyOrderAreReleasedWithoutTouchingEachOther)
{
    TVimbrel1& m = start();
    // The photo settings dialog makes the editor first, which it belongs to.
    EXPECT_FALSE(PictPrmt1->isVisible());
    EXPECT_TRUE(PictEdit1);
    SldShow1->show();
    HelpWin1->show();
    QApplication::processEvents();
    m.close();
    windows.reset();
    EXPECT_EQ(namesOfMade(), std::vector<std::string>{});
    EXPECT_FALSE(Group1);
}
