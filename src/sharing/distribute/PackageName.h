#pragma once

#include <QDateTime>
#include <QString>

namespace sharing::distribute {

// "PKG" and the date-time text without its last character and without ":", "M", blanks and
// "/": "12/15/2026 10:30:45 PM" gives "PKG12152026103045P".
QString packageName(const QString& dateTimeText);

// The locale's short date, a blank and its time with seconds and without a time zone.
QString packageDateTimeText(const QDateTime& when);

} // namespace sharing::distribute
