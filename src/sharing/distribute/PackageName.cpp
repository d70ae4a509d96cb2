/*
 * Builds a name from a date-time text by dropping separator characters, and makes such a text from
 * a date and time in the default locale's formats.
 */
#include "sharing/distribute/PackageName.h"

#include <QLocale>

namespace sharing::distribute {

QString packageName(const QString& dateTimeText)
{
    QString name = QStringLiteral("PKG");
    for (qsizetype i = 0; i + 1 < dateTimeText.size(); ++i) {
        const QChar c = dateTimeText[i];
        if (c != QLatin1Char(':') && c != QLatin1Char('M') &&
            !c.isSpace() && // also the narrow blank before PM
            c != QLatin1Char('/'))
            name += c;
    }
    return name;
}

QString packageDateTimeText(const QDateTime& when)
{
    const QLocale loc;
    // The long format may hold a "t" for the time zone; without it the result has none, and
    // trimming removes the blank it leaves.
    QString time = loc.timeFormat(QLocale::LongFormat);
    time.remove(QLatin1Char('t'));
    return loc.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           loc.toString(when.time(), time.trimmed());
}

} // namespace sharing::distribute
