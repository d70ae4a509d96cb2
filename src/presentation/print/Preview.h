#pragma once

// The print window's paper preview as rectangles: fitting the picture's control and the two
// bars that size or move it.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace presentation::print {

// The control shrunk (never grown) to the picture's pixel size, then centred on the paper.
QRect FitPreview(QRect control, QSize paper, QSize picture);

// The horizontal bar at value (0-100) over a bar wkWidth long: the control's width (size mode)
// or its left (place mode) becomes the integer part of wkWidth × value / 100.
QRect horizontalBarChange(QRect control, int value, double wkWidth, bool sizeMode);

// The vertical bar: the height or top becomes the integer part of wkHeight × value / 100, less
// 25. Then a control whose left lies beyond the paper's width or before paperOffset.x() goes to
// a left of 20, and one whose top lies beyond the paper's height or above paperOffset.y() to a
// top of 44.
QRect verticalBarChange(QRect control, int value, double wkHeight, bool sizeMode, QSize paper,
                        QPoint paperOffset);

} // namespace presentation::print
