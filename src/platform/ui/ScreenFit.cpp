/*
 * Brings a window back into the free area of its screen. keepOnScreen measures the window with its
 * frame, screenFor picks the screen and fitInto computes the new rectangle; when that equals the
 * old one, the window is not touched.
 */
#include "platform/ui/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace platform::ui {

namespace {

// The screen showing most of rect, else the one nearest to its centre.
QScreen* screenFor(const QRect& rect)
{
    QScreen* best = nullptr;
    qint64 bestArea = 0, bestDistance = std::numeric_limits<qint64>::max();
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->geometry().intersected(rect);
        const qint64 area = qint64(common.width()) * common.height();
        const QPoint d = s->geometry().center() - rect.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        // Distance counts only until some screen overlaps rect; from then on only a larger overlap
        // wins.
        if (area > bestArea || (bestArea == 0 && distance < bestDistance)) {
            best = s;
            bestArea = area;
            bestDistance = distance;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

} // namespace

QRect fitInto(QRect frame, QRect area)
{
    if (area.isEmpty())
        return frame;
    const int w = std::min(frame.width(), area.width());
    const int h = std::min(frame.height(), area.height());
    // w is at most the area's width, so the upper bound is never below the lower one, as
    // std::clamp needs. A frame 400 wide at x 1800, in an area 1920 wide from 0, moves to 1520.
    const int x = std::clamp(frame.x(), area.left(), area.left() + area.width() - w);
    const int y = std::clamp(frame.y(), area.top(), area.top() + area.height() - h);
    return QRect(x, y, w, h);
}

void keepOnScreen(QWidget* window)
{
    if (!window || !window->isWindow() ||
        (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect frame = window->frameGeometry();
    const QScreen* screen = screenFor(frame);
    if (!screen)
        return;
    const QRect fitted = fitInto(frame, screen->availableGeometry());
    if (fitted == frame)
        return;
    // The frame's own edges (none before the window manager has framed the window once).
    const QSize edges = frame.size() - window->size();
    // resize takes the size without the frame, while move places the frame's corner, so the edges
    // come off here only.
    if (fitted.size() != frame.size())
        window->resize((fitted.size() - edges).expandedTo(window->minimumSize()));
    window->move(fitted.topLeft());
}

} // namespace platform::ui
