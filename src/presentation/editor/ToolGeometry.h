#pragma once

// Where the drawing tools' boxes lie on the picture, from the press and pointer positions in
// picture pixels.

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace presentation::editor {

// The box spanned by the press point and the pointer, whichever way the drag went; at least
// one pixel wide and high, so a click without a drag gives a 1 x 1 box at the press point.
QRectF spanRect(QPointF press, QPointF pointer);

// The arc tool's radii: the release point's distances from the press point on each axis.
QSizeF arcRadii(QPointF press, QPointF release);

// A listed shape's working box around the click.
QRectF shapeRect(QPointF click);

// The merge target: from 50 above and left of the click to the click plus the size of the
// area chosen on the merge picture.
QRectF mergeRect(QPointF click, QSizeF area);

// A position on a control to a picture pixel position, through the rectangle the picture is
// shown in (its own size, fitted or stretched).
QPointF toPicture(QPointF onControl, const QRectF& shown, QSize picture);
// And back, for drawing over the shown picture.
QPointF toControl(QPointF onPicture, const QRectF& shown, QSize picture);
QRectF toControl(const QRectF& onPicture, const QRectF& shown, QSize picture);

} // namespace presentation::editor
