/*
 * Edits shape paths as text and turns them into painter paths. Offsetting and translating both go
 * through rewriteNumbers, which copies the text between numbers unchanged and replaces each number
 * by its rounded, bounded result, so the output can be fed in again. toPainterPath reads the same
 * text without rounding it.
 */
#include "presentation/editor/ShapePaths.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>

namespace presentation::editor {

namespace {

const QRegularExpression& numberPattern()
{
    static const QRegularExpression re(QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+))"));
    return re;
}

QString formatted(double v)
{
    // Going through an integer writes 1000000 in full; the default double format would give 1e+06,
    // which numberPattern reads as two numbers.
    return QString::number(static_cast<qint64>(v));
}

// Rewrites each number of data with f(number, its position among the numbers).
QString rewriteNumbers(const QString& data, const std::function<double(double, int)>& f)
{
    QString out;
    out.reserve(data.size() + 16);
    qsizetype last = 0;
    int index = 0;
    auto it = numberPattern().globalMatch(data);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(data).mid(last, m.capturedStart() - last);
        out += formatted(roundPathNumber(f(m.captured().toDouble(), index++)));
        last = m.capturedEnd();
    }
    out += QStringView(data).mid(last);
    return out;
}

double bounded(double v)
{
    // NaN passes through std::clamp unchanged, and converting it to an integer in formatted would
    // be undefined.
    if (std::isnan(v))
        return 0;
    return std::clamp(v, -kPathBound, kPathBound);
}

} // namespace

double roundPathNumber(double v)
{
    v = bounded(v);
    double r = std::round(v);
    // An exact half is halved, rounded and doubled: 2.5 gives 2 * round(1.25) = 2, and 3.5 gives 2
    // * round(1.75) = 4.
    if (std::fabs(v - std::trunc(v)) == 0.5)
        r = 2 * std::round(v / 2);
    return r;
}

QString offsetPathNumbers(const QString& data, PathOp op, double n)
{
    n = bounded(n);
    return rewriteNumbers(data, [&](double v, int) { return op == PathOp::Add ? n + v : n * v; });
}

QString translatePath(const QString& data, double dx, double dy)
{
    // Positions count through the whole text and do not restart at a letter, so every command must
    // hold complete x, y pairs.
    return rewriteNumbers(data, [&](double v, int i) { return v + (i % 2 == 0 ? dx : dy); });
}

QList<double> pathNumbers(const QString& data)
{
    QList<double> out;
    auto it = numberPattern().globalMatch(data);
    while (it.hasNext())
        out << bounded(it.next().captured().toDouble());
    return out;
}

QPainterPath toPainterPath(const QString& data)
{
    static const QRegularExpression token(QStringLiteral(R"([mMlL]|[-+]?(?:\d+\.?\d*|\.\d+))"));
    QPainterPath path;
    QChar command;
    QList<double> pending;
    bool open = false;
    QPointF first;
    const auto closeIfRound = [&] {
        // A closed sub-path gets a mitred corner where it began instead of two flat line ends.
        if (open && path.elementCount() > 1 && path.currentPosition() == first)
            path.closeSubpath();
        open = false;
    };
    auto it = token.globalMatch(data);
    while (it.hasNext()) {
        const QString t = it.next().captured();
        if (t.size() == 1 && t.at(0).isLetter()) {
            // Lower case is treated like upper case, so the coordinates after "l" are absolute
            // too.
            command = t.at(0).toUpper();
            pending.clear();
            continue;
        }
        pending << bounded(t.toDouble());
        if (pending.size() < 2 || command.isNull())
            continue;
        const QPointF p(pending[0], pending[1]);
        pending.clear();
        if (command == QLatin1Char('M')) {
            // This has to run before moveTo, which changes the current position that the test
            // compares.
            closeIfRound();
            path.moveTo(p);
            first = p;
            open = true;
            command = QLatin1Char('L'); // further pairs after a move draw lines
        } else {
            // Text that starts with "L" has no move, so its first pair becomes the starting point.
            if (!open) {
                path.moveTo(p);
                first = p;
                open = true;
            }
            path.lineTo(p);
        }
    }
    closeIfRound();
    return path;
}

double leadingNumber(const QString& text)
{
    static const QRegularExpression lead(QStringLiteral(R"(^\s*([-+]?(?:\d+\.?\d*|\.\d+)))"));
    const auto m = lead.match(text);
    if (!m.hasMatch())
        return 0;
    return bounded(m.captured(1).toDouble());
}

} // namespace presentation::editor
