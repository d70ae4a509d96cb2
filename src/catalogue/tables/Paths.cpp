/*
 * Cuts and searches path text by string operations alone, without touching the disk.
 */
#include "catalogue/tables/Paths.h"

namespace catalogue {

QString startPathFor(const QString& rootPath, QChar delim)
{
    // Empty parts are dropped, so "//home//u/q" still gives "/home/u/".
    const QStringList parts = rootPath.split(delim, Qt::SkipEmptyParts);
    QString out(delim);
    for (int i = 0; i < parts.size() && i < 2; ++i)
        out += parts[i] + delim;
    return out;
}

int InStrRev(const QString& text, QChar c)
{
    const qsizetype i = text.lastIndexOf(c);
    // In "a/b/c" the 0-based index 3 becomes 4.
    return i < 0 ? -1 : static_cast<int>(i) + 1;
}

} // namespace catalogue
