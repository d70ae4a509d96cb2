/*
 * Paints the outer and inner frame straight into the caller's image, with positions taken from the
 * rectangles in ShowRules. Both functions leave the image alone when the width is not positive or
 * there is no picture.
 */
#include "presentation/slideshow/ShowFrames.h"

#include "presentation/slideshow/ShowRules.h"

#include <QPainter>
#include <QPen>

namespace presentation::slideshow {

namespace {

QPen framePen(QRgb colour, int width, Qt::PenJoinStyle join)
{
    QPen pen(QColor::fromRgba(colour), width);
    pen.setJoinStyle(join);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

} // namespace

void drawOuterFrame(QImage& picture, QRgb colour, int width)
{
    // The width check matters because Qt draws a pen of width 0 as a one-pixel line, not as
    // nothing.
    if (width <= 0 || picture.isNull())
        return;
    QPainter p(&picture);
    p.setPen(framePen(colour, width, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(outerFrameRect(picture.size()));
}

void drawInnerFrame(QImage& picture, QRgb colour, int width, int outerWidth)
{
    if (width <= 0 || picture.isNull())
        return;
    QPainter p(&picture);
    // Smooths the rounded corners, which the square outer frame doesn't need.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(framePen(colour, width, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(innerFrameRect(picture.size(), outerWidth), kInnerFrameRadius,
                      kInnerFrameRadius);
}

} // namespace presentation::slideshow
