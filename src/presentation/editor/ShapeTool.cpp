/*
 * Draws the chosen shape and its inner and outer outlines, either into a small preview or onto the
 * picture. WkPathData is the working path: LoadShapePath resets it from the table, and each
 * outline then rewrites it in place, so outlines build on one another until the next load. The
 * fill, inner and outer flags and the fill colour recorded while previewing decide what DrawShape
 * later puts on the picture.
 */
#include "presentation/editor/ShapeTool.h"

#include "presentation/editor/ShapeTable.h"

namespace presentation::editor {

bool ShapeTool::LoadShapePath(int index)
{
    index_ = index;
    if (!hasPath(index)) {
        // Clearing keeps the previous shape's path from being drawn by a later outline call.
        WkPathData.clear();
        return false;
    }
    WkPathData = shapeRow(index).path;
    return true;
}

void ShapeTool::OffsetPathNumbers(QChar code, double n, const ShapeControls& c)
{
    // Only 'I' selects the inner rule; any other code takes the outer one. With n = 2 a coordinate
    // of 10 becomes 20 when multiplying and 12 when adding.
    const bool multiply = code == QLatin1Char('I') ? c.inner.multiply : c.outer.multiply;
    WkPathData = offsetPathNumbers(WkPathData, multiply ? PathOp::Multiply : PathOp::Add, n);
}

void ShapeTool::PreviewShape(int index, const ShapeControls& c)
{
    LoadShapePath(index);
    // A different shape starts on a cleared preview with flags taken from the tick boxes. The same
    // shape again is drawn over what is there and keeps its flags.
    if (index != HLDLIST8_INDEX) {
        if (preview.isNull())
            preview = QImage(90, 90, QImage::Format_ARGB32_Premultiplied);
        preview.fill(Qt::transparent);
        HLDLIST8_INDEX = index;
        DRWFIL_FLG = c.fillTicked;
        DRWINN_FLG = c.innerTicked;
        DRWOUT_FLG = c.outerTicked;
    }
    IMAGENOBITMAP_FLG = true;
    if (DRWFIL_FLG)
        PATHFILL_CLR = c.panel;
    // An index outside the table leaves here, after the preview was cleared for it, and so shows
    // an empty preview.
    if (index < 0 || index >= kShapeCount)
        return;
    previewPen.fillColor = PATHFILL_CLR;
    const ShapeRow& row = shapeRow(index);
    switch (row.kind) {
    case ShapeKind::Path:
        previewPen.path(preview, toPainterPath(WkPathData), c.fillTicked);
        break;
    case ShapeKind::Circle:
    case ShapeKind::Ellipse:
        previewPen.ellipse(preview, row.previewBox, c.fillTicked);
        break;
    case ShapeKind::Arc:
        previewPen.arc(preview, QPointF(40, 40), QSizeF(40, 40), row.start, row.sweep,
                       c.fillTicked);
        break;
    }
}

void ShapeTool::DrawShape(DrawCanvas& canvas, QImage& picture, int index, QPointF click,
                          const ShapeControls& c)
{
    // Reloading drops the changes that preview outlines made to the working path.
    LoadShapePath(index);
    if (index < 0 || index >= kShapeCount)
        return;
    const ShapeRow& row = shapeRow(index);
    canvas.fillColor = PATHFILL_CLR;
    switch (row.kind) {
    case ShapeKind::Path:
        // The moved path is stored back because the outlines below continue from it. With a click
        // at x = 100, a 40 becomes 140; adding 3 for the inner outline gives 143, and adding -2
        // for the outer one then gives 141.
        WkPathData = translatePath(WkPathData, click.x(), click.y());
        canvas.path(picture, toPainterPath(WkPathData), DRWFIL_FLG);
        break;
    case ShapeKind::Circle:
    case ShapeKind::Ellipse:
        canvas.ellipse(picture, row.pictureBox.translated(click), DRWFIL_FLG);
        break;
    case ShapeKind::Arc:
        canvas.arc(picture, click, QSizeF(40, 40), row.start, row.sweep, DRWFIL_FLG);
        break;
    }
    if (DRWINN_FLG)
        DrawInnerOutline(canvas, picture, true, c);
    if (DRWOUT_FLG)
        DrawOuterOutline(canvas, picture, true, c);
}

void ShapeTool::outline(DrawCanvas& canvas, QImage& picture, bool onPicture, bool outer,
                        const ShapeControls& c)
{
    const OutlineRule& rule = outer ? c.outer : c.inner;
    // Circles, arcs and ellipses have an empty working path, so nothing is stroked for them, but
    // the colour and flags below are still set.
    if (hasPath(index_))
        OffsetPathNumbers(outer ? QLatin1Char('O') : QLatin1Char('I'), leadingNumber(rule.number),
                          c);
    QRgb& colour = outer ? PATHOUT_CLR : PATHINN_CLR;
    colour = c.panel;
    if (!onPicture && !IMAGENOBITMAP_FLG) {
        preview = QImage(87, 83, QImage::Format_ARGB32_Premultiplied);
        preview.fill(Qt::transparent);
    }
    DrawCanvas& pen = onPicture ? canvas : previewPen;
    QImage& target = onPicture ? picture : preview;
    // The colour stays on the canvas afterwards, so the next shape's own line is drawn with it
    // unless something sets another.
    pen.penColor = colour;
    pen.path(target, toPainterPath(WkPathData), false);
    if (!onPicture) {
        IMAGENOBITMAP_FLG = true;
        (outer ? DRWOUT_FLG : DRWINN_FLG) = true;
    }
}

void ShapeTool::DrawInnerOutline(DrawCanvas& canvas, QImage& picture, bool onPicture,
                                 const ShapeControls& c)
{
    outline(canvas, picture, onPicture, false, c);
}

void ShapeTool::DrawOuterOutline(DrawCanvas& canvas, QImage& picture, bool onPicture,
                                 const ShapeControls& c)
{
    outline(canvas, picture, onPicture, true, c);
}

void ShapeTool::DrawInnerOutlineInPreview(const ShapeControls& c)
{
    // outline does not touch the canvas or picture arguments when onPicture is false, so an empty
    // image is enough.
    QImage none;
    outline(previewPen, none, false, false, c);
}

void ShapeTool::DrawOuterOutlineInPreview(const ShapeControls& c)
{
    QImage none;
    outline(previewPen, none, false, true, c);
}

} // namespace presentation::editor
