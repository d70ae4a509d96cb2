/*
 * Lets a long fill serve pending events and notice that it was replaced. A fill started from
 * within processEvents raises the shared generation, so the older one's next keepGoing returns
 * false.
 */
#include "platform/ui/ChunkedFill.h"

#include <QApplication>

namespace platform::ui {

ChunkedFill::ChunkedFill(int& generation, int intervalMs)
    : generation_(generation), mine_(++generation), intervalMs_(intervalMs)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    sinceLastRound_.start();
}

ChunkedFill::~ChunkedFill()
{
    QApplication::restoreOverrideCursor();
}

bool ChunkedFill::keepGoing()
{
    if (sinceLastRound_.elapsed() >= intervalMs_) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Restarted after the events ran, so their own time does not count towards the next
        // interval.
        sinceLastRound_.restart();
    }
    return generation_ == mine_;
}

} // namespace platform::ui
