/*
 * Computes the preview's rectangles by plain integer geometry, returning a changed copy of the
 * control each time.
 */
#include "presentation/print/Preview.h"

#include <algorithm>

namespace presentation::print {

QRect FitPreview(QRect control, QSize paper, QSize picture)
{
    const int h = std::min(control.height(), picture.height());
    const int w = std::min(control.width(), picture.width());
    // A 400 × 300 control with a 200 × 500 picture on 600 × 800 paper becomes 200 × 300 at (200,
    // 250); the control's old position plays no part.
    return QRect((paper.width() - w) / 2, (paper.height() - h) / 2, w, h);
}

QRect horizontalBarChange(QRect control, int value, double wkWidth, bool sizeMode)
{
    const int n = int(wkWidth * value / 100);
    if (sizeMode)
        control.setWidth(n);
    else
        control.moveLeft(n);
    return control;
}

QRect verticalBarChange(QRect control, int value, double wkHeight, bool sizeMode, QSize paper,
                        QPoint paperOffset)
{
    const int n = int(wkHeight * value / 100) - 25;
    if (sizeMode)
        control.setHeight(n);
    else
        control.moveTop(n);
    // Both checks run in size mode too, and moving an edge keeps the size just set.
    if (control.left() > paper.width() || control.left() < paperOffset.x())
        control.moveLeft(20);
    if (control.top() > paper.height() || control.top() < paperOffset.y())
        control.moveTop(44);
    return control;
}

} // namespace presentation::print
