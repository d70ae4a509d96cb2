#pragma once

// Keeping windows on the screen: a window never opens beyond the free area of its screen (the
// screen less panels and docks), wherever it was placed or last left.

#include <QRect>

class QWidget;

namespace platform::ui {

// frame moved, and shrunk where it is larger, so that it lies whole inside area.
QRect fitInto(QRect frame, QRect area);

// Moves a top-level window, frame included, whole into the free area of the screen it is on
// (the nearest screen when it is on none), shrinking it no further than its minimum size.
// Maximised, full-screen and child widgets are left as they are.
void keepOnScreen(QWidget* window);

} // namespace platform::ui
