/*
 * Turns pointer positions into boxes and maps points between a control and the picture shown on
 * it. toPicture and toControl undo each other when neither size is empty.
 */
#include "presentation/editor/ToolGeometry.h"

#include <algorithm>
#include <cmath>

namespace presentation::editor {

QRectF spanRect(QPointF press, QPointF pointer)
{
    // A press at (30, 40) with the pointer at (10, 40) gives left 10, top 40, width 20 and height
    // 1.
    const double left = std::min(press.x(), pointer.x());
    const double top = std::min(press.y(), pointer.y());
    const double w = std::max(1.0, std::fabs(pointer.x() - press.x()));
    const double h = std::max(1.0, std::fabs(pointer.y() - press.y()));
    return QRectF(left, top, w, h);
}

QSizeF arcRadii(QPointF press, QPointF release)
{
    return QSizeF(std::fabs(release.x() - press.x()), std::fabs(release.y() - press.y()));
}

QRectF shapeRect(QPointF click)
{
    return QRectF(click - QPointF(50, 50), click + QPointF(50, 50));
}

QRectF mergeRect(QPointF click, QSizeF area)
{
    // Negative sizes count as 0. A click at (60, 70) with a 200 by 100 area gives the box from
    // (10, 20) to (260, 170).
    return QRectF(click - QPointF(50, 50),
                  click + QPointF(std::max(0.0, area.width()), std::max(0.0, area.height())));
}

QPointF toPicture(QPointF onControl, const QRectF& shown, QSize picture)
{
    // An empty size would mean dividing by zero here or in toControl, so the point is returned
    // unchanged.
    if (shown.isEmpty() || picture.isEmpty())
        return onControl;
    return QPointF((onControl.x() - shown.x()) * picture.width() / shown.width(),
                   (onControl.y() - shown.y()) * picture.height() / shown.height());
}

QPointF toControl(QPointF onPicture, const QRectF& shown, QSize picture)
{
    if (shown.isEmpty() || picture.isEmpty())
        return onPicture;
    return QPointF(shown.x() + onPicture.x() * shown.width() / picture.width(),
                   shown.y() + onPicture.y() * shown.height() / picture.height());
}

QRectF toControl(const QRectF& onPicture, const QRectF& shown, QSize picture)
{
    return QRectF(toControl(onPicture.topLeft(), shown, picture),
                  toControl(onPicture.bottomRight(), shown, picture));
}

} // namespace presentation::editor
