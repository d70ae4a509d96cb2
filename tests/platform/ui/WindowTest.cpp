/*
 * Tests the window base class and the screen fitting with a small probe window that logs its hook
 * and handler calls in a string list. The probe registers itself in one pointer shared by the
 * tests, so each test relies on that pointer being cleared when its window goes. Members of the
 * probe let a test refuse a close or make the close query throw, and the resulting messages are
 * read from scripted dialogs. The fitting is checked as plain rectangle arithmetic and again
 * through a real window on the primary screen.
 */
#include "platform/ui/Window.h"
#include "platform/ui/ScreenFit.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/os/Error.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <memory>

namespace {

class TProbeWin1;
TProbeWin1* ProbeWin1 = nullptr;

// A window made the way every window of the program is made.
class TProbeWin1 : public platform::ui::Window<QWidget> {
public:
    TProbeWin1()
    {
        Button1 = new QPushButton(this);
        SpinBox1 = new QSpinBox(this);
        // Button1Click throws, and its message is expected among the dialog notices, so the
        // exception has to be caught between signal and slot. A plain connect would let it pass up
        // through Qt's signal code.
        platform::ui::connectGuarded(Button1, &QPushButton::clicked, this,
                                     &TProbeWin1::Button1Click);
        platform::ui::connectGuarded(SpinBox1, &QSpinBox::valueChanged, this,
                                     &TProbeWin1::SpinBox1Change);
    }

    void FormShow() override { calls << "show"; }
    bool FormCloseQuery() override
    {
        // Logged before the throw, so a query that fails still leaves its entry.
        calls << "closequery";
        if (failQuery)
            throw platform::Error("cannot close now");
        return allowClose;
    }
    void FormClose() override { calls << "close"; }

    void Button1Click()
    {
        calls << "click";
        throw platform::Error("the click failed");
    }
    void SpinBox1Change(int value) { calls << QStringLiteral("spin %1").arg(value); }

    QPushButton* Button1;
    QSpinBox* SpinBox1;
    QStringList calls;
    bool allowClose = true;
    bool failQuery = false;

private:
    // Declared last: members are destroyed in reverse order, so the registration ends before calls
    // and the other members go.
    platform::ui::Instance<TProbeWin1> instance_{ProbeWin1, this};
};

} // namespace

TEST(Window, RegistersItsInstanceForItsLifeOnly)
{
    ASSERT_EQ(ProbeWin1, nullptr);
    {
        TProbeWin1 w;
        EXPECT_EQ(ProbeWin1, &w);
        {
            // A second window takes the variable and clears it when it goes.
            TProbeWin1 second;
            EXPECT_EQ(ProbeWin1, &second);
        }
        EXPECT_EQ(ProbeWin1, nullptr);
        // Set back by hand, so that the last check proves w clears the variable itself. Left null,
        // it would pass whatever w did.
        ProbeWin1 = &w;
    }
    EXPECT_EQ(ProbeWin1, nullptr);
}

TEST(Window, ShowAndCloseRunTheirHooksAndAFailingHandlerIsShown)
{
    platform::ui::ScopedDialogs dialogs;
    TProbeWin1 w;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.calls, QStringList{"show"});

    w.Button1->click();
    ASSERT_EQ(dialogs.script.notices(), QStringList{"the click failed"});
    w.SpinBox1->setValue(3); // a handler may take the signal's argument
    EXPECT_EQ(w.calls.last(), "spin 3");

    w.calls.clear();
    w.allowClose = false;
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    w.failQuery = true; // an error while asking keeps the window open, and is shown
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(dialogs.script.notices().last(), "cannot close now");
    w.failQuery = false;
    w.allowClose = true;
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    // Three tries to close: refused, failed, allowed. Each one asks, but FormClose runs only for
    // the last.
    EXPECT_EQ(w.calls, (QStringList{"closequery", "closequery", "closequery", "close"}));
}

TEST(ScreenFit, AFrameIsMovedAndShrunkIntoTheArea)
{
    // The area covers x 0 to 1599 and y 30 to 999. A frame that fits keeps its size and moves just
    // far enough: 1600 - 640 gives x 960, and 30 + 970 - 320 gives y 680. A side longer than the
    // area is cut to it, without touching the other side: the 1200 high frame keeps x 200 and
    // width 640.
    const QRect area(0, 30, 1600, 970);
    struct Case {
        const char* what;
        QRect frame, expected;
    };
    const std::vector<Case> cases = {
        {"inside stays", {100, 100, 640, 320}, {100, 100, 640, 320}},
        {"past the right and bottom", {1500, 900, 640, 320}, {960, 680, 640, 320}},
        {"above and left", {-500, -300, 640, 320}, {0, 30, 640, 320}},
        {"taller than the area", {200, 0, 640, 1200}, {200, 30, 640, 970}},
        {"larger every way", {-10, -10, 2000, 1100}, {0, 30, 1600, 970}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ui::fitInto(c.frame, area), c.expected) << c.what;
}

TEST(ScreenFit, AWindowShownBeyondTheScreenOpensInsideIt)
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QPoint place;
        QSize size;
    };
    for (const Case& c : std::vector<Case>{{{free.right() - 50, free.bottom() - 30}, {400, 300}},
                                           {{-900, -900}, {400, 300}},
                                           {{10, 10}, free.size() + QSize(300, 200)}}) {
        TProbeWin1 w;
        w.resize(c.size);
        w.move(c.place);
        w.show();
        EXPECT_EQ(w.calls, QStringList{"show"});
        // frameGeometry includes the title bar and borders, so the whole frame has to fit and not
        // just the client area.
        EXPECT_TRUE(free.contains(w.frameGeometry()))
            << w.frameGeometry().x() << "," << w.frameGeometry().y() << " "
            << w.frameGeometry().width() << "x" << w.frameGeometry().height();
    }
}
