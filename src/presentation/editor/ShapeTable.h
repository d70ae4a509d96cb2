#pragma once

// The fixed list of shapes the Shapes tab offers: path shapes given as text in a 90 x 90 box,
// and circles, arcs and ellipses given by boxes and angles.

#include <QRectF>
#include <QString>
#include <QStringList>

namespace presentation::editor {

inline constexpr int kShapeCount = 68;

enum class ShapeKind { Path, Circle, Arc, Ellipse };

struct ShapeRow {
    QString name;
    ShapeKind kind = ShapeKind::Path;
    QString path;      // path shapes: the path text
    QRectF previewBox; // circles and ellipses: the box in the preview
    QRectF pictureBox; // circles and ellipses: the box from the click point on the picture
    // Arcs: centre 40, 40 in the preview and the click point on the picture, radius 40; angles
    // in degrees from three o'clock, clockwise on the screen.
    double start = 0;
    double sweep = 0;
};

// The row at index (0 to kShapeCount - 1).
const ShapeRow& shapeRow(int index);
QStringList shapeNames();
// Circles, arcs and ellipses: no path and no inner or outer outline.
bool hasPath(int index);

} // namespace presentation::editor
