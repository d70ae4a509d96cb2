#pragma once

// Drawing onto the editor's picture. The pen colour, pen width, fill colour and font belong to
// the canvas and persist from one tool to the next, so a tool that sets none of them draws with
// whatever the last one left ("the picture's current pen colour"). Everything is drawn opaque
// and antialiased.
//
// Angles are degrees from three o'clock, clockwise on the screen (y grows downwards): an arc
// from 0 through 180 is the lower half.
//
// Text is filled into its box with word wrap, laid out right to left and aligned "Trailing" on
// both axes. Trailing is where a line ends in its reading direction: with right-to-left layout
// that is the box's left edge, so lines start at the left; vertically it is the bottom.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>

namespace presentation::editor {

class DrawCanvas {
public:
    QRgb penColor = 0xFF000000;
    double penWidth = 1;
    QRgb fillColor = 0xFFFFFFFF;
    QFont font;

    // A rectangle with corner radius radius (0 for square corners), filled first when fill.
    void rect(QImage& picture, const QRectF& box, double radius, bool fill) const;
    void ellipse(QImage& picture, const QRectF& box, bool fill) const;
    // A line; from a point to itself it is a dot as wide as the pen.
    void line(QImage& picture, QPointF from, QPointF to) const;
    // An arc around centre with the two radii; fill paints the sector it bounds.
    void arc(QImage& picture, QPointF centre, QSizeF radii, double start, double sweep,
             bool fill) const;
    void path(QImage& picture, const QPainterPath& shape, bool fill) const;
    // text in fillColor with font; see the head of this file for where it lands.
    void text(QImage& picture, const QRectF& box, const QString& text) const;
    // source scaled into target.
    void blit(QImage& picture, const QImage& source, const QRectF& target) const;
};

// The picture in a format the painter can draw into: indexed and one-bit pictures become
// 32-bit ones (with alpha when they had it); others are returned as they are.
QImage paintable(const QImage& picture);

// The path of an arc (without the sector's sides), in the canvas's angle convention.
QPainterPath arcPath(QPointF centre, QSizeF radii, double start, double sweep);

} // namespace presentation::editor
