#pragma once

#include <QString>
#include <QStringList>

namespace catalogue {

// Home folder of a data folder: everything up to the end of its second folder name, with a
// trailing delimiter ("/home/u/q/r" → "/home/u/", "/data" → "/data/", "/" → "/").
QString startPathFor(const QString& rootPath, QChar delim = QLatin1Char('/'));

// 1-based position of the last occurrence of c in text, or -1.
int InStrRev(const QString& text, QChar c);

} // namespace catalogue
