/*
 * Holds the fixed table of shapes, built once on first use and only read afterwards. The small
 * builders path, oval, box and arc each fill the fields their kind needs and leave the others at
 * their defaults. A shape is known by its position in the table, and shapeNames lists the names in
 * that same order, so a position in the list of names can be passed straight to shapeRow and
 * hasPath.
 */
#include "presentation/editor/ShapeTable.h"

#include <array>

namespace presentation::editor {

namespace {

// The arrows of the multi-arrow rows: a closed triangular head at one side of the box and a
// shaft from the base of the head to the centre 40, 40.
QString arrowHead(QChar side, bool first)
{
    const char* head = "";
    const char* shaft = "";
    // Each head starts and ends at its tip, so toPainterPath closes it, while the shaft ends away
    // from its start and stays an open line. Any letter other than L, R or T gives the bottom
    // arrow.
    switch (side.toLatin1()) {
    case 'L':
        head = "10, 40, L10, 40, 30, 30, 30, 50, 10, 40";
        shaft = "M30, 40, L30, 40, 40, 40";
        break;
    case 'R':
        head = "80, 40, L80, 40, 60, 30, 60, 50, 80, 40";
        shaft = "M60, 40, L60, 40, 40, 40";
        break;
    case 'T':
        head = "40, 10, L40, 10, 30, 30, 50, 30, 40, 10";
        shaft = "M40, 30, L40, 30, 40, 40";
        break;
    default: // 'B'
        head = "40, 80, L40, 80, 30, 60, 50, 60, 40, 80";
        shaft = "M40, 60, L40, 60, 40, 40";
        break;
    }
    // "m" and "M" mean the same to toPainterPath; the first arrow only follows the spelling of the
    // literal rows. For L as the first arrow the text is "m 10, 40, L10, 40, 30, 30, 30, 50, 10,
    // 40, M30, 40, L30, 40, 40, 40".
    return QString::fromLatin1(first ? "m " : "M") + QString::fromLatin1(head) +
           QStringLiteral(", ") + QString::fromLatin1(shaft);
}

// Joins one arrow for each letter of sides, in that order. "LB" gives the left arrow, then ", "
// and the bottom arrow; both shafts end at 40, 40, so they meet there. An empty string gives an
// empty path.
QString arrows(const char* sides)
{
    QString out;
    for (const char* s = sides; *s; ++s) {
        if (!out.isEmpty())
            out += QStringLiteral(", ");
        // Comparing the pointers marks only the first letter as first, even if a letter occurs
        // twice.
        out += arrowHead(QLatin1Char(*s), s == sides);
    }
    return out;
}

// kind is not set because Path is its default. This overload takes the text that arrows puts
// together; the one below takes literals.
ShapeRow path(const char* name, const QString& data)
{
    ShapeRow r;
    r.name = QString::fromLatin1(name);
    r.path = data;
    return r;
}

ShapeRow path(const char* name, const char* data)
{
    return path(name, QString::fromLatin1(data));
}

// The two boxes are separate because the preview is drawn in fixed coordinates, while the picture
// box is moved by the click point. "CIRCLE" uses this: it is 70 wide in the preview and 80 on the
// picture.
ShapeRow oval(const char* name, ShapeKind kind, QRectF preview, QRectF picture)
{
    ShapeRow r;
    r.name = QString::fromLatin1(name);
    r.kind = kind;
    r.previewBox = preview;
    r.pictureBox = picture;
    return r;
}

ShapeRow box(const char* name, ShapeKind kind, double x1, double y1, double x2, double y2)
{
    // The four numbers are two opposite corners, not a corner and a size: 5, 15, 75, 60 is 70 wide
    // and 45 high. The same box serves the picture, so "CIRCLE SMALL" clicked at 100, 100 covers
    // 140 to 150 on both axes.
    const QRectF b(QPointF(x1, y1), QPointF(x2, y2));
    return oval(name, kind, b, b);
}

// Only the angles are stored, since ShapeTool supplies the centre and radius. start + sweep may
// pass 360: 270 with a sweep of 180 runs from twelve o'clock through three to six, the right half.
ShapeRow arc(const char* name, double start, double sweep)
{
    ShapeRow r;
    r.name = QString::fromLatin1(name);
    r.kind = ShapeKind::Arc;
    r.start = start;
    r.sweep = sweep;
    return r;
}

std::array<ShapeRow, kShapeCount> makeRows()
{
    using K = ShapeKind;
    // The order of the rows is the shape index, so inserting one shifts the index of every row
    // after it. kShapeCount must change along with the list: too many rows do not compile, but too
    // few leave rows at the end with an empty name and an empty path. Literal outlines repeat
    // their first point after "L" and again at the end, which is what makes toPainterPath close
    // them.
    return {{
        path("ARROW B", "m 20, 50, L20, 50, 60, 50, 40, 80, 20, 50, M40, 50, L40, 50, 40, 10"),
        path("ARROW L", "m 10, 30, L10, 30, 40, 10, 40, 50, 10, 30, M40, 30, L40, 30, 80, 30"),
        path("ARROW R", "m 80, 30, L80, 30, 50, 10, 50, 50, 80, 30, M50, 30, L50, 30, 10, 30"),
        path("ARROW T", "m 40, 10, L40, 10, 60, 40, 20, 40, 40, 10, M40, 40, L40, 40, 40, 80"),
        path("ARROW2 L AND B", arrows("LB")),
        path("ARROW2 L AND R", "m 10, 30, L10, 30, 30, 20, 30, 40, 10, 30, M30, 30, L30, 30, 60, "
                               "30, M80,30,L80,30,60,20,60,40,80,30"),
        path("ARROW2 L AND T", arrows("LT")),
        path("ARROW2 R AND B", arrows("RB")),
        path("ARROW2 R AND T", arrows("RT")),
        path("ARROW2 T AND B", "m 40, 10, L40, 10, 60, 30, 20, 30, 40, 10, M40, 30, L40, 30, 40, "
                               "55, M40,75, L40, 75, 60, 55, 20, 55, 40, 75"),
        path("ARROW3 L AND B AND R", arrows("LBR")),
        path("ARROW3 L AND T AND B", arrows("LTB")),
        path("ARROW3 L AND T AND R", arrows("LTR")),
        path("ARROW3 T AND R AND B", arrows("TRB")),
        path("ARROW4 L AND T AND R AND B", arrows("LTRB")),
        oval("CIRCLE", K::Circle, QRectF(QPointF(10, 10), QPointF(80, 80)),
             QRectF(QPointF(0, 0), QPointF(80, 80))),
        arc("CIRCLE 180 B", 0, 180),
        arc("CIRCLE 180 L", 90, 180),
        arc("CIRCLE 180 R", 270, 180),
        arc("CIRCLE 180 T", 180, 180),
        arc("CIRCLE 270 LB", 0, 270),
        arc("CIRCLE 270 LT", 90, 270),
        arc("CIRCLE 270 RB", 270, 270),
        arc("CIRCLE 270 RT", 180, 270),
        arc("CIRCLE 90 LB", 0, 90),
        arc("CIRCLE 90 LT", 90, 90),
        arc("CIRCLE 90 RB", 270, 90),
        arc("CIRCLE 90 RT", 180, 90),
        box("CIRCLE LARGE", K::Circle, 5, 5, 85, 85),
        box("CIRCLE MEDIUM", K::Circle, 20, 20, 70, 70),
        box("CIRCLE SMALL", K::Circle, 40, 40, 50, 50),
        path("CROSS LARGE", "m 40, 10, L40, 10, 60, 10, 60, 30, 80, 30, 80, 50, 60, 50, 60, 70, "
                            "40, 70, 40, 50,20,50,20,30,40,30,40,10"),
        path("CROSS MEDIUM", "m 40, 20, L40, 20, 50, 20, 50, 40, 70, 40, 70, 50, 50, 50, 50, 70, "
                             "40, 70, 40, 50,20,50,20,40,40,40,40,20"),
        path("CROSS SMALL", "m 40, 25, L40, 25, 45, 25, 45, 45, 65, 45, 65, 50, 45, 50, 45, 70, "
                            "40, 70, 40, 50,20,50,20,45,40,45,40,25"),
        path("DIAMOND", "m 40, 15, L40, 15, 60, 40, 40, 60, 20, 40, 40, 15"),
        box("ELLIPSE LARGE", K::Ellipse, 5, 15, 75, 60),
        box("ELLIPSE MEDIUM", K::Ellipse, 15, 25, 50, 50),
        box("ELLIPSE SMALL", K::Ellipse, 40, 40, 60, 50),
        path("HEXAGON", "m 30, 20, L30, 20, 50, 20, 70, 40, 50, 60, 30, 60, 10, 40, 30,20"),
        path("OCTAGON",
             "m 30, 20, L30, 20, 50, 20, 60, 30, 60, 50, 50, 60, 30, 60, 20,50,20,30, 30,20"),
        path("PARALLELOGRAM B", "m 20, 20, L20, 20, 60, 40, 60, 70, 20, 50, 20, 20"),
        path("PARALLELOGRAM L", "m 10, 20, L10, 20, 50, 20, 70, 40, 30, 40, 10, 20"),
        path("PARALLELOGRAM R", "m 30, 20, L30, 20, 70, 20, 50, 40, 10, 40, 30, 20"),
        path("PARALLELOGRAM T", "m 20, 40, L20, 40, 60, 20, 60, 50, 20, 70, 20, 40"),
        path("PENTAGON", "m 40, 20, L40, 20, 60, 40, 50, 60, 30, 60, 20,40, 40, 20"),
        path("RECTANGLE", "m 20, 20, L20, 20, 70, 20, 70, 60, 20, 60, 20, 20"),
        path("RECTANGLE LARGE", "m 10, 20, L10, 20, 80, 20, 80, 70, 10, 70, 10, 20"),
        path("SQUARE", "m 30, 30, L30, 30, 60, 30, 60, 60, 30, 60, 30, 30"),
        path("SQUARE LARGE", "m 10, 10, L10, 10, 70, 10, 70, 70, 10, 70, 10, 10"),
        path("STAR4",
             "m 40, 10, L40, 10, 50, 40, 70, 45, 50, 50, 40, 80, 30, 50, 10, 45, 30, 40, 40 ,10"),
        path("STAR5", "m 30, 5, L30, 5, 37, 21, 53, 21, 39, 32, 45, 49, 31, 39, 16, 48, 20, 32, "
                      "7, 21,26, 20, 30, 5"),
        path("TRAPEZOID B", "m 20, 20, L20, 20, 60, 20, 50, 40, 30, 40, 20, 20"),
        path("TRAPEZOID L", "m 20, 30, L20, 30, 60, 20, 60, 60, 20, 50, 20, 30"),
        path("TRAPEZOID R", "m 20, 10, L20, 10, 60, 20, 60, 40, 20, 60, 20, 10"),
        path("TRAPEZOID T", "m 30, 20, L30, 20, 60, 20, 70, 40, 10, 40, 30, 20"),
        path("TRIANGLE EQUILATERAL B", "m 20, 20, L20, 20, 60, 20, 40, 60, 20, 20"),
        path("TRIANGLE EQUILATERAL L", "m 10, 50, L10, 50, 40, 20, 40, 70, 10, 50"),
        path("TRIANGLE EQUILATERAL R", "m 20, 60, L20, 60, 20, 20, 50, 40, 20, 60"),
        path("TRIANGLE EQUILATERAL T", "m 40, 20, L40, 20, 60, 60, 20, 60, 40, 20"),
        path("TRIANGLE ISOSCELES B", "m 10, 10, L10, 10, 80, 10, 50, 80, 10, 10"),
        path("TRIANGLE ISOSCELES L", "m 70, 70, L70, 70, 10, 40, 70, 10, 70, 70"),
        path("TRIANGLE ISOSCELES R", "m 10, 70, L10, 70, 10, 10, 70, 40, 10, 70"),
        path("TRIANGLE ISOSCELES T", "m 10, 70, L10, 70, 40, 10, 70, 70, 10, 70"),
        path("TRIANGLE LARGE", "m 10, 80, L10, 80, 40, 10, 80, 80, 10, 80"),
        path("TRIANGLE RIGHT LB", "m 10, 70, L10, 70, 10, 10, 80, 70, 10, 70"),
        path("TRIANGLE RIGHT LT", "m 10, 10, L10, 10, 70, 10, 10, 70, 10, 10"),
        path("TRIANGLE RIGHT RB", "m 70, 70, L70, 70, 10, 70, 70, 10, 70, 70"),
        path("TRIANGLE RIGHT RT", "m 10, 10, L10, 10, 70, 10, 70, 70, 10, 10"),
    }};
}

const std::array<ShapeRow, kShapeCount>& rows()
{
    // The table lives until the program ends, so references handed out by shapeRow stay valid and
    // can be kept.
    static const std::array<ShapeRow, kShapeCount> table = makeRows();
    return table;
}

} // namespace

const ShapeRow& shapeRow(int index)
{
    // at throws std::out_of_range for an index past the end. A negative index turns into a huge
    // unsigned value and throws as well, so callers check the range first.
    return rows().at(static_cast<std::size_t>(index));
}

QStringList shapeNames()
{
    QStringList names;
    for (const ShapeRow& r : rows())
        names << r.name;
    return names;
}

bool hasPath(int index)
{
    // The range is tested first, so an index such as -1 gives false and never reaches shapeRow,
    // which would throw.
    return index >= 0 && index < kShapeCount && shapeRow(index).kind == ShapeKind::Path;
}

} // namespace presentation::editor
