#pragma once

// Shape paths as text: "m" or "M" moves, "L" draws lines through the x, y pairs that follow,
// numbers separated by commas and spaces, always in the C locale. Rewriting a path changes only
// its numbers; letters, commas and spaces stay where they are.

#include <QPainterPath>
#include <QPointF>
#include <QString>

namespace presentation::editor {

// Every number of a path stays within this bound, so repeated multiplications can neither
// overflow nor hand the painter coordinates it cannot rasterise.
inline constexpr double kPathBound = 1'000'000;

enum class PathOp { Add, Multiply };

// Every number becomes op(n, number), rounded to the nearest integer with halves to the even
// neighbour, and kept within kPathBound.
QString offsetPathNumbers(const QString& data, PathOp op, double n);

// The path moved by dx, dy: the numbers in x, y pairs, rounded as above.
QString translatePath(const QString& data, double dx, double dy);

// The numbers of the path in order (for tests and checks).
QList<double> pathNumbers(const QString& data);

// The drawable path. A sub-path that ends where it began is closed. Pairs cut short at the end
// of a command are dropped.
QPainterPath toPainterPath(const QString& data);

// The leading number of a text box's text (C locale; "-2" is -2, "4 px" is 4), 0 when there is
// none; kept within kPathBound.
double leadingNumber(const QString& text);

// Rounds to the nearest integer, halves to the even neighbour, within kPathBound.
double roundPathNumber(double v);

} // namespace presentation::editor
