/*
 * Builds the filter texts for the item tables and open dialogs, and cuts file names out of paths
 * for storing and for questions.
 */
#include "catalogue/organize/ListFilters.h"

#include "catalogue/files/FileKinds.h"
#include "catalogue/tables/Paths.h"
#include "platform/table/ClientDataSet.h"

namespace catalogue::organize {

QString listFilter(const QString& listName)
{
    return platform::FilterText(QStringLiteral("MediaList"), listName);
}

QString kindFilter(const QString& letter)
{
    return platform::FilterText(QStringLiteral("RecordType"), letter);
}

QString openDialogFilter(const QString& listType)
{
    const QString letter = listType.left(1);
    // first stays -1 for an empty or unknown kind word, which gives an empty filter. The letter is
    // matched by case, so "photo" is unknown.
    int first = -1, last = -1;
    if (letter == QLatin1String("P"))
        first = 0, last = 8;
    else if (letter == QLatin1String("V"))
        first = 11, last = 12;
    else if (letter == QLatin1String("M"))
        first = 9, last = 10;
    else if (letter == QLatin1String("T"))
        first = 13, last = 14;
    if (first < 0)
        return {};
    return dialogFilter(first, last) + QLatin1Char('|');
}

QString itemFileDialogFilter()
{
    return dialogFilter(0, TOTAL_FILTERS);
}

QString itemIconDialogFilter()
{
    return dialogFilter(0, 8);
}

QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    // Stopping at b keeps a text of nothing but blanks in range: b has already reached e, and the
    // result is empty.
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

QString addedFileName(const QString& path, QChar delim)
{
    const int cut = InStrRev(path, delim);
    return cut > 1 ? trimBlanks(path.mid(cut)) : QString();
}

QString shownFileName(const QString& path, QChar delim)
{
    const int cut = InStrRev(path, delim);
    // A cut of zero also keeps the whole path, since mid(0) copies everything.
    return trimBlanks(cut < 0 ? path : path.mid(cut));
}

} // namespace catalogue::organize
