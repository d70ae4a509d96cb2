/*
 * Checks that afterFirstPaint runs its callback after the widget has painted, falls back to a time
 * limit when no paint comes, and drops the callback when the widget is destroyed first. The tests
 * count runs in a captured int and turn the event loop so that the pending work can happen.
 */
#include "platform/ui/FirstPaint.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::ui::afterFirstPaint;

// Records whether the window had painted when the work ran.
struct Painted : QObject {
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        painted = painted || e->type() == QEvent::Paint;
        // False passes the event on, so the window still paints.
        return false;
    }
};

TEST(AfterFirstPaint, RunsOnceAfterTheWindowHasPainted)
{
    QWidget window;
    window.resize(200, 100);
    Painted watch;
    window.installEventFilter(&watch);
    int runs = 0;
    bool paintedFirst = false;
    afterFirstPaint(&window, [&] {
        ++runs;
        paintedFirst = watch.painted;
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0); // not before the window is shown
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 5000));
    EXPECT_TRUE(paintedFirst);
    window.update();
    QTest::qWait(100);
    EXPECT_EQ(runs, 1);
}

TEST(AfterFirstPaint, AWindowThatDoesNotPaintRunsItAfterTheFallback)
{
    QWidget hidden;
    int runs = 0;
    QElapsedTimer t;
    t.start();
    afterFirstPaint(
        &hidden, [&] { ++runs; }, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 5000));
    // Ten milliseconds of slack for a timer that fires slightly early.
    EXPECT_GE(t.elapsed(), 90);
    hidden.show(); // a later first paint does not run it again
    QTest::qWait(200);
    EXPECT_EQ(runs, 1);
}

TEST(AfterFirstPaint, NothingRunsOnceTheWindowIsGone)
{
    int runs = 0;
    {
        auto window = std::make_unique<QWidget>();
        afterFirstPaint(
            window.get(), [&] { ++runs; }, 50);
    }
    // Three times the 50 ms fallback, so a callback left pending would have run by now.
    QTest::qWait(150);
    EXPECT_EQ(runs, 0);
}

} // namespace
