#pragma once

// The Shapes tab without its widgets: the chosen shape's path, the fill and outline wishes and
// colours, the preview picture, and drawing a shape on the picture at a click.

#include "presentation/editor/DrawCanvas.h"
#include "presentation/editor/ShapePaths.h"

#include <QImage>
#include <QString>

namespace presentation::editor {

// An outline's rule as the tab's group shows it: add or multiply, and the number box's text.
struct OutlineRule {
    bool multiply = false;
    QString number;
};

// What the tab's controls say when a shape is drawn or previewed.
struct ShapeControls {
    bool fillTicked = true, innerTicked = false, outerTicked = false;
    OutlineRule inner{false, QStringLiteral("-2")};
    OutlineRule outer{false, QStringLiteral("4")};
    QRgb panel = 0xFFFFFFFF; // the colour panel's colour
};

class ShapeTool {
public:
    QString WkPathData; // the chosen shape's path text
    int HLDLIST8_INDEX = -1;
    bool IMAGENOBITMAP_FLG = false;
    bool DRWFIL_FLG = false, DRWINN_FLG = false, DRWOUT_FLG = false;
    QRgb PATHFILL_CLR = 0xFFFFFFFF, PATHINN_CLR = 0xFFFFFFFF, PATHOUT_CLR = 0xFFFFFFFF;
    QImage preview;        // Image7's picture
    DrawCanvas previewPen; // the preview's own canvas state

    // Puts the row's path into WkPathData (empty for circles, arcs and ellipses); false when
    // the row has no path, so its outline controls are to be disabled.
    bool LoadShapePath(int index);
    // Rewrites WkPathData with the rule of code 'I' (inner) or 'O' (outer) and n.
    void OffsetPathNumbers(QChar code, double n, const ShapeControls& c);
    void PreviewShape(int index, const ShapeControls& c);
    // Draws row index at click on picture with the picture's canvas, then the wanted outlines.
    void DrawShape(DrawCanvas& canvas, QImage& picture, int index, QPointF click,
                   const ShapeControls& c);
    // onPicture false: into the preview (made when there is none yet).
    void DrawInnerOutline(DrawCanvas& canvas, QImage& picture, bool onPicture,
                          const ShapeControls& c);
    void DrawOuterOutline(DrawCanvas& canvas, QImage& picture, bool onPicture,
                          const ShapeControls& c);
    void DrawInnerOutlineInPreview(const ShapeControls& c);
    void DrawOuterOutlineInPreview(const ShapeControls& c);

private:
    void outline(DrawCanvas& canvas, QImage& picture, bool onPicture, bool outer,
                 const ShapeControls& c);
    int index_ = -1;
};

} // namespace presentation::editor
