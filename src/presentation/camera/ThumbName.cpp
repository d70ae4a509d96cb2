/*
 * Turns the time of a snapshot into a file name that is not yet in the given list.
 */
#include "presentation/camera/ThumbName.h"

#include <QLocale>

namespace presentation {

QString thumbName(const QDateTime& when, const QStringList& taken)
{
    const QDateTime local = when.toLocalTime();
    QString stamp = QLocale().toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                    local.time().toString(QStringLiteral("HH:mm:ss"));
    stamp.remove(QLatin1Char('/')).remove(QLatin1Char(':')).remove(QLatin1Char(' '));
    const QString base = QStringLiteral("CAM") + stamp;
    QString name = base + QStringLiteral(".jpg");
    // With the plain name and "-2" both taken, the loop ends at "-3". Names differing only in case
    // count as different.
    for (int n = 2; taken.contains(name); ++n)
        name = base + QStringLiteral("-%1.jpg").arg(n);
    return name;
}

} // namespace presentation
