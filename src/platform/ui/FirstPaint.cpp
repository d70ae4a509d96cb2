/*
 * Runs a function once, on whichever comes first: the window's first paint or the fallback timer.
 * The event filter sees the paint and posts a private event, whose handling calls run, as the
 * timer does. The watch is the window's child, so it goes with the window and takes the pending
 * timer and event along.
 */
#include "platform/ui/FirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace platform::ui {

namespace {

const QEvent::Type kRun = static_cast<QEvent::Type>(QEvent::registerEventType());

class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* window, std::function<void()> fn, int fallbackMs)
        : QObject(window), fn_(std::move(fn))
    {
        window->installEventFilter(this);
        QTimer::singleShot(fallbackMs, this, [this] { run(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == parent()) {
            watched->removeEventFilter(this);
            // Posted behind everything else: the paint under way, and what it queued, go first.
            QCoreApplication::postEvent(this, new QEvent(kRun), Qt::LowEventPriority);
        }
        return false;
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != kRun)
            return QObject::event(event);
        run();
        return true;
    }

private:
    void run()
    {
        if (!fn_)
            return;
        // Both ways may still lead here; emptying fn_ makes the second call return at once.
        const std::function<void()> fn = std::move(fn_);
        fn_ = nullptr;
        parent()->removeEventFilter(this);
        deleteLater();
        fn();
    }

    std::function<void()> fn_;
};

} // namespace

void afterFirstPaint(QWidget* window, std::function<void()> fn, int fallbackMs)
{
    new FirstPaintWatch(window, std::move(fn), fallbackMs);
}

} // namespace platform::ui
