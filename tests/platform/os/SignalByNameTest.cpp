// Signals connected by their names: what the network code uses for the classes of Qt Network,
// whose library is loaded on its first call.

#include "platform/os/SignalByName.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <stdexcept>

using platform::os::connectByName;

namespace {

// Lets events run until the timer has fired once more.
void fireOnce(QTimer& timer)
{
    bool fired = false;
    QObject probe;
    QObject::connect(&timer, &QTimer::timeout, &probe, [&fired] { fired = true; });
    timer.start(0);
    QElapsedTimer waited;
    waited.start();
    while (!fired && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(fired);
}

} // namespace

TEST(SignalByName, TheSlotRunsOnEachEmissionWhileItsContextLives)
{
    QTimer timer;
    timer.setSingleShot(true);
    auto context = std::make_unique<QObject>();
    int calls = 0;
    connectByName(&timer, "timeout()", context.get(), [&calls] { ++calls; });
    fireOnce(timer);
    fireOnce(timer);
    EXPECT_EQ(calls, 2);
    context.reset();
    fireOnce(timer);
    EXPECT_EQ(calls, 2) << "nothing is called once the context is gone";
}

TEST(SignalByName, ThePointerArgumentReachesTheSlot)
{
    QObject context;
    QObject* seen = nullptr;
    auto* sender = new QObject;
    connectByName(sender, "destroyed(QObject*)", &context, [&seen](QObject* o) { seen = o; });
    QObject* const address = sender;
    delete sender;
    EXPECT_EQ(seen, address);
}

TEST(SignalByName, AnUnknownSignalIsAnErrorNotASilentMiss)
{
    QTimer timer;
    QObject context;
    EXPECT_THROW(connectByName(&timer, "finished()", &context, [] {}), std::logic_error);
    EXPECT_THROW(connectByName(&timer, "timeout(int)", &context, [](QObject*) {}),
                 std::logic_error);
}
