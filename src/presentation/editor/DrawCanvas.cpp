/*
 * Paints shapes, text and images through a QPainter that each drawing method opens on the picture
 * it is given and ends on return. rect and ellipse only build a path and hand it to path, which
 * fills first and strokes after; arc keeps that order too. None of these methods calls paintable,
 * so an indexed or one-bit picture has to be converted by it beforehand.
 */
#include "presentation/editor/DrawCanvas.h"

#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace presentation::editor {

namespace {

QPainter* begin(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return &p;
}

QPen pen(const DrawCanvas& c, Qt::PenCapStyle cap = Qt::FlatCap)
{
    return QPen(QColor::fromRgba(c.penColor), c.penWidth, Qt::SolidLine, cap, Qt::MiterJoin);
}

// A stroke of odd width centred on whole coordinates would cover two rows of pixels by half
// each; moved to the pixels' centres it covers whole pixels, so a line from 10, 10 is drawn on
// pixel 10, 10 and a one-pixel line stays crisp.
void alignStroke(QPainter& p, double width)
{
    // Widths 1 and 2.5 round to 1 and 3 and shift the stroke; 2 and 2.4 both round to 2 and leave
    // it in place.
    if (std::lround(width) % 2 == 1)
        p.translate(0.5, 0.5);
}

QRectF box(QPointF centre, QSizeF radii)
{
    return QRectF(centre.x() - radii.width(), centre.y() - radii.height(), 2 * radii.width(),
                  2 * radii.height());
}

} // namespace

QImage paintable(const QImage& picture)
{
    switch (picture.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Alpha8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Invalid:
        // A null picture has no pixels to convert, so it goes back as it came.
        if (picture.isNull())
            return picture;
        return picture.convertToFormat(
            picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    default:
        return picture;
    }
}

void DrawCanvas::rect(QImage& picture, const QRectF& r, double radius, bool fill) const
{
    QPainterPath shape;
    if (radius > 0)
        shape.addRoundedRect(r, radius, radius);
    else
        shape.addRect(r);
    path(picture, shape, fill);
}

void DrawCanvas::ellipse(QImage& picture, const QRectF& r, bool fill) const
{
    QPainterPath shape;
    shape.addEllipse(r);
    path(picture, shape, fill);
}

void DrawCanvas::line(QImage& picture, QPointF from, QPointF to) const
{
    QPainter p(&picture);
    begin(p);
    alignStroke(p, penWidth);
    // The round cap makes the dot of equal points a disc; a flat cap would make it square.
    p.setPen(pen(*this, Qt::RoundCap));
    if (from == to)
        p.drawPoint(from);
    else
        p.drawLine(from, to);
}

QPainterPath arcPath(QPointF centre, QSizeF radii, double start, double sweep)
{
    QPainterPath path;
    // Qt counts counter-clockwise with y up; ours go clockwise on the screen.
    path.arcMoveTo(box(centre, radii), -start);
    // 0 through 180 reaches Qt as 0 and -180, which passes six o'clock. Without the arcMoveTo
    // before it, arcTo would first draw a line from 0, 0 to the arc's start.
    path.arcTo(box(centre, radii), -start, -sweep);
    return path;
}

void DrawCanvas::arc(QImage& picture, QPointF centre, QSizeF radii, double start, double sweep,
                     bool fill) const
{
    QPainter p(&picture);
    begin(p);
    if (fill) {
        // The sector starts at the centre, so arcTo adds one straight side and closeSubpath the
        // other. The stroke below uses arcPath instead, which leaves both sides without a line.
        QPainterPath sector(centre);
        sector.arcTo(box(centre, radii), -start, -sweep);
        sector.closeSubpath();
        p.fillPath(sector, QColor::fromRgba(fillColor));
    }
    alignStroke(p, penWidth);
    p.strokePath(arcPath(centre, radii, start, sweep), pen(*this));
}

void DrawCanvas::path(QImage& picture, const QPainterPath& shape, bool fill) const
{
    QPainter p(&picture);
    begin(p);
    if (fill)
        p.fillPath(shape, QColor::fromRgba(fillColor));
    // The shift must follow the fill: it moves everything painted after it, and only the stroke
    // should move.
    alignStroke(p, penWidth);
    p.strokePath(shape, pen(*this));
}

void DrawCanvas::text(QImage& picture, const QRectF& r, const QString& text) const
{
    QPainter p(&picture);
    begin(p);
    p.setFont(font);
    p.setPen(QColor::fromRgba(fillColor));
    QTextOption option(Qt::AlignTrailing | Qt::AlignBottom);
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(Qt::RightToLeft);
    p.drawText(r, text, option);
}

void DrawCanvas::blit(QImage& picture, const QImage& source, const QRectF& target) const
{
    QPainter p(&picture);
    begin(p);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, source);
}

} // namespace presentation::editor
